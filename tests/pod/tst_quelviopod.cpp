/*
 * Starts the command-line tool as a separate process for each step and judges it by exit code,
 * standard output and standard error. run puts a --profile option before the arguments and falls
 * back to the account that initTestCase stored in profile.json; runTool starts the process, with
 * the security key in its environment and the input on standard input. Tests on the default
 * account build on each other in order: the first one's init and hello.ttl are used by the
 * wrong-key test, and the media test stores into the same pod. The sharing tests make accounts of
 * their own.
 */
#include "GrantTestPods.h"
#include "HeadlessBrowser.h"
#include "PodTestServer.h"
#include "pod/flows/SolidAuthentication.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

// The command-line tool, run as a script would run it.
class TestQuelvioPod : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QNetworkAccessManager network;
        const QuelvioTest::PodAccount account =
            QuelvioTest::runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), "tool"));
        QVERIFY(m_dir.isValid());
        QFile profile(m_dir.filePath("profile.json"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        // podRoot() reads webId back from this file. The QFile closes when the slot returns, so
        // the content is on disk before the tool first opens it.
        profile.write(QJsonDocument(QJsonObject{{"webId", account.webId}, {"clientId", account.clientId}, {"clientSecret", account.clientSecret}})
                          .toJson());
    }

    void roundTripsAnEncryptedFile()
    {
        // Has to come first: it sets up the pod and its security key, which the encrypted write
        // below and the later tests on this account depend on.
        QCOMPARE(run({"init"}).exitCode, 0);
        QCOMPARE(run({"write", "quelvio/data/hello.ttl"}, "<#a> <#b> \"hello\".").exitCode, 0);
        const Result read = run({"read", "quelvio/data/hello.ttl"});
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.out, QByteArray("<#a> <#b> \"hello\"."));
        // get returns what the server holds, without decrypting, and is given a full URL, while
        // read and write take a path within the pod.
        const QByteArray stored = run({"get", podRoot() + "quelvio/data/hello.ttl"}).out;
        QVERIFY(stored.contains("encData") && !stored.contains("\"hello\""));
        // Each line is name, shown name and time, separated by tabs. This file has no time to
        // show, so the line ends in a bare tab.
        QCOMPARE(run({"ls", "quelvio/data"}).out, QByteArray("hello.ttl\thello.ttl\t\n"));
        QCOMPARE(run({"status", "quelvio/data/hello.ttl"}).out, QByteArray("exist\n"));
        QCOMPARE(run({"status", "quelvio/data/nothing.ttl"}).out, QByteArray("notExist\n"));
    }

    void failuresExitNonZeroWithTheErrorText()
    {
        // Uses the hello.ttl left by the previous test, so the key is the only thing wrong.
        const Result wrongKey = run({"read", "quelvio/data/hello.ttl"}, {}, "not the key");
        QVERIFY(wrongKey.exitCode != 0);
        // Errors are printed as type name, colon and message; trimmed() drops the line end.
        QCOMPARE(wrongKey.err.trimmed(), QByteArray("SecurityKeyVerificationException: Unable to verify the security key!"));
        const Result missing = run({"read", "quelvio/data/nothing.ttl"});
        QVERIFY(missing.exitCode != 0);
        QVERIFY(missing.err.startsWith("ResourceNotExistException: "));
        QVERIFY(run({"frobnicate"}).exitCode != 0);
    }

    // Takes one file through a grant to an agent, its revoke, a grant to a group and its revoke.
    // The friend reads it before the first grant and after each of the first three steps.
    void sharesWithAnotherPod()
    {
        setAppDirName("quelvio");
        const GrantTestPods::User owner = GrantTestPods::createUser("tool-owner", "tool security key");
        const GrantTestPods::User friendUser = GrantTestPods::createUser("tool-friend", "tool security key");
        const QString ownerProfile = writeProfile("owner.json", owner.account);
        const QString friendProfile = writeProfile("friend.json", friendUser.account);
        const QString path = "quelvio/data/shared.ttl";
        // The friend names the file by this full URL, since it lies in another pod; the owner's
        // calls use the path.
        const QString url = owner.url(path);
        const QString friendId = friendUser.webId();

        // The key is spelled out although it equals the default, because the profile comes after
        // it in run's parameters. The {} in the calls below stands for empty input.
        QCOMPARE(run({"write", path}, "<#a> <#b> \"shared\".", "tool security key", ownerProfile).exitCode, 0);
        // This has to fail first, or the successful read after the grant would prove nothing.
        QVERIFY(run({"read", url}, {}, "tool security key", friendProfile).exitCode != 0);
        const Result granted = run({"grant", path, "--modes", "read", "--to", friendId}, {}, "tool security key", ownerProfile);
        QCOMPARE(granted.out, QByteArray("success\n"));
        QCOMPARE(granted.exitCode, 0);
        const QByteArray acl = run({"acl", path}, {}, "tool security key", ownerProfile).out;
        // An ACL line is recipient, kind and modes, separated by tabs.
        QVERIFY2(acl.contains((friendId + "\tagent\tRead\n").toUtf8()), acl.constData());
        // Granting to a friend must leave the owner's own three modes in place.
        QVERIFY2(acl.contains((owner.webId() + "\tagent\tRead,Write,Control\n").toUtf8()), acl.constData());
        QCOMPARE(run({"read", url}, {}, "tool security key", friendProfile).out, QByteArray("<#a> <#b> \"shared\"."));

        QCOMPARE(run({"revoke", path, "--modes", "read", "--to", friendId}, {}, "tool security key", ownerProfile).out,
                 QByteArray("success\n"));
        QVERIFY(run({"read", url}, {}, "tool security key", friendProfile).exitCode != 0);

        QCOMPARE(run({"grant", path, "--modes", "read", "--group", "Tool Friends", "--members", friendId}, {}, "tool security key",
                     ownerProfile)
                     .exitCode,
                 0);
        // The group appears under its file name: "Tool Friends" becomes Tool-Friends.ttl, and the
        // kind is agentGroup instead of agent.
        QVERIFY(run({"acl", path}, {}, "tool security key", ownerProfile).out.contains("Tool-Friends.ttl\tagentGroup\tRead\n"));
        QCOMPARE(run({"read", url}, {}, "tool security key", friendProfile).out, QByteArray("<#a> <#b> \"shared\"."));
        QCOMPARE(run({"revoke", path, "--modes", "read", "--group", "Tool Friends"}, {}, "tool security key", ownerProfile).exitCode, 0);

        const QList<QByteArray> history = run({"history", "shared.ttl"}, {}, "tool security key", ownerProfile).out.split('\n');
        QCOMPARE(history.size(), 5); // four lines and the end
        // The log runs oldest first: grant and revoke for the friend, then grant and revoke for
        // the group. The size check above has to come before this, as it keeps history[3] in
        // range.
        QVERIFY(history[0].contains("\tgrant\t" + url.toUtf8()));
        QVERIFY(history[3].contains("\trevoke\t" + url.toUtf8()));
        // The history writes modes in lower case, where acl prints Read.
        QVERIFY(history[3].endsWith("\tTool-Friends.ttl\tread"));

        QCOMPARE(run({"rm", path}, {}, "tool security key", ownerProfile).exitCode, 0);
        QCOMPARE(run({"status", path}, {}, "tool security key", ownerProfile).out, QByteArray("notExist\n"));
        // Names no recipient at all, so the tool has to refuse and list the options that would
        // supply one.
        const Result usage = run({"grant", path, "--modes", "read"}, {}, "tool security key", ownerProfile);
        QVERIFY(usage.exitCode != 0);
        QVERIFY(usage.err.contains("--authenticated"));
    }

    void storesListsAndReadsMedia()
    {
        QTemporaryDir files;
        QFile photo(files.filePath("Beach Day.JPG"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        // The explicit length keeps the bytes from \x00 on, which a length found by scanning for a
        // terminator would cut off. The literal has 23 written bytes and its own terminator,
        // making 24, so the file holds 24,000 bytes.
        const QByteArray bytes = QByteArray("\xff\xd8 not really a jpeg \x00\x01", 24).repeated(1000);
        photo.write(bytes);
        // Set after the write, which would otherwise move the time to now, and before close(),
        // because Qt needs the file open for this. The ls check below expects the same local time.
        photo.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0)), QFileDevice::FileModificationTime);
        photo.close();

        const Result put = run({"put", photo.fileName(), "quelvio/data/trip"});
        QCOMPARE(put.exitCode, 0);
        const QString stored = QString::fromUtf8(put.out.trimmed());
        // put prints the path it stored under. The name is 32 hex digits plus the lower-cased
        // extension, so "Beach Day.JPG" ends in .jpg.enc.ttl and its original name shows up only
        // in the listing.
        QVERIFY2(QRegularExpression("^quelvio/data/trip/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$").match(stored).hasMatch(), put.out.constData());

        const QList<QByteArray> root = run({"ls", "quelvio/data"}).out.split('\n');
        // A folder is listed with a closing slash and no time. Whole lines are searched, since the
        // container also holds hello.ttl from the first test.
        QVERIFY(root.contains("trip/\ttrip/\t"));
        const QByteArray trip = run({"ls", "quelvio/data/trip"}).out;
        // section('/', -1) is the last part of the stored path, as ls prints names relative to the
        // folder it lists.
        QCOMPARE(trip, (stored.section('/', -1) + "\tBeach Day.JPG\t2024-05-01T10:00:00.000\n").toUtf8());

        // Without a target the media goes to standard output, and it must pass through unchanged,
        // zero bytes included; with a target it goes to that file.
        QCOMPARE(run({"get-media", stored}).out, bytes);
        const QString copy = files.filePath("copy.jpg");
        QCOMPARE(run({"get-media", stored, copy}).exitCode, 0);
        QFile copied(copy);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), bytes);
        // What is stored is an encrypted envelope, not the picture.
        QVERIFY(!run({"get", podRoot() + stored}).out.contains("not really a jpeg"));

        QFile notes(files.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        const Result refused = run({"put", notes.fileName()});
        QVERIFY(refused.exitCode != 0);
        // The message must mention the extension, so a refusal over the empty content or the
        // omitted folder would not pass.
        QVERIFY(refused.err.contains("extension"));
    }

    // A pod set up by the tool is set up as the application's first sign-in sets it up: it can
    // receive what others share.
    void initSetsUpAPodThatReceivesGrants()
    {
        setAppDirName("quelvio");
        QNetworkAccessManager network;
        // Made with createPodAccount and not GrantTestPods::createUser, so that the setup checked
        // below is the work of the tool's own init.
        const QuelvioTest::PodAccount fresh =
            QuelvioTest::runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), "tool-fresh"));
        const QString freshProfile = writeProfile("fresh.json", fresh);
        QCOMPARE(run({"init"}, {}, "fresh key", freshProfile).exitCode, 0);
        QCOMPARE(run({"status", "quelvio/logs/permissions-log.ttl"}, {}, "fresh key", freshProfile).out, QByteArray("exist\n"));
        QCOMPARE(run({"status", "quelvio/shared/"}, {}, "fresh key", freshProfile).out, QByteArray("exist\n"));
        // Running it again changes nothing and still needs the right key.
        QCOMPARE(run({"init"}, {}, "fresh key", freshProfile).exitCode, 0);
        // A second init checks the key against the one the pod was set up with instead of
        // replacing it.
        QVERIFY(run({"init"}, {}, "another key", freshProfile).exitCode != 0);

        const GrantTestPods::User owner = GrantTestPods::createUser("tool-giver", "tool security key");
        const QString ownerProfile = writeProfile("giver.json", owner.account);
        const QString path = "quelvio/data/gift.ttl";
        QCOMPARE(run({"write", path}, "<#a> <#b> \"gift\".", "tool security key", ownerProfile).exitCode, 0);
        const Result granted = run({"grant", path, "--modes", "read", "--to", fresh.webId}, {}, "tool security key", ownerProfile);
        QCOMPARE(granted.out, QByteArray("success\n"));
        // The two pods have different security keys, so the recipient must be able to open the
        // file with its own key alone.
        QCOMPARE(run({"read", owner.url(path)}, {}, "fresh key", freshProfile).out, QByteArray("<#a> <#b> \"gift\"."));
    }

    // Without a profile the tool acts as whoever signed in to Quelvio on this machine.
    void usesTheStoredDesktopLogin()
    {
        // Calls runTool directly, because run would add a profile. This needs a machine with no
        // stored login; one left over would make the check fail.
        const Result nobody = runTool({"status", "profile/card"});
        QVERIFY(nobody.exitCode != 0);
        QVERIFY2(nobody.err.contains("Nobody is signed in"), nobody.err.constData());

        QNetworkAccessManager network;
        const QuelvioTest::PodAccount account =
            QuelvioTest::runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), "desktop"));
        AuthDataManager desktop;
        // Stands in for the person at the login page, using the account's email and password.
        desktop.setBrowser(std::make_shared<QuelvioTest::HeadlessBrowser>(account.email, account.password));
        const QString redirect = QuelvioTest::freeRedirectUri();
        QVERIFY(QuelvioTest::runTask(SolidAuth::solidAuthenticate(desktop, QuelvioTest::podServerBaseUrl().toString(),
                                                                  "https://quelvio.invalid/client-profile.jsonld", {redirect})));
        // The login was made in the test's process and the tool runs in another, so it can only
        // know of it through what was stored.
        const Result status = runTool({"status", "profile/card"});
        QVERIFY2(status.exitCode == 0, status.err.constData());
        QCOMPARE(status.out.trimmed(), QByteArray("exist"));
        // Signs out again, so that the "Nobody is signed in" check holds on the next run.
        QVERIFY(QuelvioTest::runTask(SolidAuth::silentLogout(desktop)));
    }

