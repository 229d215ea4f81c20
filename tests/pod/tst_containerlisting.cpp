#include "pod/resources/ContainerListing.h"
#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"

#include <QtTest/QtTest>

namespace {

const QString container = QStringLiteral("http://localhost:3000/alice/quelvio/data/");

// A listing as Community Solid Server 7.2 writes it for a GET of a container.
const char *const cssListing = R"(@prefix dc: <http://purl.org/dc/terms/>.
@prefix ldp: <http://www.w3.org/ns/ldp#>.
@prefix posix: <http://www.w3.org/ns/posix/stat#>.
@prefix xsd: <http://www.w3.org/2001/XMLSchema#>.

<> a ldp:Container, ldp:BasicContainer, ldp:Resource;
    dc:modified "2024-05-03T09:10:00.000Z"^^xsd:dateTime;
    posix:mtime 1714727400;
    ldp:contains <z%20last.jpg.enc.ttl>, <a.jpg>, <Trips/>.
<z%20last.jpg.enc.ttl> a ldp:Resource, <http://www.w3.org/ns/iana/media-types/text/turtle#Resource>;
    dc:modified "2024-05-03T09:08:30.000Z"^^xsd:dateTime;
    posix:mtime 1714727310;
    posix:size 99.
<a.jpg> a ldp:Resource, <http://www.w3.org/ns/iana/media-types/image/jpeg#Resource>;
    dc:modified "2024-05-03T09:07:00.000Z"^^xsd:dateTime;
    posix:mtime 1714727220;
    posix:size 1234.
<Trips/> a ldp:Container, ldp:BasicContainer, ldp:Resource;
    dc:modified "2024-04-01T12:00:00.000Z"^^xsd:dateTime;
    posix:mtime 1711972800.
)";

} // namespace

class TestContainerListing : public QObject {
    Q_OBJECT
private slots:
    void readsWhatTheServerWrites()
    {
        const ContainerListing listing = parseContainerListing(QString::fromUtf8(cssListing), container);
        QCOMPARE(listing.fileNames(), QStringList({"z%20last.jpg.enc.ttl", "a.jpg"}));
        QCOMPARE(listing.subDirNames(), QStringList{"Trips"});

        const ContainerEntry &photo = listing.files[1];
        QCOMPARE(photo.url, container + "a.jpg");
        QCOMPARE(photo.modified, QDateTime(QDate(2024, 5, 3), QTime(9, 7), Qt::UTC));
        QCOMPARE(photo.size, qint64(1234));
        QCOMPARE(listing.files[0].size, qint64(99));

        const ContainerEntry &trips = listing.subDirs[0];
        QCOMPARE(trips.url, container + "Trips/");
        QCOMPARE(trips.modified, QDateTime(QDate(2024, 4, 1), QTime(12, 0), Qt::UTC));
        QVERIFY(!trips.size);
    }

