#include "FaultInjection.h"
#include "PodTestServer.h"
#include "VersionOnePod.h"
#include "pod/keys/KeyChangeJournal.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/ClientCredentialsSession.h"
#include "pod/crypto/Crypto.h"
#include "pod/crypto/RsaKey.h"
#include "pod/keys/KeyFiles.h"
#include "pod/keys/KeyManager.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/PodFiles.h"
#include "pod/keys/SecurityKeyText.h"
#include "pod/transport/SecureStorage.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

using QuelvioTest::runTask;

Q_DECLARE_METATYPE(PathType)
Q_DECLARE_METATYPE(QuelvioTest::Fault)

namespace {

const QString securityKey = "correct horse battery staple";

QCoro::Task<> writeBoth(PodSessionPtr session)
{
    QCoro::Task<> first = PodFiles::writePod(session, "concurrent/one.ttl", "<#a> <#b> \"one\".");
    QCoro::Task<> second = PodFiles::writePod(session, "concurrent/two.ttl", "<#a> <#b> \"two\".");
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
        m_session = AuthDataManager::openSession(
            runTask(ClientCredentialsSession::signIn({m_account.webId, m_account.clientId, m_account.clientSecret})));
        runTask(KeyManager::of(m_session).clear());
    }

    void cleanup()
    {
        runTask(KeyManager::of(m_session).clear());
        m_session->end();
        m_session.reset();
    }

