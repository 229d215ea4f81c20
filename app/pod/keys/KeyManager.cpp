/*
 * Unlocks a pod's keys with the user's security key and keeps them in memory while the session is
 * open. getMasterKey leads to verify, which settles interrupted writes, loads the encryption key
 * file and derives the master key; that key opens the private key and the individual keys of
 * resources. Changes to the individual keys pass through changeIndividualKeys, which holds a lock,
 * reads the file afresh, writes on condition that it is unchanged and tries again on a conflict.
 * Coroutines hold the session pointer while they wait and call ensureOpen before they go on using
 * shared members, because a sign-out wipes the secrets at once.
 */
#include "pod/keys/KeyManager.h"

#include "core/CoroutineCopy.h"
#include "core/Log.h"
#include "pod/crypto/Crypto.h"
#include "pod/keys/KeyDerivation.h"
#include "pod/keys/KeyFileRequests.h"
#include "pod/keys/SecurityKeyText.h"
#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/crypto/RsaKey.h"
#include "pod/transport/SecureStorage.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

// Counts the rounds of changeIndividualKeys with the first one included: after five conflicts in a
// row it gives up.
constexpr int maxConflictRetries = 5;

QCoro::Task<RsaKey> generateRsaKey()
{
    // Runs on a pool thread, since finding the primes can take long enough to block the event
    // loop.
    QFuture<RsaKey> generating = QtConcurrent::run(RsaKey::generate);
    co_return co_await generating;
}

SecurityKeyVerificationException verificationFailure()
{
    return SecurityKeyVerificationException(QStringLiteral("Unable to verify the security key!"));
}

} // namespace

KeyManager::KeyManager(PodSession &session) : m_session(session)
{
    // Secrets go as soon as the user signs out, not when the last request lets go of the session.
    m_endConnection = QObject::connect(&session, &PodSession::ended, [this] { forgetInMemory(); });
}

KeyManager::~KeyManager()
{
    // The connected lambda captures this, so it must not be called once the object is gone.
    QObject::disconnect(m_endConnection);
    // The caches the hooks reach go with the session too, possibly before this.
    wipeSecrets();
}

PodSessionPtr KeyManager::session() const
{
    // Coroutines keep this pointer in their frame so that the session lives through their waits.
    // The session must already be owned by a shared pointer, or shared_from_this throws.
    return m_session.shared_from_this();
}

QString KeyManager::webId() const
{
    // The URLs of the key files are built from this id, so without a login the work on them ends
    // here with an exception.
    const QString id = m_session.isOpen() ? m_session.webId() : QString();
    if (id.isEmpty())
        throw NotLoggedInException(QStringLiteral(
            "Cannot load encryption keys: User is not logged in. Please login first to access encrypted resources."));
    return id;
}

QString KeyManager::encKeyUrl() const { return getFileUrl(getEncKeyPath(), webId()); }
QString KeyManager::indKeyUrl() const { return getFileUrl(getIndKeyPath(), webId()); }

// Serves the parsed file from memory after the first read. Code that must see what the pod holds
// now, such as changeSecurityKey, resets m_encKeyFile first.
QCoro::Task<KeyFiles::EncryptionKeyFile> KeyManager::loadEncryptionKeyFile()
{
    const PodSessionPtr session = this->session();
    if (m_encKeyFile)
        co_return copyOf(*m_encKeyFile);
    const QString url = encKeyUrl();
    QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
    const QByteArray turtle = co_await reading;
    session->ensureOpen();
    // A damaged file throws before the assignment, so it is not cached and the next call reads the
    // pod again.
    m_encKeyFile = KeyFiles::readEncryptionKeyFile(QString::fromUtf8(turtle), url);
    co_return copyOf(*m_encKeyFile);
}