    // One type statement per line, as older servers write listings.
    void readsLineByLineListings_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("subDirs");
        const QString prefixes = QStringLiteral("@prefix ldp: <http://www.w3.org/ns/ldp#>.\n");
        QTest::newRow("file") << prefixes + "<photo.jpg> a ldp:Resource." << QStringList{"photo.jpg"} << QStringList{};
        QTest::newRow("container") << prefixes + "<Trips/> a ldp:Container, ldp:Resource." << QStringList{} << QStringList{"Trips"};
        QTest::newRow("both, no contains") << prefixes + "<> a ldp:Container.\n<photo.jpg> a ldp:Resource.\n<Trips/> a ldp:Container, ldp:Resource."
                                           << QStringList{"photo.jpg"} << QStringList{"Trips"};
        QTest::newRow("container without slash") << prefixes + "<Trips> a ldp:BasicContainer." << QStringList{} << QStringList{"Trips"};
        QTest::newRow("untyped member") << prefixes + "<> ldp:contains <b.png>, <c/>." << QStringList{"b.png"} << QStringList{"c"};
        QTest::newRow("absolute member") << prefixes + "<http://localhost:3000/alice/quelvio/data/x.jpg> a ldp:Resource."
                                         << QStringList{"x.jpg"} << QStringList{};
        QTest::newRow("typed otherwise") << prefixes + "<x.jpg> a <http://www.w3.org/ns/iana/media-types/image/jpeg#Resource>."
                                         << QStringList{} << QStringList{};
        QTest::newRow("empty container") << prefixes + "<> a ldp:Container, ldp:BasicContainer, ldp:Resource." << QStringList{} << QStringList{};
        QTest::newRow("empty body") << QString() << QStringList{} << QStringList{};
    }
    void readsLineByLineListings()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, files);
        QFETCH(QStringList, subDirs);
        const ContainerListing listing = parseContainerListing(body, container);
        QCOMPARE(listing.fileNames(), files);
        QCOMPARE(listing.subDirNames(), subDirs);
    }

    // A listing must not lead later calls, which carry the user's token, outside the container.
    void onlyDirectMembersCount_data()
    {
        QTest::addColumn<QString>("member");
        QTest::newRow("parent") << "<../encryption/>";
        QTest::newRow("other host") << "<https://attacker.example/alice/quelvio/data/x.jpg>";
        QTest::newRow("grandchild") << "<Trips/a.jpg>";
        QTest::newRow("encoded slash") << "<..%2Fencryption%2Fenc-keys.ttl>";
        QTest::newRow("encoded dot-dot") << "<%2E%2E/>";
        QTest::newRow("fragment") << "<#me>";
        QTest::newRow("query") << "<?x=1>";
        QTest::newRow("the container") << "<./>";
        QTest::newRow("blank node") << "[]";
        // Found by fuzzing: with a stray "%" the name and QUrl's reading of the URL differ.
        QTest::newRow("stray percent") << "<%2E%é>";
        QTest::newRow("percent without hex") << "<b%zz.jpg>";
    }
    void onlyDirectMembersCount()
    {
        QFETCH(QString, member);
        const QString body = QStringLiteral("@prefix ldp: <http://www.w3.org/ns/ldp#>.\n<> ldp:contains %1, <ok.jpg>.\n%1 a ldp:Resource.").arg(member);
        const ContainerListing listing = parseContainerListing(body, container);
        QCOMPARE(listing.fileNames(), QStringList{"ok.jpg"});
        QVERIFY(listing.subDirs.isEmpty());
    }

    // A name and its URL must give the same canonical path.
    void namesAndUrlsGiveOnePath_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("name");
        QTest::newRow("encoded space") << "<my%20photo.jpg>" << "my%20photo.jpg";
        QTest::newRow("non-ascii") << "<été.jpg>" << "été.jpg";
        QTest::newRow("needless escape") << "<%7Ea.jpg>" << "%7Ea.jpg";
    }
    void namesAndUrlsGiveOnePath()
    {
        QFETCH(QString, member);
        QFETCH(QString, name);
        const ContainerListing listing =
            parseContainerListing(QStringLiteral("<> <http://www.w3.org/ns/ldp#contains> %1.").arg(member), container);
        QCOMPARE(listing.fileNames(), QStringList{name});
        QCOMPARE(canonicalPodPath("quelvio/data/" + name), extractResourcePathFromUrl(listing.files[0].url));
    }

    void containerUrlWithoutSlash()
    {
        const ContainerListing listing = parseContainerListing(QString::fromUtf8(cssListing), container.chopped(1));
        QCOMPARE(listing.fileNames(), QStringList({"z%20last.jpg.enc.ttl", "a.jpg"}));
        QCOMPARE(listing.subDirNames(), QStringList{"Trips"});
    }

    void missingOrOddFactsAreLeftOut()
    {
        const QString body = QStringLiteral(
            "@prefix posix: <http://www.w3.org/ns/posix/stat#>. @prefix dc: <http://purl.org/dc/terms/>.\n"
            "<> <http://www.w3.org/ns/ldp#contains> <a>, <b>, <c>.\n"
            "<a> posix:mtime 1714727220; posix:size -5.\n"
            "<b> dc:modified \"yesterday\"; posix:size \"many\".\n");
        const ContainerListing listing = parseContainerListing(body, container);
        QCOMPARE(listing.files.size(), 3);
        QCOMPARE(listing.files[0].modified, QDateTime(QDate(2024, 5, 3), QTime(9, 7), Qt::UTC));
        QVERIFY(!listing.files[0].size);
        QVERIFY(!listing.files[1].modified && !listing.files[1].size);
        QVERIFY(!listing.files[2].modified && !listing.files[2].size);
    }

    void unreadableListingsFail()
    {
        try {
            (void)parseContainerListing(QStringLiteral("<html><body>Sign in</body></html>"), container);
            QFAIL("no error");
        } catch (const TurtleParseException &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("The listing of ") + container + " could not be read."),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestContainerListing)
#include "tst_containerlisting.moc"
