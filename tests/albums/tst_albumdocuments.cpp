// The stored forms of albums and favourites, byte for byte, what readers make of older and
// damaged documents, which paths may be members, and how members follow moved items.
#include "albums/AlbumDocuments.h"
#include "albums/MemberMoves.h"
#include "pod/resources/PodPaths.h"

#include <QtTest/QtTest>

using namespace AlbumDocuments;

using Moves = QMap<QString, QString>;
using Paths = QSet<QString>;

// Qt Test fills a table from the slot ending in _data, then runs the slot of the same name once
// per row. The column names and types there must match the QFETCH lines, or the test stops at run
// time.
class TestAlbumDocuments : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots. The library paths in the tables start with this same folder
    // name, so the two must change together.
    void initTestCase() { setAppDirName("quelvio"); }

    void albumsAreWrittenInTheirFixedLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Paths>("members");
        QTest::addColumn<QString>("expected");
        // Upper case sorts first because B is U+0042, a is U+0061 and b is U+0062; a locale-aware
        // sort would put a.jpg first. The set itself has no order, so sorting is what keeps the
        // bytes stable.
        QTest::newRow("sorted by code unit") << "Trip" << Paths{"quelvio/data/b.jpg", "quelvio/data/B.jpg", "quelvio/data/a.jpg"}
                                             << "{\n  \"version\": 1,\n  \"name\": \"Trip\",\n  \"items\": [\n"
                                                "    \"quelvio/data/B.jpg\",\n    \"quelvio/data/a.jpg\",\n    \"quelvio/data/b.jpg\"\n  ]\n}";
        // An empty list closes on the same line, unlike a filled one.
        QTest::newRow("empty") << "Leer" << Paths{} << "{\n  \"version\": 1,\n  \"name\": \"Leer\",\n  \"items\": []\n}";
        // Only the quotes and the backslash are escaped; accented letters are written as
        // themselves, in the name and in the path.
        QTest::newRow("escaped and unicode") << "Été \"à\" \\ deux" << Paths{"https://bob.example/quelvio/data/ü.jpg"}
                                             << "{\n  \"version\": 1,\n  \"name\": \"Été \\\"à\\\" \\\\ deux\",\n  \"items\": [\n"
                                                "    \"https://bob.example/quelvio/data/ü.jpg\"\n  ]\n}";
    }

    void albumsAreWrittenInTheirFixedLayout()
    {
        QFETCH(QString, name);
        QFETCH(Paths, members);
        QFETCH(QString, expected);
        QCOMPARE(encodeAlbum(name, members), expected);
        // Reads the expected text, not the writer's output, so a mistake shared by writer and
        // reader cannot cancel itself out.
        QCOMPARE(decodeAlbum(expected), members);
        QCOMPARE(decodeAlbumName(expected), std::optional<QString>(name));
    }

    void favouritesAreWrittenInTheirFixedLayout()
    {
        const QString expected = "{\n  \"version\": 1,\n  \"favourites\": [\n    \"quelvio/data/a.jpg\",\n    \"quelvio/data/z.mp4\"\n  ]\n}";
        // Passed with z before a, but written in sorted order.
        QCOMPARE(encodeFavourites({"quelvio/data/z.mp4", "quelvio/data/a.jpg"}), expected);
        QCOMPARE(decodeFavourites(expected), Paths({"quelvio/data/z.mp4", "quelvio/data/a.jpg"}));
        QCOMPARE(encodeFavourites({}), QString("{\n  \"version\": 1,\n  \"favourites\": []\n}"));
    }

    void readersTakeWhatTheyCan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Paths>("members");
        QTest::addColumn<Paths>("favourites");
        // Both readers get the same text and each takes its own list. Entries that are not
        // strings, and empty strings, are dropped without losing the rest.
        QTest::newRow("strings only") << "{\"items\": [\"x.jpg\", \"y.jpg\", 3, \"\", null], \"favourites\": [\"f.jpg\", {}]}"
                                      << Paths{"x.jpg", "y.jpg"} << Paths{"f.jpg"};
        // A bare array has no key to tell albums from favourites, so both readers accept it and
        // give the same set.
        QTest::newRow("bare array") << "[\"x.jpg\", \"\", false]" << Paths{"x.jpg"} << Paths{"x.jpg"};
        // Text cut off in the middle gives an empty set, not an error, so a caller cannot tell a
        // damaged document from an empty one by the result.
        QTest::newRow("not JSON") << "{\"items\": [" << Paths{} << Paths{};
        QTest::newRow("wrong shape") << "{\"items\": \"x.jpg\", \"favourites\": {\"a\": 1}}" << Paths{} << Paths{};
        QTest::newRow("number") << "42" << Paths{} << Paths{};
        QTest::newRow("no list") << "{\"version\": 1}" << Paths{} << Paths{};
        QTest::newRow("empty text") << "" << Paths{} << Paths{};
    }

    void readersTakeWhatTheyCan()
    {
        QFETCH(QString, text);
        QFETCH(Paths, members);
        QFETCH(Paths, favourites);
        QCOMPARE(decodeAlbum(text), members);
        QCOMPARE(decodeFavourites(text), favourites);
    }

    void albumNamesComeFromTheDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("name");
        // Blankness is judged without the spaces, but the name is returned with them: " Trip "
        // keeps both, while three spaces count as no name.
        QTest::newRow("kept untrimmed") << "{\"name\": \" Trip \"}" << std::optional<QString>(" Trip ");
        QTest::newRow("blank") << "{\"name\": \"   \"}" << std::optional<QString>();
        QTest::newRow("not a string") << "{\"name\": 3}" << std::optional<QString>();
        // The bare array that decodeAlbum reads as members carries no name.
        QTest::newRow("array") << "[\"Trip\"]" << std::optional<QString>();
        QTest::newRow("not JSON") << "{\"name\": \"Trip\"" << std::optional<QString>();
    }

    void albumNamesComeFromTheDocument()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(decodeAlbumName(text), name);
    }

    void albumDocumentsAreRecognisedInListings_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<std::optional<QString>>("stem");
        QTest::newRow("encrypted") << "0123456789abcdef0123456789abcdef.json.enc.ttl" << std::optional<QString>("0123456789abcdef0123456789abcdef");
        // The stem is percent-decoded, so %20 becomes a space.
        QTest::newRow("plain old-style") << "My%20Trip.json" << std::optional<QString>("My Trip");
        // %zz is not a valid escape; the stem is kept as it stands and the document is still
        // listed.
        QTest::newRow("invalid escape") << "bad%zz.json" << std::optional<QString>("bad%zz");
        QTest::newRow("no stem") << ".json.enc.ttl" << std::optional<QString>();
        // The suffix has to end the name; finding it in the middle is not enough.
        QTest::newRow("other suffix") << "x.json.enc.ttl.bak" << std::optional<QString>();
        QTest::newRow("turtle") << "notes.ttl" << std::optional<QString>();
    }

    void albumDocumentsAreRecognisedInListings()
    {
        QFETCH(QString, resource);
        QFETCH(std::optional<QString>, stem);
        QCOMPARE(albumNameOfFile(resource), stem);
    }

    // A random name is exactly 32 lower-case hexadecimal digits before .json. The refused ones
    // have upper-case letters, a readable title, and 33 digits.
    void randomDocumentNames()
    {
        QVERIFY(isRandomFile("albums/0123456789abcdef0123456789abcdef.json"));
        QVERIFY(!isRandomFile("albums/0123456789ABCDEF0123456789ABCDEF.json"));
        QVERIFY(!isRandomFile("albums/Trip.json"));
        QVERIFY(!isRandomFile("albums/0123456789abcdef0123456789abcdef0.json"));
    }

    void onlyPhotosAndVideosOfTheLibraryAreMembers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("member");
        QTest::newRow("photo") << "quelvio/data/a.jpg" << true;
        QTest::newRow("video in a folder") << "quelvio/data/2019/clip.MOV" << true;
        // The media extension is looked for beneath the .enc.ttl suffix.
        QTest::newRow("stored photo") << "quelvio/data/0123456789abcdef0123456789abcdef.jpg.enc.ttl" << true;
        // With no extension left to judge by, a stored random name is still accepted.
        QTest::newRow("stored without extension") << "quelvio/data/0123456789abcdef0123456789abcdef.enc.ttl" << true;
        QTest::newRow("shared with the user") << "https://bob.example/quelvio/data/x.jpg" << true;
        QTest::newRow("not media") << "quelvio/data/notes.txt" << false;
        QTest::newRow("an album document") << "quelvio/data/albums/x.jpg" << false;
        // %61 is the letter a, so the albums folder must be recognised in its decoded form too.
        QTest::newRow("escaped albums folder") << "quelvio/data/%61lbums/x.jpg" << false;
        QTest::newRow("climbs out") << "quelvio/data/../encryption/x.jpg" << false;
        // Decoded, this is quelvio/data/a/../../b.jpg, which resolves to quelvio/b.jpg, outside
        // the data folder.
        QTest::newRow("escaped dots") << "quelvio/data/a/%2E%2E/%2e%2e/b.jpg" << false;
        QTest::newRow("current folder") << "quelvio/data/./a.jpg" << false;
        QTest::newRow("empty segment") << "quelvio/data//a.jpg" << false;
        QTest::newRow("folder") << "quelvio/data/" << false;
        // The extension would pass; it is the folder that rules this path out.
        QTest::newRow("outside the library") << "quelvio/encryption/enc-keys.jpg" << false;
        QTest::newRow("other scheme") << "ftp://bob.example/x.jpg" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyPhotosAndVideosOfTheLibraryAreMembers()
    {
        QFETCH(QString, path);
        QFETCH(bool, member);
        QCOMPARE(isMemberPath(path), member);
    }

    // Map order alone would move a member with the first folder that holds it, not its own move.
    void membersFollowTheirOwnMove_data()
    {
        QTest::addColumn<Moves>("moves");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("moved");
        // The folder's move alone would give archive/2019/a.jpg and lose the rename.
        QTest::newRow("exact wins over its folder") << Moves{{"2019", "archive/2019"}, {"2019/a.jpg", "archive/2019/renamed.jpg"}}
                                                     << "2019/a.jpg" << "archive/2019/renamed.jpg";
        // Both folders contain the path, and the longer one decides; the outer one would give
        // old/2019/trip/a.jpg.
        QTest::newRow("innermost folder wins") << Moves{{"2019", "old/2019"}, {"2019/trip", "trips/t"}}
                                                << "2019/trip/a.jpg" << "trips/t/a.jpg";
        QTest::newRow("outer folder for the rest") << Moves{{"2019", "old/2019"}, {"2019/trip", "trips/t"}}
                                                    << "2019/b.jpg" << "old/2019/b.jpg";
        QTest::newRow("folder prefix") << Moves{{"a", "b"}} << "a/x.jpg" << "b/x.jpg";
        // A folder matches only up to a slash, so a shared first letter does not make ab.jpg part
        // of a.
        QTest::newRow("not a folder of it") << Moves{{"a", "b"}} << "ab.jpg" << "ab.jpg";
        QTest::newRow("untouched") << Moves{{"a", "b"}} << "c/a.jpg" << "c/a.jpg";
    }

    void membersFollowTheirOwnMove()
    {
        // The alias is needed because the comma in QMap<QString, QString> would split the macro's
        // arguments.
        QFETCH(Moves, moves);
        QFETCH(QString, path);
        QFETCH(QString, moved);
        QCOMPARE(MemberMoves::retarget(path, moves), moved);
    }

    // Forgetting reaches down, never up or sideways: the folder and its contents go, while
    // trip2.jpg, which merely starts with the same letters, and the parent 2023 stay.
    void forgettingAFolderForgetsWhatIsInIt()
    {
        const QStringList gone{"2023/trip"};
        QVERIFY(MemberMoves::isForgotten("2023/trip", gone));
        QVERIFY(MemberMoves::isForgotten("2023/trip/a.jpg", gone));
        QVERIFY(!MemberMoves::isForgotten("2023/trip2.jpg", gone));
        QVERIFY(!MemberMoves::isForgotten("2023", gone));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below must carry this
// source file's name, because the Q_OBJECT class is declared here and not in a header.
QTEST_GUILESS_MAIN(TestAlbumDocuments)
#include "tst_albumdocuments.moc"
