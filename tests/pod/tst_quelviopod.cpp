#include "PodTestServer.h"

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
        profile.write(QJsonDocument(QJsonObject{{"webId", account.webId}, {"clientId", account.clientId}, {"clientSecret", account.clientSecret}})
                          .toJson());
    }

    void roundTripsAnEncryptedFile()
    {
        QCOMPARE(run({"init"}).exitCode, 0);
        QCOMPARE(run({"write", "quelvio/data/hello.ttl"}, "<#a> <#b> \"hello\".").exitCode, 0);
        const Result read = run({"read", "quelvio/data/hello.ttl"});
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.out, QByteArray("<#a> <#b> \"hello\"."));
        const QByteArray stored = run({"get", podRoot() + "quelvio/data/hello.ttl"}).out;
        QVERIFY(stored.contains("encData") && !stored.contains("\"hello\""));
        QCOMPARE(run({"ls", "quelvio/data"}).out, QByteArray("hello.ttl\n"));
        QCOMPARE(run({"status", "quelvio/data/hello.ttl"}).out, QByteArray("exist\n"));
        QCOMPARE(run({"status", "quelvio/data/nothing.ttl"}).out, QByteArray("notExist\n"));
    }

    void failuresExitNonZeroWithTheErrorText()
    {
        const Result wrongKey = run({"read", "quelvio/data/hello.ttl"}, {}, "not the key");
        QVERIFY(wrongKey.exitCode != 0);
        QCOMPARE(wrongKey.err.trimmed(), QByteArray("SecurityKeyVerificationException: Unable to verify the security key!"));
        const Result missing = run({"read", "quelvio/data/nothing.ttl"});
        QVERIFY(missing.exitCode != 0);
        QVERIFY(missing.err.startsWith("ResourceNotExistException: "));
        QVERIFY(run({"frobnicate"}).exitCode != 0);
    }

private:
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

    Result run(const QStringList &arguments, const QByteArray &input = {}, const QString &key = "tool security key")
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUELVIO_SECURITY_KEY", key);
        process.setProcessEnvironment(environment);
        process.start(QUELVIO_POD_TOOL, QStringList{"--profile", m_dir.filePath("profile.json")} + arguments);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(60'000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestQuelvioPod)
#include "tst_quelviopod.moc"