    void freshPodUnlocksOnlyWithItsKey()
    {
        runTask(KeyManager::of(m_session).initPodKeys(securityKey));
        QVERIFY(runTask(KeyManager::of(m_session).hasSecurityKey()));
        const QByteArray pem = runTask(KeyManager::of(m_session).getPrivateKey());
        QVERIFY(pem.startsWith("-----BEGIN PRIVATE KEY-----"));

        runTask(KeyManager::of(m_session).clear());
        QVERIFY(!runTask(KeyManager::of(m_session).hasSecurityKey()));
        try {
            runTask(KeyManager::of(m_session).setSecurityKey("wrong key"));
            QFAIL("a wrong key was accepted");
        } catch (const SecurityKeyVerificationException &error) {
            QCOMPARE(error.message(), QString("Unable to verify the security key!"));
        }
        QVERIFY(!runTask(KeyManager::of(m_session).hasSecurityKey()));
        runTask(KeyManager::of(m_session).setSecurityKey(securityKey));
        QCOMPARE(runTask(KeyManager::of(m_session).getPrivateKey()), pem);
        // Unlocked already, a wrong key is still refused, and the right one stays in use.
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException, runTask(KeyManager::of(m_session).setSecurityKey("wrong key")));
        QVERIFY(runTask(KeyManager::of(m_session).hasSecurityKey()));
    }

    void keysAreUsedAsTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("white space only") << " \t\n" << false;
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + "key" << false;
        QTest::newRow("padded, kept as typed") << "  padded key " << true;
        QTest::newRow("beyond Latin-1") << "clé 🔑 ключ" << true;
    }

    // A key that is no key is refused before anything is written; any other is used exactly as
    // typed, so that another installation derives the same master key from it.
    void keysAreUsedAsTyped()
    {
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        KeyManager &keys = KeyManager::of(m_session);
        const QString encUrl = getFileUrl(getEncKeyPath(), m_account.webId);
        if (!accepted) {
            QVERIFY_THROWS_EXCEPTION(InvalidSecurityKeyError, runTask(keys.initPodKeys(key)));
            QCOMPARE(runTask(PodResources::checkResourceStatus(m_session, encUrl)), ResourceStatus::notExist);
            return;
        }
        runTask(keys.initPodKeys(key));
        runTask(keys.clear());
        if (key.trimmed() != key)
            QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException, runTask(keys.setSecurityKey(key.trimmed())));
        runTask(keys.setSecurityKey(key));
        QVERIFY(runTask(keys.hasSecurityKey()));
    }

    void keyBytesMustBeUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("key");
        QTest::newRow("UTF-8") << QByteArray("cl\xc3\xa9") << QString("clé");
        QTest::newRow("Latin-1") << QByteArray("cl\xe9") << QString();
        QTest::newRow("a cut sequence") << QByteArray("key\xe2\x82") << QString();
    }

    // Different bytes must never open the same pod, as they would if each bad byte became U+FFFD.
    void keyBytesMustBeUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, key);
        if (key.isEmpty())
            QVERIFY_THROWS_EXCEPTION(InvalidSecurityKeyError, (void)SecurityKeyText::fromUtf8(bytes));
        else
            QCOMPARE(SecurityKeyText::fromUtf8(bytes), key);
    }

    // A script with credentials of its own neither reads nor deletes the key the desktop keeps.
    void aScriptLeavesTheStoredKeyAlone()
    {
        const QString stored = QString::fromLatin1(KeyManager::storedKeyName);
        runTask(SecureStorage::write(stored, "the desktop's key"));
        KeyManager &keys = KeyManager::of(m_session);
        keys.setStoredKeyUse(KeyManager::StoredKeyUse::none);
        runTask(keys.initPodKeys(securityKey));
        runTask(keys.clear());
        QVERIFY(!runTask(keys.hasSecurityKey()));
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException, runTask(keys.setSecurityKey("wrong key")));
        runTask(keys.setSecurityKey(securityKey));
        runTask(keys.forgetSecurityKey());
        QCOMPARE(runTask(SecureStorage::read(stored)), std::optional<QString>("the desktop's key"));
        runTask(SecureStorage::remove(stored));
    }

    void keysAreNeverWrittenOverExistingOnes()
    {
        runTask(KeyManager::of(m_session).initPodKeys(securityKey));
        const QString encUrl = getFileUrl(getEncKeyPath(), m_account.webId);
        const QByteArray before = runTask(PodResources::getResource(m_session, encUrl));
        QVERIFY_THROWS_EXCEPTION(PodError, runTask(KeyManager::of(m_session).initPodKeys("another key")));
        QCOMPARE(runTask(PodResources::getResource(m_session, encUrl)), before);
    }

    // A set-up that ended after the key file: set up again with the same key, it completes; with
    // another key it changes nothing.
    void aSetUpCutShortIsCompleted()
    {
        runTask(KeyManager::of(m_session).initPodKeys(securityKey));
        const QString indUrl = getFileUrl(getIndKeyPath(), m_account.webId);
        const QString pubUrl = getFileUrl(getPubKeyPath(), m_account.webId);
        runTask(PodResources::deleteResource(m_session, indUrl, ResourceContentType::turtleText));
        runTask(PodResources::deleteResource(m_session, pubUrl, ResourceContentType::turtleText));
        runTask(KeyManager::of(m_session).clear());

        QVERIFY_THROWS_EXCEPTION(PodError, runTask(KeyManager::of(m_session).initPodKeys("another key")));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_session, indUrl)), ResourceStatus::notExist);
        runTask(KeyManager::of(m_session).initPodKeys(securityKey));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_session, indUrl)), ResourceStatus::exist);
        const QByteArray published = KeyFiles::readPublicKeyFile(QString::fromUtf8(runTask(PodResources::getResource(m_session, pubUrl))), pubUrl);
        const RsaKey privateKey = RsaKey::fromPrivatePem(runTask(KeyManager::of(m_session).getPrivateKey()));
        QCOMPARE(published, RsaKey::trimPublicPem(privateKey.publicPem()));
        runTask(PodFiles::writePod(m_session, "after.ttl", "<#a> <#b> \"after\"."));
        QCOMPARE(runTask(PodFiles::readPod(m_session, "after.ttl")), QString("<#a> <#b> \"after\"."));
    }

    void encryptedFilesRoundTrip()
    {
        runTask(KeyManager::of(m_session).initPodKeys(securityKey));
        runTask(PodFiles::writePod(m_session, "notes/own.ttl", "<#a> <#b> \"own key\"."));
        runTask(PodFiles::writePod(m_session, "albums/trip.ttl", "<#a> <#b> \"folder key\".", {.inheritKeyFrom = "albums"}));
        runTask(PodFiles::writePod(m_session, "plain.ttl", "<#a> <#b> \"plain\".", {.encrypted = false}));

        const QByteArray stored = runTask(PodResources::getResource(m_session, getFileUrl("quelvio/data/notes/own.ttl", m_account.webId)));
        QVERIFY(stored.contains("encData") && !stored.contains("own key"));
        const QByteArray inherited = runTask(PodResources::getResource(m_session, getFileUrl("quelvio/data/albums/trip.ttl", m_account.webId)));
        QVERIFY(inherited.contains("quelvio/data/albums/"));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_session, getFileUrl("quelvio/data/notes/own.ttl.acl", m_account.webId))),
                 ResourceStatus::exist);

        // Another machine: nothing cached, only the security key.
        runTask(KeyManager::of(m_session).clear());
        runTask(KeyManager::of(m_session).setSecurityKey(securityKey));
        QCOMPARE(runTask(PodFiles::readPod(m_session, "notes/own.ttl")), QString("<#a> <#b> \"own key\"."));
        QCOMPARE(runTask(PodFiles::readPod(m_session, "albums/trip.ttl")), QString("<#a> <#b> \"folder key\"."));
        QCOMPARE(runTask(PodFiles::readPod(m_session, "plain.ttl")), QString("<#a> <#b> \"plain\"."));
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
        runTask(KeyManager::of(m_session).initPodKeys(securityKey));
        runTask(PodFiles::writePod(m_session, "exists.ttl", "<#a> <#b> \"c\"."));
        QVERIFY_THROWS_EXCEPTION(PodError, runTask(PodFiles::writePod(m_session, path, "<#a> <#b> \"d\".", {.encrypted = encrypted, .pathType = pathType})));
        QCOMPARE(runTask(PodFiles::readPod(m_session, "exists.ttl")), QString("<#a> <#b> \"c\"."));
    }

    void concurrentKeysAreAllKept()
    {
        runTask(KeyManager::of(m_session).initPodKeys(securityKey));
        runTask(writeBoth(m_session));
        runTask(KeyManager::of(m_session).clear());
        runTask(KeyManager::of(m_session).setSecurityKey(securityKey));
        QCOMPARE(runTask(PodFiles::readPod(m_session, "concurrent/one.ttl")), QString("<#a> <#b> \"one\"."));
        QCOMPARE(runTask(PodFiles::readPod(m_session, "concurrent/two.ttl")), QString("<#a> <#b> \"two\"."));
    }

    void versionOnePodIsMigrated_data()
    {
        QTest::addColumn<int>("installations");
        QTest::addColumn<bool>("firstOneLate");
        QTest::newRow("one installation") << 1 << false;
        QTest::newRow("two installations at once") << 2 << false;
        // The first to start records its change only after the other has finished its own.
        QTest::newRow("two installations, one overtaken") << 2 << true;
    }

    // Two installations that open a version 1 pod at the same moment both migrate it; the
    // conditional writes let one of them do it, and the other waits and uses its result.
    void versionOnePodIsMigrated()
    {
        QFETCH(int, installations);
        QFETCH(bool, firstOneLate);
        // What a later version may have added: an entry without a key yet, a statement of its own.
        const QString indUrl = getFileUrl(getIndKeyPath(), m_account.webId);
        const QString encUrl = getFileUrl(getEncKeyPath(), m_account.webId);
        TripleMap others;
        others.add(getFileUrl("quelvio/data/pending.ttl", m_account.webId), KeyFiles::termsNamespace() + "path",
                   TripleValue::literal("quelvio/data/pending.ttl"));
        others.add(indUrl, "http://example.org/terms#note", TripleValue::literal("from a later version"));
        const VersionOnePod::Contents old = VersionOnePod::create(m_session, securityKey, others);
        const KeyFiles::EncryptionKeyFile v1 =
            KeyFiles::readEncryptionKeyFile(QString::fromUtf8(runTask(PodResources::getResource(m_session, encUrl))), encUrl);

        std::optional<QuelvioTest::FaultProxy> proxy;
        if (firstOneLate) {
            proxy.emplace();
            proxy->addRule("PUT", QUrl(getFileUrl(KeyChangeJournal::path(), m_account.webId)),
                           QuelvioTest::Fault::delay(std::chrono::seconds(5)).nth(1));
        }
        std::vector<PodSessionPtr> sessions{m_session};
        std::vector<QCoro::Task<>> opening;
        for (int i = 1; i < installations; ++i)
            sessions.push_back(AuthDataManager::openSession(m_session->engine()));
        for (const PodSessionPtr &session : sessions)
            opening.push_back(KeyManager::of(session).setSecurityKey(securityKey));
        for (QCoro::Task<> &task : opening)
            runTask(std::move(task), std::chrono::seconds(60));
        const KeyFiles::EncryptionKeyFile migrated =
            KeyFiles::readEncryptionKeyFile(QString::fromUtf8(runTask(PodResources::getResource(m_session, encUrl))), encUrl);
        QCOMPARE(migrated.version, 2);
        QCOMPARE(QByteArray::fromBase64(migrated.saltText.toLatin1()).size(), 16);
        QVERIFY(migrated.ivText != v1.ivText);

        runTask(KeyManager::of(m_session).clear());
        runTask(KeyManager::of(m_session).setSecurityKey(securityKey));
        QCOMPARE(runTask(KeyManager::of(m_session).getIndividualKey(getFileUrl(old.filePath, m_account.webId))), std::optional<QByteArray>(old.fileKey));
        QCOMPARE(runTask(KeyManager::of(m_session).getPrivateKey()), old.privateKey.toUtf8());
        // The migration rewrote every key and kept what it has no field for.
        const QByteArray rewritten = runTask(PodResources::getResource(m_session, indUrl));
        QVERIFY(rewritten.contains("from a later version"));
        QVERIFY(rewritten.contains("quelvio/data/pending.ttl"));
    }

    void changedKeyKeepsFilesReadable()
    {
        runTask(KeyManager::of(m_session).initPodKeys(securityKey));
        runTask(PodFiles::writePod(m_session, "kept.ttl", "<#a> <#b> \"kept\"."));
        runTask(KeyManager::of(m_session).changeSecurityKey(securityKey, "a new key"));
        runTask(KeyManager::of(m_session).clear());
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException, runTask(KeyManager::of(m_session).setSecurityKey(securityKey)));
        runTask(KeyManager::of(m_session).setSecurityKey("a new key"));
        QCOMPARE(runTask(PodFiles::readPod(m_session, "kept.ttl")), QString("<#a> <#b> \"kept\"."));
    }

    // Many new files' keys go in one write of the key file; a key filed before stays in effect;
    // a write whose answer was lost is not taken for a failure or a conflict with itself.
    void aBatchOfKeysIsFiledInOneWrite_data()
    {
        QTest::addColumn<QuelvioTest::Fault>("fault");
        QTest::addColumn<int>("sent");
        QTest::newRow("as it is") << QuelvioTest::Fault() << 1;
        // Sent again by the client and refused as out of date: the file then holds the batch's
        // own write, whole, so it is not written a third time.
        QTest::newRow("answer lost") << QuelvioTest::Fault::applyThenDrop().nth(1) << 2;
    }

    void aBatchOfKeysIsFiledInOneWrite()
    {
        QFETCH(QuelvioTest::Fault, fault);
        QFETCH(int, sent);
        KeyManager &keys = KeyManager::of(m_session);
        runTask(keys.initPodKeys(securityKey));
        const QByteArray earlier = Crypto::randomBytes(Crypto::aesKeyBytes);
        runTask(keys.addIndividualKey(earlier, "batch/taken.ttl"));
        QList<KeyManager::NewKey> batch;
        for (const char *path : {"batch/one.ttl", "batch/two.ttl", "batch/taken.ttl", "batch/three.ttl"})
            batch.append({path, Crypto::randomBytes(Crypto::aesKeyBytes)});

        QuelvioTest::FaultProxy proxy;
        const int writes = proxy.addRule("PUT", QUrl(getFileUrl(getIndKeyPath(), m_account.webId)), fault);
        const QList<QByteArray> inEffect = runTask(keys.addIndividualKeys(batch));
        QCOMPARE(inEffect, (QList<QByteArray>{batch[0].key, batch[1].key, earlier, batch[3].key}));
        QCOMPARE(proxy.seen(writes).size(), sent);
        runTask(keys.removeIndividualKeys({"batch/one.ttl", "batch/three.ttl", "batch/never.ttl"}));
        QCOMPARE(proxy.seen(writes).size(), sent + 1);
        proxy.clear();

        runTask(keys.clear());
        runTask(keys.setSecurityKey(securityKey));
        auto keyOf = [this](const char *path) { return runTask(KeyManager::of(m_session).getIndividualKey(getFileUrl(path, m_account.webId))); };
        QCOMPARE(keyOf("batch/two.ttl"), std::optional<QByteArray>(batch[1].key));
        QCOMPARE(keyOf("batch/taken.ttl"), std::optional<QByteArray>(earlier));
        QVERIFY(!keyOf("batch/one.ttl"));
        QVERIFY(!keyOf("batch/three.ttl"));
    }

private:
    QuelvioTest::PodAccount m_account;
    PodSessionPtr m_session;
};

QTEST_GUILESS_MAIN(TestKeyManager)
#include "tst_keymanager.moc"
