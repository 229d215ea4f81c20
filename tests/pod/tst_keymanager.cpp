#include "PodTestServer.h"
#include "pod/session/AuthDataManager.h"
#include "pod/session/ClientCredentialsSession.h"
#include "pod/crypto/Crypto.h"
#include "pod/keys/KeyFiles.h"
#include "pod/keys/KeyManager.h"
#include "pod/PodErrors.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

using QuelvioTest::runTask;

Q_DECLARE_METATYPE(PathType)

namespace {

const QString securityKey = "correct horse battery staple";

QCoro::Task<> writeBoth()
{
    QCoro::Task<> first = PodFiles::writePod("concurrent/one.ttl", "<#a> <#b> \"one\".");
    QCoro::Task<> second = PodFiles::writePod("concurrent/two.ttl", "<#a> <#b> \"two\".");
    co_await first;
    co_await second;
}

} // namespace

// Every group signs in as a fresh user, so each starts from an empty pod.
class TestKeyManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setAppDirName("quelvio"); }

    void init()
    {
        QNetworkAccessManager network;
        m_account = runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), "keys"));
        AuthDataManager::instance().saveAuthData(
            runTask(ClientCredentialsSession::signIn({m_account.webId, m_account.clientId, m_account.clientSecret})));
        runTask(KeyManager::instance().clear());
    }

    void cleanup()
    {
        runTask(KeyManager::instance().clear());
        AuthDataManager::instance().removeAuthData();
    }

    void freshPodUnlocksOnlyWithItsKey()
    {
        runTask(KeyManager::instance().initPodKeys(securityKey));
        QVERIFY(runTask(KeyManager::instance().hasSecurityKey()));
        const QByteArray pem = runTask(KeyManager::instance().getPrivateKey());
        QVERIFY(pem.startsWith("-----BEGIN PRIVATE KEY-----"));

        runTask(KeyManager::instance().clear());
        QVERIFY(!runTask(KeyManager::instance().hasSecurityKey()));
        try {
            runTask(KeyManager::instance().setSecurityKey("wrong key"));
            QFAIL("a wrong key was accepted");
        } catch (const SecurityKeyVerificationException &error) {
            QCOMPARE(error.message(), QString("Unable to verify the security key!"));
        }
        QVERIFY(!runTask(KeyManager::instance().hasSecurityKey()));
        runTask(KeyManager::instance().setSecurityKey(securityKey));
        QCOMPARE(runTask(KeyManager::instance().getPrivateKey()), pem);
    }

    void keysAreNeverWrittenOverExistingOnes()
    {
        runTask(KeyManager::instance().initPodKeys(securityKey));
        const QString encUrl = getFileUrl(getEncKeyPath(), m_account.webId);
        const QByteArray before = runTask(PodResources::getResource(encUrl));
        QVERIFY_THROWS_EXCEPTION(PodError, runTask(KeyManager::instance().initPodKeys("another key")));
        QCOMPARE(runTask(PodResources::getResource(encUrl)), before);
    }

    void encryptedFilesRoundTrip()
    {
        runTask(KeyManager::instance().initPodKeys(securityKey));
        runTask(PodFiles::writePod("notes/own.ttl", "<#a> <#b> \"own key\"."));
        runTask(PodFiles::writePod("albums/trip.ttl", "<#a> <#b> \"folder key\".", {.inheritKeyFrom = "albums"}));
        runTask(PodFiles::writePod("plain.ttl", "<#a> <#b> \"plain\".", {.encrypted = false}));

        const QByteArray stored = runTask(PodResources::getResource(getFileUrl("quelvio/data/notes/own.ttl", m_account.webId)));
        QVERIFY(stored.contains("encData") && !stored.contains("own key"));
        const QByteArray inherited = runTask(PodResources::getResource(getFileUrl("quelvio/data/albums/trip.ttl", m_account.webId)));
        QVERIFY(inherited.contains("quelvio/data/albums/"));
        QCOMPARE(runTask(PodResources::checkResourceStatus(getFileUrl("quelvio/data/notes/own.ttl.acl", m_account.webId))),
                 ResourceStatus::exist);

        // Another machine: nothing cached, only the security key.
        runTask(KeyManager::instance().clear());
        runTask(KeyManager::instance().setSecurityKey(securityKey));
        QCOMPARE(runTask(PodFiles::readPod("notes/own.ttl")), QString("<#a> <#b> \"own key\"."));
        QCOMPARE(runTask(PodFiles::readPod("albums/trip.ttl")), QString("<#a> <#b> \"folder key\"."));
        QCOMPARE(runTask(PodFiles::readPod("plain.ttl")), QString("<#a> <#b> \"plain\"."));
    }

    void refusedWrites_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PathType>("pathType");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("encrypted but not Turtle") << "photo.txt" << PathType::relativeToData << true;
        QTest::newRow("a protected key file") << "quelvio/encryption/enc-keys.ttl" << PathType::relativeToPod << false;
        QTest::newRow("an existing file without overwrite") << "exists.ttl" << PathType::relativeToData << true;
    }

    void refusedWrites()
    {
        QFETCH(QString, path);
        QFETCH(PathType, pathType);
        QFETCH(bool, encrypted);
        runTask(KeyManager::instance().initPodKeys(securityKey));
        runTask(PodFiles::writePod("exists.ttl", "<#a> <#b> \"c\"."));
        QVERIFY_THROWS_EXCEPTION(PodError, runTask(PodFiles::writePod(path, "<#a> <#b> \"d\".", {.encrypted = encrypted, .pathType = pathType})));
        QCOMPARE(runTask(PodFiles::readPod("exists.ttl")), QString("<#a> <#b> \"c\"."));
    }

    void concurrentKeysAreAllKept()
    {
        runTask(KeyManager::instance().initPodKeys(securityKey));
        runTask(writeBoth());
        runTask(KeyManager::instance().clear());
        runTask(KeyManager::instance().setSecurityKey(securityKey));
        QCOMPARE(runTask(PodFiles::readPod("concurrent/one.ttl")), QString("<#a> <#b> \"one\"."));
        QCOMPARE(runTask(PodFiles::readPod("concurrent/two.ttl")), QString("<#a> <#b> \"two\"."));
    }

    void versionOnePodIsMigrated()
    {
        // A pod set up by an older installation: keys derived by plain digests, no salt.
        const QByteArray v1Master = Crypto::sha256(securityKey.toUtf8()).toHex().left(32);
        const QByteArray iv = Crypto::randomBytes(16);
        const QString encUrl = getFileUrl(getEncKeyPath(), m_account.webId);
        const KeyFiles::EncryptionKeyFile v1{QString::fromLatin1(Crypto::sha224(securityKey.toUtf8()).toHex().left(32)),
                                             QString::fromLatin1(iv.toBase64()),
                                             QString::fromLatin1(Crypto::aesCbcEncrypt(v1Master, iv, "-----BEGIN PRIVATE KEY-----\nold\n").toBase64()),
                                             {}, 1};
        runTask(PodResources::createResource(encUrl, KeyFiles::writeEncryptionKeyFile(v1, encUrl).toUtf8()));
        const QByteArray fileKey = Crypto::randomBytes(32);
        const QByteArray keyIv = Crypto::randomBytes(16);
        const QString filePath = "quelvio/data/old.ttl";
        const QString indUrl = getFileUrl(getIndKeyPath(), m_account.webId);
        KeyFiles::IndividualKeyTable table;
        table[getFileUrl(filePath, m_account.webId)] = {filePath, QString::fromLatin1(Crypto::aesCtrEncrypt(v1Master, keyIv, fileKey.toBase64()).toBase64()),
                                                        QString::fromLatin1(keyIv.toBase64()), {}};
        runTask(PodResources::createResource(indUrl, KeyFiles::writeIndividualKeyFile(table, indUrl).toUtf8()));

        runTask(KeyManager::instance().setSecurityKey(securityKey));
        const KeyFiles::EncryptionKeyFile migrated =
            KeyFiles::readEncryptionKeyFile(QString::fromUtf8(runTask(PodResources::getResource(encUrl))), encUrl);
        QCOMPARE(migrated.version, 2);
        QCOMPARE(QByteArray::fromBase64(migrated.saltText.toLatin1()).size(), 16);
        QVERIFY(migrated.ivText != v1.ivText);

        runTask(KeyManager::instance().clear());
        runTask(KeyManager::instance().setSecurityKey(securityKey));
        QCOMPARE(runTask(KeyManager::instance().getIndividualKey(getFileUrl(filePath, m_account.webId))), std::optional<QByteArray>(fileKey));
        QCOMPARE(runTask(KeyManager::instance().getPrivateKey()), QByteArray("-----BEGIN PRIVATE KEY-----\nold\n"));
    }

    void changedKeyKeepsFilesReadable()
    {
        runTask(KeyManager::instance().initPodKeys(securityKey));
        runTask(PodFiles::writePod("kept.ttl", "<#a> <#b> \"kept\"."));
        runTask(KeyManager::instance().changeSecurityKey(securityKey, "a new key"));
        runTask(KeyManager::instance().clear());
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException, runTask(KeyManager::instance().setSecurityKey(securityKey)));
        runTask(KeyManager::instance().setSecurityKey("a new key"));
        QCOMPARE(runTask(PodFiles::readPod("kept.ttl")), QString("<#a> <#b> \"kept\"."));
    }

private:
    QuelvioTest::PodAccount m_account;
};

QTEST_GUILESS_MAIN(TestKeyManager)
#include "tst_keymanager.moc"
