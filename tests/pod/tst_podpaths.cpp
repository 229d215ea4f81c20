#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodTypes.h"

#include <QtTest/QtTest>
#include <functional>

namespace {
const QString webId = QStringLiteral("https://pod.example:3000/alice/profile/card#me");
const QString root = QStringLiteral("https://pod.example:3000/alice/");
} // namespace

class TestPodPaths : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setAppDirName(QStringLiteral("quelvio")); }

    void canonicalNameFollowsTheApplicationName()
    {
        const QString before = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("  Quelvio \t Photo\n Album "));
        QCOMPARE(canonicalAppName(), QStringLiteral("quelvio_photo_album"));
        setAppDirName();
        QCOMPARE(getDataDirPath(), QStringLiteral("quelvio_photo_album/data"));
        QVERIFY(protectedFilePaths().contains(QStringLiteral("quelvio_photo_album/encryption/enc-keys.ttl")));
        QCoreApplication::setApplicationName(before);
        setAppDirName(QStringLiteral("quelvio"));
        QVERIFY(protectedFilePaths().contains(QStringLiteral("quelvio/encryption/enc-keys.ttl")));
    }

    void appDirNameMustBeOnePlainSegment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "quelvio/data";
        QTest::newRow("dot-dot") << "..";
        QTest::newRow("encoded slash") << "a%2Fb";
        QTest::newRow("space") << "my app";
        QTest::newRow("query") << "app?x";
    }
    void appDirNameMustBeOnePlainSegment()
    {
        QFETCH(QString, name);
        QVERIFY_THROWS_EXCEPTION(InvalidPathException, setAppDirName(name));
        QCOMPARE(appDirName(), QStringLiteral("quelvio"));
    }

    void layout()
    {
        QCOMPARE(appFolderPaths(),
                 QStringList({"quelvio", "quelvio/sharing", "quelvio/shared", "quelvio/data", "quelvio/encryption",
                              "quelvio/logs", "quelvio/notifications", "quelvio/profile"}));
        const QList<std::pair<QString, QStringList>> files = defaultFolderFiles();
        QCOMPARE(files.size(), 6);
        QCOMPARE(files[0], std::pair(QStringLiteral("quelvio/sharing"), QStringList({"public-key.ttl", "public-key.ttl.acl"})));
        QCOMPARE(files[3], std::pair(QStringLiteral("quelvio/encryption"), QStringList({"enc-keys.ttl", "ind-keys.ttl"})));
        QCOMPARE(files[5], std::pair(QStringLiteral("quelvio/profile"), QStringList({".acl"})));

        const QStringList wellKnown{getEncKeyPath(),         getIndKeyPath(),        getPubKeyPath(),     getPubIndKeyPath(),
                                    getAuthUserIndKeyPath(), getSharedKeyFilePath(), getPermLogFilePath()};
        QCOMPARE(wellKnown, QStringList({"quelvio/encryption/enc-keys.ttl", "quelvio/encryption/ind-keys.ttl",
                                         "quelvio/sharing/public-key.ttl", "quelvio/sharing/public-ind-keys.ttl",
                                         "quelvio/sharing/auth-user-ind-keys.ttl", "quelvio/shared/shared-keys.ttl",
                                         "quelvio/logs/permissions-log.ttl"}));
        QCOMPARE(getEncDirPath(), QStringLiteral("quelvio/encryption"));
        QCOMPARE(getSharedDirPath(), QStringLiteral("quelvio/shared"));
        QCOMPARE(protectedFilePaths().size(), 7 * 2 + 8);
    }

    void podRootAndUrls()
    {
        QCOMPARE(getPodRoot(webId), root);
        QCOMPARE(getPodRoot(QStringLiteral("https://Pod.Example:443/alice/profile/card#me")),
                 QStringLiteral("https://pod.example/alice/"));
        QCOMPARE(getFileUrl(QStringLiteral("quelvio/data/x.ttl"), webId), root + "quelvio/data/x.ttl");
        QCOMPARE(getDirUrl(QStringLiteral("quelvio/data"), webId), root + "quelvio/data/");
        QCOMPARE(getDirUrl(QStringLiteral("quelvio/data/"), webId), root + "quelvio/data/");
        QCOMPARE(getDirUrl(QString(), webId), root);
    }

    void badWebIds_data()
    {
        QTest::addColumn<QString>("webId");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "WebID is null";
        QTest::newRow("no url") << "alice" << "WebID is null";
        QTest::newRow("other scheme") << "mailto:alice@pod.example" << "WebID is null";
        QTest::newRow("no path") << "https://pod.example" << "Invalide WebID (https://pod.example)";
        QTest::newRow("one segment") << "https://pod.example/card#me" << "Invalide WebID (https://pod.example/card#me)";
        QTest::newRow("dot-dot pod") << "https://pod.example/../card#me" << "Invalide WebID (https://pod.example/../card#me)";
    }
    void badWebIds()
    {
        QFETCH(QString, webId);
        QFETCH(QString, message);
        try {
            (void)getFileUrl(QStringLiteral("quelvio/data"), webId);
            QFAIL("no error");
        } catch (const PodError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    // Paths are decoded and re-encoded as the server writes them, so each resource has one spelling.
    void pathsAreCanonical_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("plain") << "quelvio/data/a.jpg" << "quelvio/data/a.jpg";
        QTest::newRow("space and hash") << "quelvio/data/Trip #1/a b.jpg" << "quelvio/data/Trip%20%231/a%20b.jpg";
        QTest::newRow("already encoded") << "quelvio/data/Trip%20%231" << "quelvio/data/Trip%20%231";
        QTest::newRow("needless escape") << "quelvio/d%61ta/%7Ex" << "quelvio/data/~x";
        QTest::newRow("lower-case escape") << "quelvio/data/%c3%a9t%C3%A9" << "quelvio/data/%C3%A9t%C3%A9";
        QTest::newRow("unicode") << "quelvio/data/été" << "quelvio/data/%C3%A9t%C3%A9";
        QTest::newRow("literal percent") << "quelvio/data/100%25" << "quelvio/data/100%25";
        QTest::newRow("container") << "quelvio/data/" << "quelvio/data/";
    }
    void pathsAreCanonical()
    {
        QFETCH(QString, path);
        QFETCH(QString, canonical);
        QCOMPARE(canonicalPodPath(path), canonical);
        QCOMPARE(getFileUrl(path, webId), root + canonical);
        QCOMPARE(extractResourcePathFromUrl(getFileUrl(path, webId)), canonical);
    }

    void pathsThatEscapeAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("dot-dot") << "quelvio/data/../encryption/enc-keys.ttl";
        QTest::newRow("encoded dot-dot") << "quelvio/data/%2e%2E/encryption/enc-keys.ttl";
        QTest::newRow("dot") << "quelvio/./data";
        QTest::newRow("empty segment") << "quelvio//data";
        QTest::newRow("leading slash") << "/quelvio/data";
        QTest::newRow("encoded slash") << "quelvio/data%2F..%2Fencryption/enc-keys.ttl";
        QTest::newRow("encoded backslash") << "quelvio/data/..%5Cx";
        QTest::newRow("encoded nul") << "quelvio/data/a%00.jpg";
        // Found by fuzzing: Qt's decoder made a byte of "%" and any two characters, and QUrl then
        // encodes every "%" again, so a stray one leaves no single reading.
        QTest::newRow("stray percent") << "quelvio/data/100%";
        QTest::newRow("percent without hex digits") << "quelvio/data/%2E%zz";
        QTest::newRow("percent before non-ascii") << "quelvio/data/b%é";
    }
    void pathsThatEscapeAreRefused()
    {
        QFETCH(QString, path);
        QVERIFY_THROWS_EXCEPTION(InvalidPathException, (void)getFileUrl(path, webId));
        QVERIFY_THROWS_EXCEPTION(InvalidPathException, (void)getDirUrl(path, webId));
        QVERIFY_THROWS_EXCEPTION(InvalidPathException, (void)extractResourcePathFromUrl(root + path));
    }

    void resourceUrlFromPath_data()
    {
        QTest::addColumn<PathType>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<QString>("url");
        QTest::newRow("data file") << PathType::relativeToData << "a/b.jpg" << true << root + "quelvio/data/a/b.jpg";
        QTest::newRow("data dir") << PathType::relativeToData << "a" << false << root + "quelvio/data/a/";
        QTest::newRow("app file") << PathType::relativeToApp << "logs/x.ttl" << true << root + "quelvio/logs/x.ttl";
        QTest::newRow("pod dir") << PathType::relativeToPod << "other" << false << root + "other/";
        QTest::newRow("absolute") << PathType::absoluteUrl << "https://elsewhere.example/bob/x a" << true
                                  << "https://elsewhere.example/bob/x a";
    }
    void resourceUrlFromPath()
    {
        QFETCH(PathType, type);
        QFETCH(QString, path);
        QFETCH(bool, isFile);
        QFETCH(QString, url);
        QCOMPARE(generateResourceUrlFromPath(type, path, isFile, webId), url);
    }

    void pathFromUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<QString>("path");
        QTest::newRow("file") << root + "quelvio/data/x.ttl" << true << "quelvio/data/x.ttl";
        QTest::newRow("container gains slash") << root + "quelvio/data" << false << "quelvio/data/";
        QTest::newRow("container keeps slash") << root + "quelvio/data/" << false << "quelvio/data/";
        QTest::newRow("query and fragment") << root + "quelvio/x.ttl?v=1#me" << true << "quelvio/x.ttl";
        QTest::newRow("pod root") << root << false << "";
    }
    void pathFromUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, isFile);
        QFETCH(QString, path);
        QCOMPARE(extractResourcePathFromUrl(url, isFile), path);
    }

    void webIdFromResourceUrl()
    {
        QCOMPARE(generateWebIdFromResourceUrl(root + "quelvio/data/x.ttl"), QStringLiteral("https://pod.example:3000/alice/profile/card#me"));
        QCOMPARE(generateWebIdFromResourceUrl(QStringLiteral("http://user:pw@Pod.Example:80/bob/")),
                 QStringLiteral("http://pod.example/bob/profile/card#me"));
        QVERIFY_THROWS_EXCEPTION(InvalidPathException, (void)generateWebIdFromResourceUrl(QStringLiteral("https://pod.example/")));
        QVERIFY_THROWS_EXCEPTION(InvalidPathException, (void)generateWebIdFromResourceUrl(QStringLiteral("quelvio/data")));
    }

    void normalizedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("relative") << "Trips/a.jpg" << "quelvio/data/Trips/a.jpg";
        QTest::newRow("already inside") << "quelvio/data/Trips/a.jpg" << "quelvio/data/Trips/a.jpg";
        QTest::newRow("the folder itself") << "quelvio/data" << "quelvio/data";
        QTest::newRow("look-alike prefix") << "quelvio/database/a.jpg" << "quelvio/data/quelvio/database/a.jpg";
        QTest::newRow("backslashes") << "Trips\\2024\\a.jpg" << "quelvio/data/Trips/2024/a.jpg";
    }
    void normalizedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, normalized);
        QCOMPARE(normalizeFilePath(path), normalized);
    }

    void aclFiles_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<QString>("acl");
        QTest::newRow("file") << root + "a.ttl" << true << root + "a.ttl.acl";
        QTest::newRow("acl itself") << root + "a.ttl.acl" << true << root + "a.ttl.acl";
        QTest::newRow("container with slash as file") << root + "d/" << true << root + "d/.acl";
        QTest::newRow("container without slash") << root + "d" << false << root + "d/.acl";
        QTest::newRow("container with slash") << root + "d/" << false << root + "d/.acl";
    }
    void aclFiles()
    {
        QFETCH(QString, url);
        QFETCH(bool, isFile);
        QFETCH(QString, acl);
        QCOMPARE(getResAclFile(url, isFile), acl);
    }

    // No spelling of a protected file may pass for an ordinary one.
    void protectedFiles_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("key file") << root + "quelvio/encryption/enc-keys.ttl" << true;
        QTest::newRow("its acl") << root + "quelvio/encryption/enc-keys.ttl.acl" << true;
        QTest::newRow("folder acl") << root + "quelvio/notifications/.acl" << true;
        QTest::newRow("app folder acl") << root + "quelvio/.acl" << true;
        QTest::newRow("data folder acl") << root + "quelvio/data/.acl" << true;
        QTest::newRow("other pod") << "https://elsewhere.example/bob/quelvio/logs/permissions-log.ttl" << true;
        QTest::newRow("encoded letters") << root + "quelvio/encryption/%65nc%2Dkeys.ttl" << true;
        QTest::newRow("dot-dot") << root + "quelvio/data/../encryption/enc-keys.ttl" << true;
        QTest::newRow("encoded dot-dot") << root + "quelvio/data/%2E%2E/encryption/enc-keys.ttl" << true;
        QTest::newRow("double slash") << root + "quelvio//encryption/enc-keys.ttl" << true;
        QTest::newRow("encoded slash") << root + "quelvio/encryption%2Fenc-keys.ttl" << true;
        QTest::newRow("query") << root + "quelvio/sharing/public-key.ttl?x=1" << true;
        QTest::newRow("stray percent") << root + "quelvio/encryption/%2E%zz/enc-keys.ttl" << true;
        QTest::newRow("upper case") << root + "Quelvio/Encryption/ENC-KEYS.ttl" << true;
        QTest::newRow("not a url") << "quelvio/encryption/enc-keys.ttl" << true;
        QTest::newRow("media file") << root + "quelvio/data/a.jpg.enc.ttl" << false;
        QTest::newRow("its acl is not") << root + "quelvio/data/a.jpg.enc.ttl.acl" << false;
        QTest::newRow("folder itself") << root + "quelvio/encryption/" << false;
        QTest::newRow("look-alike") << root + "quelvio/encryption/enc-keys.ttl.bak" << false;
    }
    void protectedFiles()
    {
        QFETCH(QString, url);
        QFETCH(bool, isProtected);
        QCOMPARE(isFileProtected(url), isProtected);
    }

    void accessModes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::newRow("read") << "read" << int(AccessMode::read);
        QTest::newRow("upper case") << "READ" << int(AccessMode::read);
        QTest::newRow("write") << "Write" << int(AccessMode::write);
        QTest::newRow("control") << "control" << int(AccessMode::control);
        QTest::newRow("append") << "aPPend" << int(AccessMode::append);
        QTest::newRow("owner") << "owner" << -1;
        QTest::newRow("padded") << " read" << -1;
    }
    void accessModes()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        if (mode >= 0) {
            QCOMPARE(int(getAccessMode(text)), mode);
            return;
        }
        try {
            (void)getAccessMode(text);
            QFAIL("no error");
        } catch (const PodError &error) {
            QCOMPARE(error.text(), QStringLiteral("PodError: Wrong access mode given\nMode: ") + text);
        }
    }

    void recipientTypes_data()
    {
        QTest::addColumn<QString>("predicate");
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("type");
        const QString acl = QStringLiteral("http://www.w3.org/ns/auth/acl#");
        QTest::newRow("agent") << acl + "agent" << "https://pod.example/bob/profile/card#me" << int(RecipientType::individual);
        QTest::newRow("group") << acl + "agentGroup" << "https://pod.example/g#friends" << int(RecipientType::group);
        QTest::newRow("public") << acl + "agentClass" << "http://xmlns.com/foaf/0.1/Agent" << int(RecipientType::public_);
        QTest::newRow("auth users") << "acl:agentClass" << acl + "AuthenticatedAgent" << int(RecipientType::authUser);
        QTest::newRow("bare name") << "agent" << "x" << int(RecipientType::individual);
        QTest::newRow("other class") << acl + "agentClass" << "http://example.org/Robot" << -1;
        QTest::newRow("other vocabulary") << "http://example.org/ns#agent" << "x" << -1;
        QTest::newRow("mode") << acl + "mode" << acl + "Read" << -1;
    }
    void recipientTypes()
    {
        QFETCH(QString, predicate);
        QFETCH(QString, object);
        QFETCH(int, type);
        if (type >= 0)
            QCOMPARE(int(getRecipientType(predicate, object)), type);
        else
            QVERIFY_THROWS_EXCEPTION(PodError, (void)getRecipientType(predicate, object));
    }

    void mediaTypes_data()
    {
        QTest::addColumn<ResourceContentType>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mediaType");
        QTest::newRow("turtle") << ResourceContentType::turtleText << "" << "text/turtle";
        QTest::newRow("directory") << ResourceContentType::directory << "" << "application/octet-stream";
        QTest::newRow("auto jpeg") << ResourceContentType::auto_ << "a.JPG" << "image/jpeg";
        QTest::newRow("auto turtle") << ResourceContentType::auto_ << "k.enc.ttl" << "text/turtle";
        QTest::newRow("auto unknown") << ResourceContentType::auto_ << "a.quelviox" << "application/octet-stream";
    }
    void mediaTypes()
    {
        QFETCH(ResourceContentType, type);
        QFETCH(QString, name);
        QFETCH(QString, mediaType);
        QCOMPARE(mediaTypeOf(type, name), mediaType);
    }

    void batchDeleteKeepsEveryFailure()
    {
        BatchDeleteResult result;
        QVERIFY(!result.hasFailures());
        result.addFailure(QStringLiteral("Trips"), QStringLiteral("file error"));
        result.addFailure(QStringLiteral("Trips"), QStringLiteral("folder error"));
        QVERIFY(result.hasFailures());
        QCOMPARE(result.failures().size(), 2);
        QCOMPARE(result.errorFor(QStringLiteral("Trips")), QStringLiteral("file error"));
        QCOMPARE(result.errorFor(QStringLiteral("other")), QString());
    }
};

QTEST_GUILESS_MAIN(TestPodPaths)
#include "tst_podpaths.moc"