// Proves a security key against the pod and returns the master key it opens. A key that does not
// fit ends in SecurityKeyVerificationException, which callers tell apart from other failures: only
// that one makes them drop the key. Pods of version 1 are moved to version 2 on the way. On the
// ordinary path m_securityKey is left for the caller to set.
QCoro::Task<QByteArray> KeyManager::verify(QString securityKey)
{
    const PodSessionPtr session = this->session();
    // Writes cut off on the way go first: the key files read below must be whole.
    QCoro::Task<> repairing = GuardedRewrite::settleAll(session);
    co_await repairing;
    session->ensureOpen();
    QCoro::Task<> settling = settleKeyChange(securityKey);
    co_await settling;
    session->ensureOpen();
    QCoro::Task<KeyFiles::EncryptionKeyFile> loading = loadEncryptionKeyFile();
    const KeyFiles::EncryptionKeyFile file = co_await loading;
    session->ensureOpen();
    if (file.version > 2)
        throw PodError(QStringLiteral("The keys of this pod are of version %1, which this version of Quelvio cannot read.").arg(file.version));
    // The reader accepts a file without a salt because version 1 has none; for version 2 the
    // derivation cannot do without it, so it is checked before deriving.
    if (file.version >= 2 && file.saltText.isEmpty())
        throw PodError(QStringLiteral("Missing key-derivation salt for a version %1 POD!").arg(file.version));
    QCoro::Task<std::optional<QByteArray>> deriving = masterKeyFor(securityKey, file);
    const std::optional<QByteArray> master = co_await deriving;
    session->ensureOpen();
    if (!master) {
        // A key that does not fit the key file is refused only when openThroughJournal finds no
        // master key for it either.
        QCoro::Task<std::optional<QByteArray>> opening = openThroughJournal(securityKey);
        if (const std::optional<QByteArray> former = co_await opening)
            co_return copyOf(*former);
        throw verificationFailure();
    }
    if (file.version == 1) {
        QUELVIO_LOG << "KeyManager => migrating POD keys to version 2";
        // A catch handler may not contain co_await, so the flag carries the outcome out of it and
        // the waiting is done below.
        bool migratedElsewhere = false;
        try {
            QCoro::Task<> migrating = rekey(securityKey, *master, false);
            co_await migrating;
        } catch (const KeyFilesChangedError &) {
            // Another installation migrated first: its result is what this one uses.
            migratedElsewhere = true;
        }
        session->ensureOpen();
        // The member is returned, not *master, which belongs to the version 1 file that rekey has
        // just replaced.
        if (!migratedElsewhere)
            co_return copyOf(m_masterKey);
        // With the version 1 file still cached, the second pass would start the same migration
        // again instead of reading what the other installation wrote.
        m_encKeyFile.reset();
        QCoro::Task<QByteArray> again = verify(securityKey);
        co_return co_await again;
    }
    // Set only once the key has been proven: elsewhere a master key that is not empty counts as an
    // unlocked pod.
    m_salt = Crypto::fromBase64Strict(file.saltText.toLatin1());
    m_masterKey = *master;
    co_return copyOf(*master);
}

// Tells whether the pod can be unlocked without asking the user, and unlocks it if so. It takes
// the key from memory, then from the secure storage if that may be used, and verifies it. An
// unreadable storage or a failed request gives false with a warning, where getMasterKey would let
// the error through.
QCoro::Task<bool> KeyManager::hasSecurityKey()
{
    const PodSessionPtr session = this->session();
    if (!m_session.isOpen())
        co_return false;
    // Both are needed: a security key without its master key still has to go through verify.
    if (m_securityKey && !m_masterKey.isEmpty())
        co_return true;
    std::optional<QString> key = m_securityKey;
    if (!key && m_storedKeyUse != StoredKeyUse::none) {
        try {
            QCoro::Task<std::optional<QString>> reading = SecureStorage::read(QString::fromLatin1(storedKeyName));
            key = co_await reading;
            session->ensureOpen();
        } catch (const QuelvioError &failure) {
            QUELVIO_WARN << "Could not read the stored security key: " << failure.text();
        }
    }
    if (!key)
        co_return false;
    bool rejected = false;
    try {
        QCoro::Task<QByteArray> verifying = verify(*key);
        co_await verifying;
        session->ensureOpen();
        m_securityKey = key;
        co_return true;
    } catch (const SecurityKeyVerificationException &) {
        rejected = true;
    } catch (const QuelvioError &failure) {
        // An unreachable pod says nothing about the key: keep it for the next try.
        QUELVIO_WARN << "Could not check the security key: " << failure.text();
    }
    // Only a key that the pod's own files refute is dropped.
    if (rejected) {
        QCoro::Task<> forgetting = forgetSecurityKey();
        co_await forgetting;
        session->ensureOpen();
    }
    co_return false;
}

