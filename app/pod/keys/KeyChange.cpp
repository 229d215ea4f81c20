// Changing the security key (and migrating a version 1 pod) so that a change cut short at any
// point, by a failed, lost or hung request or by the process ending, leaves a pod that the former
// or the new key opens, and the next unlock finishes or undoes it. The sequence, under the
// key-file lock and with conditional writes:
//   1. the journal: the former key file and the former master key sealed under the new one;
//   2. the new encryption key file;
//   3. the individual keys, re-encrypted under the new master key;
//   4. the journal goes.
// Before 2 completes the former key opens the pod; after 3 the new one does; in between the
// former key opens it through the journal (for reading), and the new one finishes the change with
// the former master key the journal holds. Nobody but the changing run itself ever puts the
// former key file back: an unlock elsewhere could not tell a dead change from one still at work.
#include "pod/keys/KeyManager.h"

#include "core/CoroutineCopy.h"
#include "core/Log.h"
#include "core/Pause.h"
#include "pod/crypto/Crypto.h"
#include "pod/crypto/CryptoError.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/KeyChangeJournal.h"
#include "pod/keys/KeyDerivation.h"
#include "pod/keys/KeyFileRequests.h"
#include "pod/resources/PodPaths.h"
#include "pod/transport/SecureStorage.h"
#include "pod/transport/ServerClock.h"

namespace {

constexpr int maxConflictRetries = 5;
constexpr int waitStepMsecs = 1000;


} // namespace

GuardedRewrite::Stored KeyManager::storedVersion(const StoredKeyFile &file)
{
    return {file.text.toUtf8(), file.etag};
}

QCoro::Task<std::optional<KeyManager::StoredKeyFile>> KeyManager::fetchKeyFile(QString url)
{
    const PodSessionPtr session = this->session();
    PodRequest request{"GET", QUrl(url), {{"Accept", "text/turtle"}, {"Cache-Control", "no-cache"}}, {}};
    QCoro::Task<PodResponse> reading = session->send(request);
    const PodResponse response = co_await reading;
    session->ensureOpen();
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status != 200)
        throw PodError(QStringLiteral("Failed to get resource %1 (HTTP %2)").arg(url).arg(response.status));
    if (response.body.trimmed().isEmpty())
        throw PodError(QStringLiteral("The key file %1 is empty.").arg(url));
    const QDateTime changed = ServerClock::parseHttpDate(response.header("Last-Modified"));
    const QDateTime now = ServerClock::parseHttpDate(response.header("Date"));
    const qint64 age = changed.isValid() && now.isValid() ? changed.secsTo(now) : -1;
    co_return StoredKeyFile{QString::fromUtf8(response.body), response.header("ETag"), age};
}

QCoro::Task<bool> KeyManager::deleteKeyFile(QString url)
{
    const PodSessionPtr session = this->session();
    try {
        QCoro::Task<PodResponse> deleting = session->send({"DELETE", QUrl(url), {}, {}});
        const PodResponse response = co_await deleting;
        co_return response.status < 300 || response.status == 404;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Could not delete " << url << ": " << failure.text();
    }
    co_return false;
}

bool KeyManager::tableOpensWith(const KeyFiles::IndividualKeyTable &table, const QByteArray &masterKey) const
{
    // One entry tells: a table is re-encrypted whole, in one write.
    for (const auto &[url, entry] : table) {
        try {
            (void)decryptIndividualKey(entry, masterKey);
            return true;
        } catch (const QuelvioError &) {
            return false;
        }
    }
    return true;
}

QCoro::Task<std::optional<QByteArray>> KeyManager::masterKeyFor(QString securityKey, KeyFiles::EncryptionKeyFile file)
{
    KeyDerivation::DerivedKeys derived;
    if (file.version == 1) {
        derived = KeyDerivation::version1(securityKey);
    } else {
        QCoro::Task<KeyDerivation::DerivedKeys> deriving =
            KeyFileRequests::deriveVersion2(securityKey, Crypto::fromBase64Strict(file.saltText.toLatin1()));
        derived = co_await deriving;
    }
    if (!Crypto::constantTimeEquals(derived.verificationKey, file.verificationKey.toLatin1()))
        co_return std::nullopt;
    co_return derived.masterKey;
}

