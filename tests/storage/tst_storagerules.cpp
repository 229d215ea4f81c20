// The pure rules of media storage: envelopes, random names, name checks, listings, the names document.
#include "pod/resources/PodPaths.h"
#include "storage/EnvelopeStreams.h"
#include "storage/FolderListing.h"
#include "storage/LibraryFolders.h"
#include "storage/MediaEnvelope.h"
#include "storage/NameRules.h"
#include "storage/NamesDocument.h"
#include "storage/RandomNames.h"
#include "storage/StorageErrors.h"

#include <QtCore/QTimeZone>
#include <QtTest/QtTest>

// Checks the storage rules that turn text into values and need no server. A name and bytes become
// an envelope and come back, whole through MediaEnvelope or in pieces through EnvelopeStreams, and
// both ways must agree on bytes, names and error messages. Container listings are parsed into
// entries and then joined with the names tables to give the items a user sees. The name and folder
// rules return a message when they refuse and nothing when they accept, which the tables of rows
// write as an empty string.
class TestStorageRules : public QObject {
    Q_OBJECT
private slots:
    // The folder rules below take quelvio/data for the library, so the name is set before the
    // first test.
    void initTestCase() { setAppDirName("quelvio"); }

    void envelopeEncodes()
    {
        QCOMPARE(MediaEnvelope::encode("a.jpg", QByteArray("\x01\x02\x03")),
                 QByteArray(R"({"format":"quelvio-media","version":1,"name":"a.jpg"})" "\nAQID"));
        // Quotes and non-ASCII survive the header as JSON writes them.
        const QByteArray odd = MediaEnvelope::encode("say \"cheese\" – ü.jpg", "x");
        QCOMPARE(MediaEnvelope::decode(odd).name, std::optional<QString>("say \"cheese\" – ü.jpg"));
    }