QCoro::Task<> KeyManager::setSecurityKey(QString securityKey)
{
    const PodSessionPtr session = this->session();
    // The flag is false for a key that should already be in use, and true where initPodKeys and
    // changeSecurityKey take a new one.
    SecurityKeyText::require(securityKey, false);
    // The key given is checked even when another one is unlocked: a wrong key is never accepted.
    if (m_securityKey == securityKey && !m_masterKey.isEmpty()) {
        QUELVIO_LOG << "Security key already set, do nothing.";
        co_return;
    }
    QCoro::Task<QByteArray> verifying = verify(securityKey);
    co_await verifying;
    session->ensureOpen();
    // verify has thrown by now if the key is wrong, so neither the memory nor the storage takes in
    // an unproven key. Should the storage fail afterwards, the pod stays unlocked and the caller
    // gets the error.
    m_securityKey = securityKey;
    if (m_storedKeyUse == StoredKeyUse::readAndWrite) {
        QCoro::Task<> storing = SecureStorage::write(QString::fromLatin1(storedKeyName), securityKey);
        co_await storing;
        session->ensureOpen();
    }
}

// Returns the master key, unlocking the pod with the remembered or stored security key when
// needed. Unlike hasSecurityKey it throws when there is no key or the pod cannot be read, so
// callers need not test the result.
QCoro::Task<QByteArray> KeyManager::getMasterKey()
{
    const PodSessionPtr session = this->session();
    if (!m_masterKey.isEmpty())
        co_return copyOf(m_masterKey);
    std::optional<QString> key = m_securityKey;
    if (!key && m_storedKeyUse != StoredKeyUse::none) {
        QCoro::Task<std::optional<QString>> reading = SecureStorage::read(QString::fromLatin1(storedKeyName));
        key = co_await reading;
        session->ensureOpen();
    }
    if (!key)
        throw PodError(QStringLiteral("You must first set the security key!"));
    bool rejected = false;
    try {
        QCoro::Task<QByteArray> verifying = verify(*key);
        const QByteArray master = co_await verifying;
        session->ensureOpen();
        m_securityKey = key;
        co_return master;
    } catch (const SecurityKeyVerificationException &) {
        rejected = true;
    }
    if (rejected) {
        // Without this, the next call would pick up the same refused key again.
        QCoro::Task<> forgetting = forgetSecurityKey();
        co_await forgetting;
        session->ensureOpen();
        throw verificationFailure();
    }
    co_return QByteArray();
}

// Needs no unlocking: the verification key stands readable in the encryption key file.
QCoro::Task<QString> KeyManager::getVerificationKey()
{
    const PodSessionPtr session = this->session();
    QCoro::Task<KeyFiles::EncryptionKeyFile> loading = loadEncryptionKeyFile();
    const KeyFiles::EncryptionKeyFile file = co_await loading;
    session->ensureOpen();
    co_return file.verificationKey;
}

QCoro::Task<QByteArray> KeyManager::getPrivateKey()
{
    const PodSessionPtr session = this->session();
    if (!m_privateKeyPem.isEmpty())
        co_return copyOf(m_privateKeyPem);
    QCoro::Task<KeyFiles::EncryptionKeyFile> loading = loadEncryptionKeyFile();
    const KeyFiles::EncryptionKeyFile file = co_await loading;
    session->ensureOpen();
    QCoro::Task<QByteArray> unlocking = getMasterKey();
    const QByteArray master = co_await unlocking;
    session->ensureOpen();
    // The private key is sealed with AES-CBC under the master key, with its iv in the same file;
    // the individual keys use CTR mode instead. The opened PEM stays cached until wipeSecrets.
    m_privateKeyPem = Crypto::aesCbcDecrypt(master, Crypto::fromBase64Strict(file.ivText.toLatin1()),
                                            Crypto::fromBase64Strict(file.encryptedPrivateKey.toLatin1()));
    co_return copyOf(m_privateKeyPem);
}

QByteArray KeyManager::decryptIndividualKey(const KeyFiles::IndividualKeyEntry &entry, const QByteArray &masterKey) const
{
    // There are two layers of base64: the stored text decodes to the ciphertext, and what that
    // decrypts to is again the base64 text of the key. A key of 32 bytes, for example, is sealed
    // as 44 characters.
    const QByteArray base64Key = Crypto::aesCtrDecrypt(masterKey, Crypto::fromBase64Strict(entry.ivText.toLatin1()),
                                                       Crypto::fromBase64Strict(entry.encryptedKey.toLatin1()));
    const QByteArray key = Crypto::fromBase64Strict(base64Key);
    // CTR mode does not notice a wrong master key or altered bytes and simply yields other bytes,
    // so the decoding and this length are what reveal them.
    if (key.size() != Crypto::aesKeyBytes)
        throw PodError(QStringLiteral("The individual key of %1 is damaged.").arg(entry.path));
    return key;
}