QCoro::Task<> KeyManager::reencryptTable(QByteArray fromMasterKey, QByteArray toMasterKey)
{
    const PodSessionPtr session = this->session();
    for (int attempt = 0; attempt < maxConflictRetries; ++attempt) {
        QCoro::Task<IndividualKeyFile> reading = readIndividualKeyFile();
        const IndividualKeyFile current = co_await reading;
        session->ensureOpen();
        if (tableOpensWith(current.table, toMasterKey))
            co_return; // done already, by an attempt whose answer was lost
        KeyFiles::IndividualKeyTable reencrypted;
        for (const auto &[url, entry] : current.table)
            reencrypted[url] = encryptIndividualKey(entry.path, decryptIndividualKey(entry, fromMasterKey), toMasterKey);
        bool conflict = false;
        QCoro::Task<> writing = writeIndividualKeyFile({reencrypted, current.etag, current.stored, current.others}, conflict);
        co_await writing;
        session->ensureOpen();
        if (!conflict)
            co_return;
    }
    throw PodError(QStringLiteral("The individual key file keeps changing; try again in a while."));
}

QCoro::Task<> KeyManager::settleKeyChange(QString securityKey)
{
    const PodSessionPtr session = this->session();
    QCoro::Task<AsyncLock::Guard> locking = m_keyFileLock.lock();
    AsyncLock::Guard guard = co_await locking;
    session->ensureOpen();
    const QString journalUrl = getFileUrl(KeyChangeJournal::path(), webId());
    std::optional<StoredKeyFile> stored;
    for (qint64 waited = 0;; waited += waitStepMsecs) {
        QCoro::Task<std::optional<StoredKeyFile>> readingJournal = fetchKeyFile(journalUrl);
        stored = co_await readingJournal;
        session->ensureOpen();
        if (!stored) {
            // Another installation finished meanwhile, perhaps: read its result afresh.
            m_encKeyFile.reset();
            m_individualKeys.reset();
            co_return;
        }
        if (stored->ageSecs < 0 || stored->ageSecs + waited / 1000 >= m_settleAfterSecs)
            break;
        QCoro::Task<> waiting = pause(waitStepMsecs);
        co_await waiting;
        session->ensureOpen();
    }
    const KeyChangeJournal::Journal journal = KeyChangeJournal::read(stored->text, journalUrl);
    const QString encUrl = encKeyUrl();
    QCoro::Task<std::optional<StoredKeyFile>> readingKeys = fetchKeyFile(encUrl);
    const std::optional<StoredKeyFile> current = co_await readingKeys;
    if (!current)
        throw PodError(QStringLiteral("The encryption key file %1 is missing.").arg(encUrl));
    QCoro::Task<IndividualKeyFile> readingTable = readIndividualKeyFile();
    const IndividualKeyFile table = co_await readingTable;
    session->ensureOpen();
    m_encKeyFile.reset();
    m_individualKeys.reset();

    const KeyFiles::EncryptionKeyFile currentFile = KeyFiles::readEncryptionKeyFile(current->text, encUrl);
    QCoro::Task<std::optional<QByteArray>> derivingCurrent = masterKeyFor(securityKey, currentFile);
    const std::optional<QByteArray> currentMaster = co_await derivingCurrent;
    session->ensureOpen();
    if (!currentMaster)
        co_return; // the former key with the new key file in place, or neither key: nothing to write
    if (currentFile.verificationKey == journal.former.verificationKey) {
        // The change never got past its record. The key file is written again as it is, so that
        // a change still on its way is refused instead of going on without its record.
        QCoro::Task<bool> fencing = KeyFileRequests::replaceKeyFile(session, encUrl, current->text.toUtf8(), storedVersion(*current));
        if (!co_await fencing)
            throw KeyFilesChangedError(QStringLiteral("The keys of this pod changed meanwhile; try again."));
        QUELVIO_LOG << "Dropped the record of a change of the security key that never began";
    } else {
        // The new key file is in place: finish with the former master key the journal holds.
        if (!tableOpensWith(table.table, *currentMaster)) {
            const QByteArray formerMaster = Crypto::aesCtrDecrypt(*currentMaster, Crypto::fromBase64Strict(journal.sealIv.toLatin1()),
                                                                  Crypto::fromBase64Strict(journal.sealedMasterKey.toLatin1()));
            QCoro::Task<> finishing = reencryptTable(formerMaster, *currentMaster);
            co_await finishing;
        }
        QUELVIO_LOG << "Finished the change of the security key that an earlier run began";
    }
    QCoro::Task<bool> cleaning = deleteKeyFile(journalUrl);
    if (!co_await cleaning)
        QUELVIO_WARN << "The record of the key change " << journalUrl << " could not be deleted; the next unlock tries again";
}