private:
    // Returns the path to hand to run as its profile. The file is closed on return, so the tool
    // finds it complete.
    QString writeProfile(const QString &name, const QuelvioTest::PodAccount &account)
    {
        QFile profile(m_dir.filePath(name));
        profile.open(QIODevice::WriteOnly);
        profile.write(QJsonDocument(QJsonObject{{"webId", account.webId}, {"clientId", account.clientId}, {"clientSecret", account.clientSecret}})
                          .toJson());
        return profile.fileName();
    }

    struct Result {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };

    QString podRoot() const
    {
        QFile profile(m_dir.filePath("profile.json"));
        profile.open(QIODevice::ReadOnly);
        const QString webId = QJsonDocument::fromJson(profile.readAll()).object().value("webId").toString();
        return webId.left(webId.indexOf("profile/card"));
    }

    // An empty profile means profile.json. The option goes before the command name, so arguments
    // can start with the command.
    Result run(const QStringList &arguments, const QByteArray &input = {}, const QString &key = "tool security key",
               const QString &profile = {})
    {
        return runTool(QStringList{"--profile", profile.isEmpty() ? m_dir.filePath("profile.json") : profile} + arguments, input, key);
    }

    static Result runTool(const QStringList &arguments, const QByteArray &input = {}, const QString &key = "tool security key")
    {
        QProcess process;
        // Starts from the system environment because setProcessEnvironment replaces the whole of
        // it, and the tool would lose things such as its search paths.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUELVIO_SECURITY_KEY", key);
        process.setProcessEnvironment(environment);
        process.start(QUELVIO_POD_TOOL, arguments);
        process.write(input);
        // Gives the tool the end of its input; a command that reads until then would otherwise
        // wait until the timeout.
        process.closeWriteChannel();
        process.waitForFinished(60'000);
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is reported
        // as -1 and fails the checks for 0.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Holds the profiles with their client secrets and removes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestQuelvioPod)
#include "tst_quelviopod.moc"