KeyFiles::IndividualKeyEntry KeyManager::encryptIndividualKey(const QString &path, const QByteArray &key,
                                                              const QByteArray &masterKey) const
{
    // Drawn afresh for each entry: under one master key, a repeated iv in CTR mode would give two
    // entries the same key stream.
    const QByteArray iv = Crypto::randomBytes(Crypto::ivBytes);
    // The entry carries the opened key as well, which saves decrypting it later. The file never
    // gets it, because KeyFiles writes only the path, the iv and the sealed key.
    return {path, QString::fromLatin1(Crypto::aesCtrEncrypt(masterKey, iv, key.toBase64()).toBase64()),
            QString::fromLatin1(iv.toBase64()), key};
}

// Reads the table together with what a later rewrite needs: the statements of others, the ETag for
// the condition, and the stored bytes to restore if the write is cut off.
QCoro::Task<KeyManager::IndividualKeyFile> KeyManager::readIndividualKeyFile()
{
    const PodSessionPtr session = this->session();
    const QString url = indKeyUrl();
    const QString owner = webId();
    auto urlOfPath = [&owner](const QString &path) {
        // A path such as "notes/" names a container and "notes/a.ttl" a file; the slash at the end
        // decides which kind of URL the entry is filed under.
        return path.endsWith(u'/') ? getDirUrl(path, owner) : getFileUrl(path, owner);
    };
    // Another installation's upload of it may have been cut off: that is put right first.
    QCoro::Task<IndividualKeyFile> reading = GuardedRewrite::readSettling<IndividualKeyFile>(session, url, [&]() -> QCoro::Task<IndividualKeyFile> {
        QCoro::Task<std::optional<StoredKeyFile>> fetching = fetchKeyFile(url);
        const std::optional<StoredKeyFile> stored = co_await fetching;
        // With no stored file the ETag stays empty, and writeIndividualKeyFile takes that as the
        // sign to create one.
        if (!stored)
            co_return IndividualKeyFile{};
        IndividualKeyFile file;
        file.table = KeyFiles::readIndividualKeyFile(stored->text, url, urlOfPath, &file.others);
        file.etag = stored->etag;
        file.stored = stored->text.toUtf8();
        co_return file;
    });
    // Awaited here rather than handed on, because the lambdas refer to url and owner in this
    // frame.
    co_return co_await reading;
}

QCoro::Task<> KeyManager::loadIndividualKeys()
{
    const PodSessionPtr session = this->session();
    if (m_individualKeys)
        co_return;
    QCoro::Task<IndividualKeyFile> reading = readIndividualKeyFile();
    IndividualKeyFile file = co_await reading;
    session->ensureOpen();
    // Another coroutine may have filled the table during the wait. Its table may hold opened keys
    // or newer changes, so it stays.
    if (!m_individualKeys)
        m_individualKeys = std::move(file.table);
}

// Reads the file even when a table is cached; keys opened earlier survive through
// adoptIndividualKeys.
QCoro::Task<> KeyManager::reloadIndividualKeys()
{
    const PodSessionPtr session = this->session();
    QCoro::Task<IndividualKeyFile> reading = readIndividualKeyFile();
    IndividualKeyFile file = co_await reading;
    session->ensureOpen();
    adoptIndividualKeys(std::move(file.table));
}

QCoro::Task<QStringList> KeyManager::filedKeyPaths()
{
    const PodSessionPtr session = this->session();
    // Read afresh so that keys filed by another installation are in the list.
    QCoro::Task<> reloading = reloadIndividualKeys();
    co_await reloading;
    QStringList paths;
    for (const auto &[url, entry] : *m_individualKeys)
        paths.append(entry.path);
    co_return paths;
}