    void envelopeDecodes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("failure");
        // Text that does not begin with a brace is taken as bare base64 without a name. The brace
        // decides: "{format" below is a broken header, while "not base64!" is broken content.
        QTest::newRow("older form") << QByteArray("AQID") << QByteArray("\x01\x02\x03") << QString() << QString();
        // White space around the envelope is ignored. The line feed in front of the brace must not
        // be taken for the one that ends the header.
        QTest::newRow("leading space") << QByteArray("  \n{\"format\":\"quelvio-media\",\"name\":\"b.png\"}\nAQID  ")
                                       << QByteArray("\x01\x02\x03") << "b.png" << QString();
        // A name of spaces alone counts as no name and does not make the envelope fail.
        QTest::newRow("blank name") << QByteArray("{\"format\":\"quelvio-media\",\"version\":1,\"name\":\"   \"}\nAQID")
                                    << QByteArray("\x01\x02\x03") << QString() << QString();
        // The header itself is acceptable here; it is refused because no line feed follows it.
        QTest::newRow("no line feed") << QByteArray("{\"format\":\"quelvio-media\"}") << QByteArray() << QString()
                                      << "The media header has no content.";
        QTest::newRow("not JSON") << QByteArray("{format\nAQID") << QByteArray() << QString() << "The media header is not valid JSON.";
        QTest::newRow("someone else's") << QByteArray("{\"format\":\"other\"}\nAQID") << QByteArray() << QString()
                                        << "The media header is not Quelvio's.";
        // A character outside the base64 alphabet is an error. Qt's decoder skips such characters
        // by default, which would give wrong bytes without a word.
        QTest::newRow("bad base64") << QByteArray("{\"format\":\"quelvio-media\"}\nA*ID") << QByteArray() << QString()
                                    << "The media is not valid base64.";
        QTest::newRow("bad older form") << QByteArray("not base64!") << QByteArray() << QString() << "The media is not valid base64.";
    }

    void envelopeDecodes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, failure);
        // Both directions are caught: a row that should fail but decodes stops at the first check,
        // and a row that should decode but throws compares its message with an empty one.
        try {
            const MediaEnvelope::Contents contents = MediaEnvelope::decode(text);
            QVERIFY2(failure.isEmpty(), "decoded what should fail");
            QCOMPARE(contents.bytes, bytes);
            QCOMPARE(contents.name.value_or(QString()), name);
            // The line above cannot tell a missing name from an empty one, as both give an empty
            // string. This one insists that a blank name is absent.
            QCOMPARE(contents.name.has_value(), !name.isEmpty());
        } catch (const MediaEnvelopeException &error) {
            QCOMPARE(error.message(), failure);
        }
    }

    // The streamed envelope is the whole one, piece by piece, whatever the pieces.
    void envelopeStreams_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("piece");
        // Base64 works in groups of three bytes. The small sizes go through each remainder, and
        // 196608 is 3 × 65536, so one byte less leaves a remainder of 2 and one byte more a
        // remainder of 1.
        for (int size : {0, 1, 2, 3, 4, 196607, 196608, 196609, 500000})
            for (int piece : {1, 7, 4096, 1 << 20})
                QTest::addRow("%d bytes in pieces of %d", size, piece) << size << piece;
    }

    void envelopeStreams()
    {
        QFETCH(int, size);
        QFETCH(int, piece);
        // Drops the pieces of 1 and 7 for the four large sizes, which is 8 of the 36 rows.
        if (size > 4096 && piece < 4096)
            QSKIP("slow and adds nothing to the smaller sizes");
        QByteArray bytes(size, Qt::Uninitialized);
        // The product alone would repeat every 256 bytes; the added i / 7 breaks that. Byte 0 is 0
        // and byte 256 is 36.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 131 + i / 7);
        // Accents and quotes make the encoded name longer than its count of characters: Ü takes
        // two bytes in UTF-8, and a quote takes a backslash in JSON.
        const QString name = "Ünïcode \"quoted\".mov";
        const QByteArray whole = MediaEnvelope::encode(name, bytes);
        // The size is worked out from the name and the length alone, before a byte is encoded, and
        // has to be exact.
        QCOMPARE(EnvelopeStreams::encodedSize(name, size), whole.size());

        EnvelopeStreams::Source source(name, bytes);
        QCOMPARE(source.bytesAvailable(), whole.size());
        QByteArray streamed;
        // An empty part marks the end of the source. A part shorter than asked for does not, so
        // the loop goes on until nothing comes.
        while (true) {
            const QByteArray part = source.read(piece);
            if (part.isEmpty())
                break;
            streamed += part;
        }
        QCOMPARE(streamed, whole);

        EnvelopeStreams::Sink sink;
        // mid() cuts the last piece short at the end of the text. Small pieces split two-byte
        // letters and base64 groups of four, so the sink has to carry the rest over to the next
        // write.
        for (qsizetype at = 0; at < whole.size(); at += piece)
            sink.write(whole.mid(at, piece));
        const MediaEnvelope::Contents contents = sink.finish();
        QCOMPARE(contents.bytes, bytes);
        QCOMPARE(contents.name, std::optional<QString>(name));
    }

    // The same rows serve both decoders, so a case added for one is checked for the other.
    void envelopeSinkFailsAsTheWholeDecoderDoes_data() { envelopeDecodes_data(); }

    void envelopeSinkFailsAsTheWholeDecoderDoes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, failure);
        // Pieces of 1 split everything, pieces of 3 fall out of step with the base64 groups of
        // four, and 1000 is longer than each text in the table.
        for (int piece : {1, 3, 1000}) {
            EnvelopeStreams::Sink sink;
            for (qsizetype at = 0; at < text.size(); at += piece)
                sink.write(text.mid(at, piece));
            // The writes stand outside the try block: whatever is wrong with the text, however
            // early it comes, has to be reported by finish().
            try {
                const MediaEnvelope::Contents contents = sink.finish();
                QVERIFY2(failure.isEmpty(), "decoded what should fail");
                QCOMPARE(contents.bytes, bytes);
                QCOMPARE(contents.name.value_or(QString()), name);
            } catch (const MediaEnvelopeException &error) {
                QCOMPARE(error.message(), failure);
            }
        }
    }

    void randomNames()
    {
        const QString key = RandomNames::randomKey();
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(key).hasMatch());
        // 32 hex digits are 128 bits, so two equal draws in a row would mean that the names are
        // not random.
        QVERIFY(RandomNames::randomKey() != key);
        const QString stored = RandomNames::storedMediaName("Beach.JPG");
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}\\.jpg\\.enc\\.ttl$").match(stored).hasMatch(), qPrintable(stored));
        QVERIFY(RandomNames::isRandomStoredName(stored));
        // The key is the part before the first full stop, the 32 digits without any ending.
        QCOMPARE(RandomNames::randomKeyOf(stored), std::optional<QString>(stored.first(32)));
        // An extension that would need escaping is left out rather than stored.
        QVERIFY(QRegularExpression("^[0-9a-f]{32}\\.enc\\.ttl$").match(RandomNames::storedMediaName("x.j g")).hasMatch());
        QVERIFY(!RandomNames::isRandomStoredName(key.toUpper() + ".jpg.enc.ttl"));
        // A file stored under a readable name has no random key, which shows as an empty optional
        // and not as an error.
        QVERIFY(!RandomNames::randomKeyOf("photo.jpg.enc.ttl"));
        QVERIFY(RandomNames::isRandomFolderName(key));
        // The whole name has to fit: 33 digits are no folder name, although the first 32 would do.
        QVERIFY(!RandomNames::isRandomFolderName(key + "0"));
    }

    void nameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("forFolder");
        QTest::addColumn<QString>("former");
        QTest::addColumn<QString>("message");
        const QString extensions = "The name needs an extension Quelvio can display: .jpg, .jpeg, .png, .gif, .tiff, .tif, .webp, "
                                   ".heic, .heif for photos, or .mp4, .mov for videos.";
        QTest::newRow("fine") << "Beach.jpg" << false << QString() << QString();
        // Three spaces also begin and end with a space, but the check for an empty name comes
        // first and gives the more useful message.
        QTest::newRow("empty") << "   " << false << QString() << "The name cannot be empty.";
        QTest::newRow("leading space") << " a.jpg" << false << QString() << "The name cannot begin or end with a space.";
        // The limit includes the extension: 125 letters and the four characters of .jpg make 129,
        // one too many, while 124 and four are exactly 128.
        QTest::newRow("129 characters") << QString(125, 'a') + ".jpg" << false << QString()
                                        << "The name is too long. Please use at most 128 characters.";
        QTest::newRow("128 characters") << QString(124, 'a') + ".jpg" << false << QString() << QString();
        QTest::newRow("colon") << "a:b.jpg" << false << QString()
                               << "A name cannot contain \":\". Please leave out / \\ : * ? \" < > | and control characters.";
        QTest::newRow("tab") << "a\tb.jpg" << false << QString()
                             << "A name cannot contain a control character. Please leave out / \\ : * ? \" < > | and control characters.";
        QTest::newRow("C1 control") << QString("a") + QChar(0x85) + "b.jpg" << false << QString()
                                    << "A name cannot contain a control character. Please leave out / \\ : * ? \" < > | and control characters.";
        // U+202E makes the text after it display backwards, so this video would be shown as
        // photo4pm.jpg. Unicode files it and the isolate below under format characters, not
        // control characters, so a plain test for control characters would let them through.
        QTest::newRow("right-to-left override") << QString("photo") + QChar(0x202E) + "gpj.mp4" << false << QString()
                                                << "A name cannot contain a control character. Please leave out / \\ : * ? \" < > | and control characters.";
        QTest::newRow("isolate") << QString("a") + QChar(0x2067) + "b.jpg" << false << QString()
                                 << "A name cannot contain a control character. Please leave out / \\ : * ? \" < > | and control characters.";
        // Two dots also start and end with a full stop; their own message shows that this check
        // comes before those two.
        QTest::newRow("dot dot") << ".." << true << QString() << "The name cannot be \".\" or \"..\".";
        QTest::newRow("leading full stop") << ".hidden.jpg" << false << QString() << "The name cannot start with a full stop.";
        QTest::newRow("trailing full stop") << "photo." << true << QString() << "The name cannot end with a full stop.";
        // The extension decides whether the library can show a file, so it is required of files.
        // The next row has the same name accepted for a folder.
        QTest::newRow("no kind") << "notes.txt" << false << QString() << extensions;
        QTest::newRow("folder needs none") << "notes.txt" << true << QString() << QString();
        QTest::newRow("photo stays photo") << "b.png" << false << "a.jpg" << QString();
        // A change from .jpg to .png in the row above stays among the photos. Here .mp4 is a fine
        // extension in itself and is refused only because the former name was a photo's.
        QTest::newRow("photo to video") << "b.mp4" << false << "a.jpg"
                                        << "Changing the extension would move this file out of the photo view. Please keep a photo extension.";
    }

    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, forFolder);
        QFETCH(QString, former);
        QFETCH(QString, message);
        // The table writes "no former name" as an empty string; the rule must get no value at all,
        // or it would compare kinds with a name that does not exist.
        const std::optional<QString> formerName = former.isEmpty() ? std::nullopt : std::optional<QString>(former);
        QCOMPARE(NameRules::validateName(name, forFolder, formerName).value_or(QString()), message);
    }

    void albumNames()
    {
        const QStringList existing{"Summer", "Winter"};
        // SUMMER equals Summer when case is ignored, but that is the very album being renamed, so
        // changing only its case is allowed.
        QVERIFY(!NameRules::validateAlbumName("SUMMER", "Summer", existing));
        // This clash is with another album. The message quotes the name as it exists, Winter, and
        // not as it was typed.
        QCOMPARE(NameRules::validateAlbumName("winter", "Summer", existing), std::optional<QString>("There is already an album called \"Winter\"."));
        // The favourites name is refused in any case of letters, although the list of existing
        // albums does not hold it.
        QCOMPARE(NameRules::validateAlbumName("FavouriteS", "", existing),
                 std::optional<QString>("Favourites is the album your favourites go into, so no other album can be called that."));
        // The answer is the offending segment and not the whole path; here the space in "my trip"
        // is what makes it unsafe.
        QCOMPARE(NameRules::unsafeSegment("quelvio/data/my trip/x"), std::optional<QString>("my trip"));
        QVERIFY(!NameRules::unsafeSegment("quelvio/data/trip2024"));
    }

    // Photos go into the library's folders only: never beside the keys, among the renditions or
    // the album documents, however the path is spelt.
    void importFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // Both messages quote the folder exactly as given, with its escapes and closing slash,
        // even where the decision was made on the decoded form.
        const auto outside = [](const QString &folder) {
            return "Photos and videos can only be added to quelvio/data or a folder inside it, not to \"" + folder + "\".";
        };
        const auto reserved = [](const QString &folder) {
            return '"' + folder + "\" is a folder Quelvio keeps for itself: photos and videos cannot be added to it.";
        };
        QTest::newRow("library") << "quelvio/data" << QString();
        QTest::newRow("library with slash") << "quelvio/data/" << QString();
        QTest::newRow("folder in it") << "quelvio/data/Trip/Day 1" << QString();
        // The albums folder is reserved only directly under the library; the same name further
        // down is an ordinary folder.
        QTest::newRow("albums deeper down") << "quelvio/data/Trip/albums" << QString();
        QTest::newRow("keys") << "quelvio/encryption" << outside("quelvio/encryption");
        QTest::newRow("app folder") << "quelvio" << outside("quelvio");
        QTest::newRow("pod root") << "" << outside("");
        // Paths are compared segment by segment. As plain text this one begins with quelvio/data,
        // yet it lies outside the library.
        QTest::newRow("look-alike") << "quelvio/database" << outside("quelvio/database");
        QTest::newRow("absolute") << "/quelvio/data" << outside("/quelvio/data");
        QTest::newRow("climbs out") << "quelvio/data/../encryption" << outside("quelvio/data/../encryption");
        // %2E is an escaped full stop, so this is the same climb as the row above and has to be
        // decoded before it is judged.
        QTest::newRow("escaped climb") << "quelvio/data/%2E%2E/encryption" << outside("quelvio/data/%2E%2E/encryption");
        // Decoded, %2F would become a slash inside a segment and turn one folder name into two, so
        // the path is refused.
        QTest::newRow("escaped slash") << "quelvio/data/a%2Fb" << outside("quelvio/data/a%2Fb");
        QTest::newRow("empty segment") << "quelvio/data//Trip" << outside("quelvio/data//Trip");
        QTest::newRow("renditions") << "quelvio/data/.thumbnails" << reserved("quelvio/data/.thumbnails");
        QTest::newRow("inside renditions") << "quelvio/data/.thumbnails/x/" << reserved("quelvio/data/.thumbnails/x/");
        QTest::newRow("escaped dot") << "quelvio/data/%2Ethumbnails" << reserved("quelvio/data/%2Ethumbnails");
        // A segment starting with a full stop is reserved at whatever depth it stands, unlike
        // albums.
        QTest::newRow("hidden deeper") << "quelvio/data/Trip/.cache" << reserved("quelvio/data/Trip/.cache");
        QTest::newRow("albums") << "quelvio/data/albums" << reserved("quelvio/data/albums");
        QTest::newRow("inside albums") << "quelvio/data/albums/x" << reserved("quelvio/data/albums/x");
    }

    void importFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QCOMPARE(LibraryFolders::importRefusal(folder).value_or(QString()), message);
    }

    void listing()
    {
        // The two times of the file differ on purpose: 1714557601.5 is one and a half seconds
        // after 10:00:00 UTC, so the result tells which of them was used.
        const QString turtle = "@prefix dc: <http://purl.org/dc/terms/>.\n"
                               "<> a ldp:Container, ldp:BasicContainer;\n"
                               "   ldp:contains <a%20b.jpg.enc.ttl>, <sub/>.\n"
                               "<a%20b.jpg.enc.ttl> a ldp:Resource;\n"
                               "   posix:size 2048;\n"
                               "   dc:modified \"2024-05-01T10:00:00Z\"^^xsd:dateTime;\n"
                               "   posix:mtime 1714557601.5.\n"
                               "<sub/> a ldp:Container;\n"
                               "   posix:mtime 1714557601.5.\n"
                               "<.acl> a ldp:Resource.\n";
        const QList<ListingEntry> entries = FolderListing::parseContainerListing(turtle);
        // The container's own description is not an entry, but .acl is: parsing hides nothing, and
        // leaving out hidden files is left to itemsOf.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].name, QString("a%20b.jpg.enc.ttl"));
        QVERIFY(!entries[0].isContainer);
        QCOMPARE(entries[0].size, std::optional<qint64>(2048));
        // "modified" wins over "mtime", and both come out in local time.
        QCOMPARE(entries[0].modified, std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toLocalTime()));
        QCOMPARE(entries[1].name, QString("sub/"));
        QVERIFY(entries[1].isContainer);
        // The folder has no dc:modified, so the time falls back to posix:mtime. The half second
        // survives: 1714557601.5 seconds are 1714557601500 milliseconds.
        QCOMPARE(entries[1].modified->toMSecsSinceEpoch(), 1714557601500);
        QCOMPARE(FolderListing::decodeName("a%20b.jpg"), QString("a b.jpg"));
        // A percent sign without two hex digits after it is no escape, so the name is kept as it
        // is.
        QCOMPARE(FolderListing::decodeName("100%.jpg"), QString("100%.jpg"));
        QCOMPARE(FolderListing::decodeName("q%22uote.ttl"), QString("q\"uote.ttl"));
    }

    void listedItems_data()
    {
        QTest::addColumn<bool>("atRoot");
        QTest::addColumn<bool>("withKinds");
        QTest::addColumn<QStringList>("shown");
        // The rows are in the order of the listing, which is checked too. Missing are the albums
        // folder, the names that start with a full stop, and a%2Fb.jpg, whose decoded name would
        // contain a slash.
        QTest::newRow("root") << true << false << QStringList{"Beach.jpg", "notes.txt", "trip/", "q\"uote"};
        // Asking for kinds removes files that are neither photo nor video, but folders stay, or
        // nobody could reach what lies in them.
        QTest::newRow("root, media only") << true << true << QStringList{"Beach.jpg", "trip/"};
        QTest::newRow("subfolder keeps albums") << false << false << QStringList{"Beach.jpg", "notes.txt", "albums/", "trip/", "q\"uote"};
    }

    void listedItems()
    {
        QFETCH(bool, atRoot);
        QFETCH(bool, withKinds);
        QFETCH(QStringList, shown);
        const QString turtle = "<> a ldp:Container.\n"
                               "<0123456789abcdef0123456789abcdef.jpg.enc.ttl> a ldp:Resource.\n"
                               "<notes.txt> a ldp:Resource.\n"
                               "<albums/> a ldp:Container.\n"
                               "<trip/> a ldp:Container.\n"
                               "<.thumbnails/> a ldp:Container.\n"
                               "<.acl> a ldp:Resource.\n"
                               "<a%2Fb.jpg> a ldp:Resource.\n"
                               "<q%22uote> a ldp:Resource.\n";
        NameTables tables;
        // The tables are keyed by the folder's path and the stored name, here "d" and the random
        // name. A key without the folder would find no entry.
        tables.names.insert("d/0123456789abcdef0123456789abcdef.jpg.enc.ttl", "Beach.jpg");
        // Without a zone the text means local time, which is how taken() is compared further down.
        tables.dates.insert("d/0123456789abcdef0123456789abcdef.jpg.enc.ttl", "2024-05-01T10:00:00.000");
        const QList<MediaItem> items = FolderListing::itemsOf(turtle, {"d", "http://localhost:3000/u/d/", atRoot}, tables,
                                                              withKinds ? QList<MediaKind>{MediaKind::photo, MediaKind::video} : QList<MediaKind>{});
        QStringList names;
        for (const MediaItem &item : items)
            names << item.name() + (item.isFolder() ? "/" : "");
        QCOMPARE(names, shown);
        // In each row the expected list begins with Beach.jpg, so after the comparison the first
        // item is that file.
        const MediaItem &beach = items.first();
        QVERIFY(beach.encrypted());
        QCOMPARE(beach.url(), QString("http://localhost:3000/u/d/0123456789abcdef0123456789abcdef.jpg.enc.ttl"));
        QCOMPARE(beach.taken(), std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(10, 0))));
        // A name listed with percent-encoding keeps it once, in its path and its address.
        if (!withKinds) {
            // Without a filter the last item is q"uote; with one it would be the trip folder.
            // Encoding it a second time would give q%2522uote, an address that leads nowhere.
            const MediaItem &quote = items.last();
            QCOMPARE(quote.path(), QString("d/q%22uote"));
            QCOMPARE(quote.url(), QString("http://localhost:3000/u/d/q%22uote"));
        }
    }

    void namesDocument()
    {
        // With no dates the member is left out altogether, while names is written even when empty.
        QCOMPARE(NamesDocument::write({}), QByteArray("{\n  \"version\": 1,\n  \"names\": {}\n}"));
        NameTables tables;
        // The entries are given with b first, but the map keeps its keys sorted, so equal tables
        // give the same bytes in whatever order they were filled.
        tables.names = {{"quelvio/data/b", "B"}, {"quelvio/data/a", "Ä \"quoted\""}};
        tables.dates = {{"quelvio/data/a", "2024-05-01T10:00:00.000"}};
        const QByteArray written = NamesDocument::write(tables);
        QCOMPARE(written, QByteArray("{\n  \"version\": 1,\n  \"names\": {\n    \"quelvio/data/a\": \"Ä \\\"quoted\\\"\",\n"
                                     "    \"quelvio/data/b\": \"B\"\n  },\n  \"dates\": {\n"
                                     "    \"quelvio/data/a\": \"2024-05-01T10:00:00.000\"\n  }\n}"));
        QCOMPARE(NamesDocument::parse(written), tables);
        // Members of the wrong type and dates that are no dates are dropped, not fatal.
        const NameTables lenient = NamesDocument::parse(R"({"names":{"x":"X","y":3,"z":""},"dates":{"x":"soon"},"extra":1})");
        QCOMPARE(lenient.names, (QMap<QString, QString>{{"x", "X"}}));
        QVERIFY(lenient.dates.isEmpty());
        // A table that is not JSON is damaged, never empty.
        QVERIFY_THROWS_EXCEPTION(PodMediaException, (void)NamesDocument::parse("garbage"));
        // A time in UTC is marked with a Z, and milliseconds are written even when they are zero.
        QCOMPARE(NamesDocument::dateText(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)), QString("2024-05-01T10:00:00.000Z"));
    }
};

QTEST_GUILESS_MAIN(TestStorageRules)
#include "tst_storagerules.moc"