QCoro::Task<std::optional<QByteArray>> KeyManager::openThroughJournal(QString securityKey)
{
    const PodSessionPtr session = this->session();
    const QString journalUrl = getFileUrl(KeyChangeJournal::path(), webId());
    QCoro::Task<std::optional<StoredKeyFile>> readingJournal = fetchKeyFile(journalUrl);
    const std::optional<StoredKeyFile> stored = co_await readingJournal;
    session->ensureOpen();
    if (!stored)
        co_return std::nullopt;
    const KeyChangeJournal::Journal journal = KeyChangeJournal::read(stored->text, journalUrl);
    QCoro::Task<std::optional<QByteArray>> deriving = masterKeyFor(securityKey, journal.former);
    const std::optional<QByteArray> formerMaster = co_await deriving;
    session->ensureOpen();
    if (!formerMaster)
        co_return std::nullopt;
    QCoro::Task<IndividualKeyFile> readingTable = readIndividualKeyFile();
    const IndividualKeyFile table = co_await readingTable;
    session->ensureOpen();
    if (!tableOpensWith(table.table, *formerMaster))
        co_return std::nullopt;
    // New keys are refused while this holds: they would be sealed under the master key the
    // change is replacing (see changeIndividualKeys).
    QUELVIO_LOG << "The security key of this pod is being changed; the former key opens it for reading until the new key finishes the change";
    m_encKeyFile = journal.former;
    m_masterKey = *formerMaster;
    if (journal.former.version >= 2)
        m_salt = Crypto::fromBase64Strict(journal.former.saltText.toLatin1());
    co_return copyOf(m_masterKey);
}