// Replaces the cached table but carries over the keys already opened, so that a reload does not
// cost a decryption for each of them.
void KeyManager::adoptIndividualKeys(KeyFiles::IndividualKeyTable table)
{
    if (m_individualKeys) {
        for (const auto &[url, entry] : *m_individualKeys) {
            KeyFiles::IndividualKeyEntry *fresh = table.find(url);
            // The same ciphertext means the same key. If the sealed text differs, the entry was
            // sealed anew and perhaps holds another key, so it stays closed until it is asked for.
            if (fresh && !fresh->key && entry.key && fresh->encryptedKey == entry.encryptedKey)
                fresh->key = entry.key;
        }
    }
    m_individualKeys = std::move(table);
}

// Gives the key filed for a resource, opened on first use and then cached; none when the table has
// no entry for the URL.
QCoro::Task<std::optional<QByteArray>> KeyManager::getIndividualKey(QString url)
{
    const PodSessionPtr session = this->session();
    QCoro::Task<> loading = loadIndividualKeys();
    co_await loading;
    session->ensureOpen();
    const KeyFiles::IndividualKeyEntry *entry = m_individualKeys->find(url);
    if (!entry)
        co_return std::nullopt;
    if (entry->key)
        co_return copyOf(entry->key);
    // Copied because unlocking may suspend, and a reload in that time replaces the table that
    // entry points into.
    const KeyFiles::IndividualKeyEntry copy = *entry;
    QCoro::Task<QByteArray> unlocking = getMasterKey();
    const QByteArray master = co_await unlocking;
    session->ensureOpen();
    const QByteArray key = decryptIndividualKey(copy, master);
    // Looked up again for the same reason: the table may have been dropped or may no longer hold
    // the URL.
    if (m_individualKeys) {
        if (KeyFiles::IndividualKeyEntry *cached = m_individualKeys->find(url))
            cached->key = key;
    }
    co_return key;
}

// Writes the table against the version it was read from and sets conflict when the pod holds
// another one by now. Both arguments are references, so the caller keeps them alive until the task
// is done.
QCoro::Task<> KeyManager::writeIndividualKeyFile(const IndividualKeyFile &file, bool &conflict)
{
    const PodSessionPtr session = this->session();
    std::optional<GuardedRewrite::Stored> former;
    // Without an ETag there was no file, and former stays empty: the write then only succeeds if
    // there still is none.
    if (!file.etag.isEmpty())
        former = GuardedRewrite::Stored{file.stored, file.etag};
    QCoro::Task<bool> writing =
        KeyFileRequests::replaceKeyFile(session, indKeyUrl(), KeyFiles::writeIndividualKeyFile(file.table, indKeyUrl(), file.others), former);
    conflict = !co_await writing;
    session->ensureOpen();
}

// Applies a change to the individual key file as one read, change and write. The callback can run
// several times, each time on a freshly read table, so it must start over on each call and keep
// nothing from a round that failed.
QCoro::Task<> KeyManager::changeIndividualKeys(std::function<void(KeyFiles::IndividualKeyTable &)> change)
{
    const PodSessionPtr session = this->session();
    QCoro::Task<AsyncLock::Guard> locking = m_keyFileLock.lock();
    // Held until the coroutine ends, across all rounds, so that changes made here follow one
    // another. Writers on other devices are caught by the conditional write instead.
    AsyncLock::Guard guard = co_await locking;
    session->ensureOpen();
    for (int attempt = 0; attempt < maxConflictRetries; ++attempt) {
        QCoro::Task<IndividualKeyFile> reading = readIndividualKeyFile();
        IndividualKeyFile file = co_await reading;
        session->ensureOpen();
        // An entry sealed under a master key the pod no longer uses could never be opened again.
        QCoro::Task<std::optional<StoredKeyFile>> checking = fetchKeyFile(encKeyUrl());
        // Read from the pod, not from m_encKeyFile, which is the side it is compared with. It
        // comes after the table was read: if the table is rewritten later than that, the write
        // ends in a conflict and the next round checks again.
        const std::optional<StoredKeyFile> keys = co_await checking;
        session->ensureOpen();
        if (m_encKeyFile && keys && KeyFiles::readEncryptionKeyFile(keys->text, encKeyUrl()).verificationKey != m_encKeyFile->verificationKey) {
            // The cached keys and files belong to the former security key. Dropping them all makes
            // the next unlock start from what the pod holds now.
            forgetInMemory();
            m_encKeyFile.reset();
            m_individualKeys.reset();
            throw PodError(QStringLiteral("The security key of this pod was changed on another device; unlock the pod with the new key."));
        }
        change(file.table);
        bool conflict = false;
        QCoro::Task<> writing = writeIndividualKeyFile(file, conflict);
        co_await writing;
        session->ensureOpen();
        if (!conflict) {
            // Adopted only after the write succeeded, so the cache does not show a change the pod
            // refused.
            adoptIndividualKeys(std::move(file.table));
            co_return;
        }
        QUELVIO_LOG << "The individual key file changed meanwhile; reading it again";
    }
    throw PodError(QStringLiteral("The individual key file keeps changing; try again in a while."));
}

// Returns the key in effect for the path, which is the one filed earlier if there was one and not
// the key passed in. Callers must encrypt with the returned key.
QCoro::Task<QByteArray> KeyManager::addIndividualKey(QByteArray key, QString path, bool isFile)
{
    QCoro::Task<QList<QByteArray>> adding = addIndividualKeys({{std::move(path), std::move(key), isFile}});
    const QList<QByteArray> inEffect = co_await adding;
    co_return inEffect.first();
}

// Files several keys in a single write and returns the keys in effect, in the order of the
// request. If A is new and B was already filed, the result is the given key for A and the filed
// key for B.
QCoro::Task<QList<QByteArray>> KeyManager::addIndividualKeys(QList<NewKey> keys)
{
    const PodSessionPtr session = this->session();
    if (keys.isEmpty())
        co_return QList<QByteArray>();
    QCoro::Task<QByteArray> unlocking = getMasterKey();
    // Awaited for its effect on m_masterKey: the callback below cannot wait, so the pod has to be
    // unlocked beforehand.
    co_await unlocking;
    session->ensureOpen();
    const QString owner = webId();
    // Another installation may have filed a key since this one looked: replacing it would leave
    // whatever that one encrypted with it unreadable.
    QList<std::optional<KeyFiles::IndividualKeyEntry>> filedBefore;
    QByteArray sealedWith;
    QCoro::Task<> changing = changeIndividualKeys([this, &keys, &owner, &filedBefore, &sealedWith](KeyFiles::IndividualKeyTable &table) {
        // Sealed under the lock, with the master key the pod holds now: a key change that ran
        // since the unlock above has replaced the one in effect then.
        if (m_masterKey.isEmpty())
            throw PodError(QStringLiteral("You must first set the security key!"));
        sealedWith = m_masterKey;
        // A retry after a conflict starts from a fresh read.
        filedBefore.clear();
        for (const NewKey &key : keys) {
            const QString url = key.isFile ? getFileUrl(key.path, owner) : getDirUrl(key.path, owner);
            // This also covers a URL that occurs twice in the request: the second finds the entry
            // just made for the first and gets its key.
            if (const KeyFiles::IndividualKeyEntry *existing = table.find(url))
                filedBefore.append(*existing);
            else {
                filedBefore.append(std::nullopt);
                table[url] = encryptIndividualKey(key.path, key.key, sealedWith);
            }
        }
    });
    co_await changing;
    session->ensureOpen();
    QList<QByteArray> inEffect;
    // filedBefore has one slot for each requested key, so the indexes match. sealedWith is used
    // because m_masterKey may have been wiped or replaced while the write was under way.
    for (qsizetype i = 0; i < keys.size(); ++i)
        inEffect.append(filedBefore[i] ? decryptIndividualKey(*filedBefore[i], sealedWith) : keys[i].key);
    co_return inEffect;
}

QCoro::Task<> KeyManager::removeIndividualKey(QString path)
{
    QCoro::Task<> removing = removeIndividualKeys({std::move(path)});
    co_await removing;
}

QCoro::Task<> KeyManager::removeIndividualKeys(QStringList paths)
{
    const PodSessionPtr session = this->session();
    if (paths.isEmpty())
        co_return;
    const QString owner = webId();
    QStringList removed;
    QCoro::Task<> changing = changeIndividualKeys([&paths, &owner, &removed](KeyFiles::IndividualKeyTable &table) {
        // A retry runs this again on a fresh table, and paths from the failed round must not count
        // as removed.
        removed.clear();
        for (const QString &path : paths) {
            if (table.remove(getFileUrl(path, owner)))
                removed.append(path);
        }
    });
    co_await changing;
    session->ensureOpen();
    for (const QString &path : paths) {
        // A path without an entry is no error, only a line in the log.
        if (removed.contains(path))
            QUELVIO_LOG << "Deleted individual key for " << path;
        else
            QUELVIO_LOG << "No individual key exists for " << path;
    }
}