QCoro::Task<> KeyManager::rekey(QString securityKey, QByteArray currentMasterKey, bool storeKey)
{
    const PodSessionPtr session = this->session();
    QCoro::Task<AsyncLock::Guard> locking = m_keyFileLock.lock();
    AsyncLock::Guard guard = co_await locking;
    session->ensureOpen();

    const QString encUrl = encKeyUrl();
    QCoro::Task<std::optional<StoredKeyFile>> reading = fetchKeyFile(encUrl);
    const std::optional<StoredKeyFile> current = co_await reading;
    session->ensureOpen();
    if (!current)
        throw PodError(QStringLiteral("The encryption key file %1 is missing.").arg(encUrl));
    const KeyFiles::EncryptionKeyFile former = KeyFiles::readEncryptionKeyFile(current->text, encUrl);
    QByteArray privatePem;
    try {
        privatePem = Crypto::aesCbcDecrypt(currentMasterKey, Crypto::fromBase64Strict(former.ivText.toLatin1()),
                                           Crypto::fromBase64Strict(former.encryptedPrivateKey.toLatin1()));
    } catch (const CryptoError &) {
        throw KeyFilesChangedError(QStringLiteral("The keys of this pod changed meanwhile; unlock it again."));
    }
    const QByteArray salt = Crypto::randomBytes(Crypto::saltBytes);
    QCoro::Task<KeyDerivation::DerivedKeys> deriving = KeyFileRequests::deriveVersion2(securityKey, salt);
    const KeyDerivation::DerivedKeys derived = co_await deriving;
    session->ensureOpen();
    const QByteArray iv = Crypto::randomBytes(Crypto::ivBytes);
    const KeyFiles::EncryptionKeyFile renewed{QString::fromLatin1(derived.verificationKey), QString::fromLatin1(iv.toBase64()),
                                              QString::fromLatin1(Crypto::aesCbcEncrypt(derived.masterKey, iv, privatePem).toBase64()),
                                              QString::fromLatin1(salt.toBase64()), 2};

    const QString journalUrl = getFileUrl(KeyChangeJournal::path(), webId());
    const QByteArray sealIv = Crypto::randomBytes(Crypto::ivBytes);
    const KeyChangeJournal::Journal journal{former, QString::fromLatin1(Crypto::aesCtrEncrypt(derived.masterKey, sealIv, currentMasterKey).toBase64()),
                                            QString::fromLatin1(sealIv.toBase64())};
    QCoro::Task<bool> journalling = KeyFileRequests::replaceKeyFile(session, journalUrl, KeyChangeJournal::write(journal, journalUrl), std::nullopt);
    if (!co_await journalling)
        throw KeyFilesChangedError(QStringLiteral("Another change of the security key is under way; try again in a minute."));
    session->ensureOpen();

    bool completed = false;
    bool refused = false;
    try {
        QCoro::Task<> rewriting = rewriteKeys(currentMasterKey, derived.masterKey, renewed, *current);
        co_await rewriting;
        completed = true;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const KeyFilesChangedError &) {
        // Another installation changed the key file, unless this is the retry of a write whose
        // answer was lost: what the pod holds now tells.
        refused = true;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The change of the security key was interrupted: " << failure.text();
    }
    if (!completed) {
        // The outcome of the last request may be unknown: look at what the pod holds now.
        QCoro::Task<bool> recovering = recoverKeyChange(currentMasterKey, derived.masterKey, renewed.verificationKey);
        completed = co_await recovering;
    }
    session->ensureOpen();
    if (!completed) {
        QCoro::Task<bool> cleaning = deleteKeyFile(journalUrl);
        co_await cleaning;
        if (refused)
            throw KeyFilesChangedError(QStringLiteral("The keys of this pod changed meanwhile; unlock it again."));
        throw PodError(QStringLiteral("The security key could not be changed; the pod keeps the former one."));
    }
    QCoro::Task<bool> cleaning = deleteKeyFile(journalUrl);
    if (!co_await cleaning)
        QUELVIO_WARN << "The record of the key change " << journalUrl << " could not be deleted; the next unlock tries again";
    session->ensureOpen();

    m_encKeyFile = renewed;
    m_privateKeyPem = privatePem;
    m_masterKey = derived.masterKey;
    m_salt = salt;
    m_individualKeys.reset();
    if (storeKey && m_storedKeyUse == StoredKeyUse::readAndWrite) {
        QCoro::Task<> storing = SecureStorage::write(QString::fromLatin1(storedKeyName), securityKey);
        co_await storing;
        session->ensureOpen();
    }
    if (storeKey)
        m_securityKey = securityKey;
}

QCoro::Task<> KeyManager::rewriteKeys(QByteArray formerMasterKey, QByteArray newMasterKey, KeyFiles::EncryptionKeyFile renewed,
                                      StoredKeyFile current)
{
    const PodSessionPtr session = this->session();
    const QString encUrl = encKeyUrl();
    QCoro::Task<bool> writingKeys =
        KeyFileRequests::replaceKeyFile(session, encUrl, KeyFiles::writeEncryptionKeyFile(renewed, encUrl), storedVersion(current));
    if (!co_await writingKeys)
        throw KeyFilesChangedError(QStringLiteral("The keys of this pod changed meanwhile; unlock it again."));
    session->ensureOpen();
    QCoro::Task<> reencrypting = reencryptTable(formerMasterKey, newMasterKey);
    co_await reencrypting;
}

QCoro::Task<bool> KeyManager::recoverKeyChange(QByteArray formerMasterKey, QByteArray newMasterKey, QString renewedVerificationKey)
{
    const PodSessionPtr session = this->session();
    try {
        QCoro::Task<std::optional<StoredKeyFile>> reading = fetchKeyFile(encKeyUrl());
        const std::optional<StoredKeyFile> current = co_await reading;
        if (!current)
            co_return false;
        const KeyFiles::EncryptionKeyFile file = KeyFiles::readEncryptionKeyFile(current->text, encKeyUrl());
        if (file.verificationKey != renewedVerificationKey)
            co_return false; // the new key file never arrived: the former one stands
        QCoro::Task<> finishing = reencryptTable(formerMasterKey, newMasterKey);
        co_await finishing;
        co_return true;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The interrupted change of the security key could not be completed now: " << failure.text();
    }
    throw PodError(QStringLiteral("The change of the security key was interrupted. Unlock the pod with the new key to finish it; "
                                  "until then the former key still opens it for reading."));
}