// Creates the keys of a new pod: the encryption key file, an empty table of individual keys and
// the public key, in that order. The first write succeeds only if no key file exists, so it
// decides whether this is a new set-up or the completion of an earlier one.
QCoro::Task<> KeyManager::initPodKeys(QString securityKey)
{
    const PodSessionPtr session = this->session();
    SecurityKeyText::require(securityKey, true);
    // Drops the caches of any former keys, so that nothing from them mixes with the new ones.
    QCoro::Task<> clearing = clear();
    co_await clearing;
    session->ensureOpen();
    try {
        const QByteArray salt = Crypto::randomBytes(Crypto::saltBytes);
        QCoro::Task<KeyDerivation::DerivedKeys> deriving = KeyFileRequests::deriveVersion2(securityKey, salt);
        const KeyDerivation::DerivedKeys derived = co_await deriving;
        session->ensureOpen();
        QCoro::Task<RsaKey> generating = generateRsaKey();
        const RsaKey rsa = co_await generating;
        session->ensureOpen();
        const QByteArray privatePem = rsa.privatePem();
        const QByteArray iv = Crypto::randomBytes(Crypto::ivBytes);
        // The master key itself is not stored: the file holds the verification key, the salt to
        // derive both again, and the private key sealed under the master key.
        const KeyFiles::EncryptionKeyFile file{QString::fromLatin1(derived.verificationKey),
                                               QString::fromLatin1(iv.toBase64()),
                                               QString::fromLatin1(Crypto::aesCbcEncrypt(derived.masterKey, iv, privatePem).toBase64()),
                                               QString::fromLatin1(salt.toBase64()), 2};
        // Never over an existing key file: that would strand every file encrypted under it.
        QCoro::Task<bool> writingKeys = KeyFileRequests::replaceKeyFile(session, encKeyUrl(), KeyFiles::writeEncryptionKeyFile(file, encKeyUrl()), std::nullopt);
        // completeSetUp goes through setSecurityKey, which fills the memory and the secure
        // storage, so the steps further down are not needed on this path.
        if (!co_await writingKeys) {
            QCoro::Task<> completing = completeSetUp(securityKey);
            co_await completing;
            co_return;
        }
        QCoro::Task<bool> writingTable = KeyFileRequests::replaceKeyFile(session, indKeyUrl(), KeyFiles::writeIndividualKeyFile({}, indKeyUrl()), std::nullopt);
        co_await writingTable;
        session->ensureOpen();
        const QString pubKeyUrl = getFileUrl(getPubKeyPath(), webId());
        // Sent without a condition: the key pair is new, so a public key from earlier must give
        // way to the one that matches.
        QCoro::Task<bool> publishing = KeyFileRequests::putKeyFile(session, pubKeyUrl, KeyFiles::writePublicKeyFile(RsaKey::trimPublicPem(rsa.publicPem()), pubKeyUrl), {});
        co_await publishing;
        session->ensureOpen();

        // The members are filled only after the writes have gone through, so a failure on the way
        // does not leave half of a key set in use.
        m_encKeyFile = file;
        m_privateKeyPem = privatePem;
        m_masterKey = derived.masterKey;
        m_salt = salt;
        m_securityKey = securityKey;
        m_individualKeys = KeyFiles::IndividualKeyTable{};
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Could not set up the pod's keys: " << failure.text();
        // What was already written stays on the pod. Another try with the same security key then
        // meets the key file and finishes through completeSetUp.
        forgetInMemory();
        throw;
    }
    // Outside the try block on purpose: by now the pod's keys are in place, and a failing storage
    // must not wipe them from memory.
    if (m_storedKeyUse == StoredKeyUse::readAndWrite) {
        QCoro::Task<> storing = SecureStorage::write(QString::fromLatin1(storedKeyName), securityKey);
        co_await storing;
        session->ensureOpen();
    }
}

QCoro::Task<> KeyManager::completeSetUp(QString securityKey)
{
    // A set-up cut short earlier left the key file: with the key that opens it, the rest is made
    // now; with any other key nothing is touched.
    const PodSessionPtr session = this->session();
    // Makes setSecurityKey check against the file on the pod.
    m_encKeyFile.reset();
    try {
        QCoro::Task<> verifying = setSecurityKey(securityKey);
        co_await verifying;
    } catch (const SecurityKeyVerificationException &) {
        throw PodError(QStringLiteral("The pod already has encryption keys; they were left as they are."));
    }
    session->ensureOpen();
    // Taken from the existing key file, so that the public key derived from it below belongs to
    // the same pair.
    QCoro::Task<QByteArray> unlocking = getPrivateKey();
    const QByteArray privatePem = co_await unlocking;
    session->ensureOpen();
    QCoro::Task<bool> writingTable =
        KeyFileRequests::replaceKeyFile(session, indKeyUrl(), KeyFiles::writeIndividualKeyFile({}, indKeyUrl()), std::nullopt);
    // The result is not needed: false means that a table exists already, and it is left as it is.
    co_await writingTable;
    session->ensureOpen();
    const QString pubKeyUrl = getFileUrl(getPubKeyPath(), webId());
    const QByteArray publicPem = RsaKey::fromPrivatePem(privatePem).publicPem();
    // Unlike in initPodKeys, a public key already published is kept, as the condition lets the
    // request only create the file.
    QCoro::Task<bool> publishing = KeyFileRequests::putKeyFile(session, pubKeyUrl, KeyFiles::writePublicKeyFile(RsaKey::trimPublicPem(publicPem), pubKeyUrl),
                                                               {"If-None-Match", "*"});
    co_await publishing;
    session->ensureOpen();
}

// Checks the old key against the pod and then has rekey put the new one in its place. Both texts
// are checked before anything is forgotten, so a malformed key leaves the unlocked state alone.
QCoro::Task<> KeyManager::changeSecurityKey(QString oldKey, QString newKey)
{
    const PodSessionPtr session = this->session();
    SecurityKeyText::require(oldKey, false);
    SecurityKeyText::require(newKey, true);
    // Cached secrets or a cached key file could let an outdated old key pass, so both go first. If
    // verify then refuses the old key, the pod has to be unlocked again.
    forgetInMemory();
    m_encKeyFile.reset();
    QCoro::Task<QByteArray> verifying = verify(oldKey);
    const QByteArray master = co_await verifying;
    session->ensureOpen();
    QCoro::Task<> rekeying = rekey(newKey, master, true);
    co_await rekeying;
    session->ensureOpen();
}

// Locks the pod in memory: the hooks clear caches kept elsewhere, then the secrets here go. The
// secure storage and m_encKeyFile are not touched.
void KeyManager::forgetInMemory()
{
    for (const std::function<void()> &forget : m_forgetHooks)
        forget();
    wipeSecrets();
}

// Calls no hooks, which is why the destructor can use it when their targets may already be gone.
void KeyManager::wipeSecrets()
{
    m_securityKey.reset();
    m_masterKey.clear();
    m_salt.clear();
    m_privateKeyPem.clear();
    if (m_individualKeys) {
        KeyFiles::IndividualKeyTable locked;
        for (const auto &[url, entry] : *m_individualKeys) {
            KeyFiles::IndividualKeyEntry stripped = entry;
            // Only the opened key is removed. The sealed entries stay, so unlocking again does not
            // need to read the table from the pod.
            stripped.key.reset();
            locked[url] = stripped;
        }
        m_individualKeys = std::move(locked);
    }
}

QCoro::Task<> KeyManager::forgetSecurityKey()
{
    // Comes first, so that a failing storage cannot keep the secrets in memory.
    forgetInMemory();
    // With any other use of the storage the stored key is not this class's to delete, and it
    // stays.
    if (m_storedKeyUse != StoredKeyUse::readAndWrite)
        co_return;
    try {
        QCoro::Task<> removing = SecureStorage::remove(QString::fromLatin1(storedKeyName));
        co_await removing;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "KeyStorage => deleteSecurityKey() deletion failed (non-critical): " << failure.className();
    }
}

QCoro::Task<> KeyManager::clear(bool keepStoredSecurityKey)
{
    const PodSessionPtr session = this->session();
    // Keeping the stored key lets getMasterKey unlock the pod again later without asking the user.
    if (keepStoredSecurityKey) {
        forgetInMemory();
    } else {
        QCoro::Task<> forgetting = forgetSecurityKey();
        co_await forgetting;
    }
    // Goes further than forgetting the key: the cached files are dropped too, so the next use
    // reads them from the pod.
    m_encKeyFile.reset();
    m_individualKeys.reset();
}
