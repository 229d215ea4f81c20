#pragma once

#include "core/AsyncLock.h"
#include "pod/keys/GuardedRewrite.h"
#include "pod/keys/KeyFiles.h"
#include "pod/transport/PodSession.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// All key material of one signed-in user: the security key and the master key derived from it,
// the key files in the pod, the individual key of every encrypted file and folder, and the RSA
// key pair. It belongs to the user's session and forgets its secrets when the session ends;
// everything runs on the UI thread.
class KeyManager {
public:
    // Keys shared with the user by other pods, for files the user holds no key of its own for.
    using SharedKeyLookup = std::function<QCoro::Task<std::optional<QByteArray>>(QString resourceUrl)>;

    explicit KeyManager(PodSession &session);
    ~KeyManager();
    KeyManager(const KeyManager &) = delete;
    KeyManager &operator=(const KeyManager &) = delete;

    [[nodiscard]] static KeyManager &of(PodSession &session) { return session.attachment<KeyManager>(); }
    [[nodiscard]] static KeyManager &of(const PodSessionPtr &session) { return of(*session); }

    static constexpr const char *storedKeyName = "_solid_security_key";

    QCoro::Task<bool> hasSecurityKey();
    QCoro::Task<> setSecurityKey(QString securityKey);
    QCoro::Task<QByteArray> getMasterKey();
    QCoro::Task<QString> getVerificationKey();
    QCoro::Task<QByteArray> getPrivateKey();
    QCoro::Task<std::optional<QByteArray>> getIndividualKey(QString url);
    // Reads the key file again, for keys other installations filed since it was read.
    QCoro::Task<> reloadIndividualKeys();
    // The pod-relative paths of every key filed, read afresh from the key file.
    QCoro::Task<QStringList> filedKeyPaths();
    // Files the key for a resource that has none; the key in effect, which is the one filed
    // before when another installation got there first.
    QCoro::Task<QByteArray> addIndividualKey(QByteArray key, QString path, bool isFile = true);
    // The keys of many new files filed in one write of the key file, with the same guarantees:
    // the keys in effect, in the order given.
    struct NewKey {
        QString path;
        QByteArray key;
        bool isFile = true;
    };
    QCoro::Task<QList<QByteArray>> addIndividualKeys(QList<NewKey> keys);
    QCoro::Task<> removeIndividualKey(QString path);
    // The keys of files that were never stored, removed in one write of the key file.
    QCoro::Task<> removeIndividualKeys(QStringList paths);
    QCoro::Task<> initPodKeys(QString securityKey);
    QCoro::Task<> changeSecurityKey(QString oldKey, QString newKey);
    // Never throws: storage failures are logged and memory is cleared regardless.
    QCoro::Task<> forgetSecurityKey();
    QCoro::Task<> clear(bool keepStoredSecurityKey = false);
    // How the key kept in this machine's credential store is used: the application reads and
    // writes it; a script signed in as the desktop user reads it; a script with its own
    // credentials neither reads, writes nor deletes it.
    enum class StoredKeyUse { readAndWrite, readOnly, none };
    void setStoredKeyUse(StoredKeyUse use) { m_storedKeyUse = use; }
    // A record of a key change younger than this may belong to a change another installation is
    // making right now: an unlock waits for it rather than settling it. A change takes seconds.
    void setSettleAfter(int secs) { m_settleAfterSecs = secs; }

    void setSharedKeyLookup(SharedKeyLookup lookup) { m_sharedKeyLookup = std::move(lookup); }
    [[nodiscard]] const SharedKeyLookup &sharedKeyLookup() const { return m_sharedKeyLookup; }
    // Called whenever the secrets are forgotten, so caches built from them go too.
    void onForget(std::function<void()> forget) { m_forgetHooks.push_back(std::move(forget)); }

private:
    struct IndividualKeyFile {
        KeyFiles::IndividualKeyTable table;
        QByteArray etag; // empty when the file did not exist
        QByteArray stored; // the bytes as read
        // What another version wrote that the table has no place for; written back as it was.
        TripleMap others;
    };

    // The session, kept alive across the waits of the calling coroutine.
    [[nodiscard]] PodSessionPtr session() const;
    QString webId() const;
    QString encKeyUrl() const;
    QString indKeyUrl() const;
    QCoro::Task<KeyFiles::EncryptionKeyFile> loadEncryptionKeyFile();
    QCoro::Task<IndividualKeyFile> readIndividualKeyFile();
    QCoro::Task<> loadIndividualKeys();
    // Under the key-file lock: reads the file afresh, applies the change and writes it back,
    // starting over when another installation changed it in between.
    QCoro::Task<> changeIndividualKeys(std::function<void(KeyFiles::IndividualKeyTable &)> change);
    QCoro::Task<> writeIndividualKeyFile(const IndividualKeyFile &file, bool &conflict);
    // Takes a table just read, with the keys already decrypted in this run.
    void adoptIndividualKeys(KeyFiles::IndividualKeyTable table);
    QCoro::Task<QByteArray> verify(QString securityKey);
    QCoro::Task<> completeSetUp(QString securityKey);
    // A key file as stored, with its ETag for conditional writes; none when it does not exist.
    struct StoredKeyFile {
        QString text;
        QByteArray etag;
        // Seconds since the server last changed it, by the server's own clock; -1 when unknown.
        qint64 ageSecs = -1;
    };
    QCoro::Task<std::optional<StoredKeyFile>> fetchKeyFile(QString url);
    [[nodiscard]] static GuardedRewrite::Stored storedVersion(const StoredKeyFile &file);
    QCoro::Task<bool> deleteKeyFile(QString url);
    // The change of the key, journalled so that a change cut short at any point leaves a pod
    // that one of the two keys opens (see KeyChangeJournal).
    QCoro::Task<> rekey(QString securityKey, QByteArray currentMasterKey, bool storeKey);
    QCoro::Task<> rewriteKeys(QByteArray formerMasterKey, QByteArray newMasterKey, KeyFiles::EncryptionKeyFile renewed,
                              StoredKeyFile current);
    // After a change that did not report success: completes it when the new key file is in
    // place, undoes it otherwise. True when it completed.
    QCoro::Task<bool> recoverKeyChange(QByteArray formerMasterKey, QByteArray newMasterKey, QString renewedVerificationKey);
    // At unlock, a change of the key that an earlier run (or another installation) left half
    // done: the new key finishes it once its key file is in place; before that, the former key
    // drops the record of a change that never got past it. Nothing else is undone, so this can
    // never interleave with a change still at work. Under the key-file lock.
    QCoro::Task<> settleKeyChange(QString securityKey);
    // With the new key file in place and the individual keys not yet re-encrypted, the former
    // key still opens the pod through the change's record, for reading: its master key, or none.
    QCoro::Task<std::optional<QByteArray>> openThroughJournal(QString securityKey);
    // Individual keys encrypted under the master key, re-encrypted under another.
    QCoro::Task<> reencryptTable(QByteArray fromMasterKey, QByteArray toMasterKey);
    [[nodiscard]] bool tableOpensWith(const KeyFiles::IndividualKeyTable &table, const QByteArray &masterKey) const;
    // The master key the security key derives for this key file (off the UI thread), or none
    // when the key does not open it.
    static QCoro::Task<std::optional<QByteArray>> masterKeyFor(QString securityKey, KeyFiles::EncryptionKeyFile file);
    QByteArray decryptIndividualKey(const KeyFiles::IndividualKeyEntry &entry, const QByteArray &masterKey) const;
    KeyFiles::IndividualKeyEntry encryptIndividualKey(const QString &path, const QByteArray &key, const QByteArray &masterKey) const;
    void forgetInMemory();
    void wipeSecrets();

    std::optional<QString> m_securityKey;
    QByteArray m_masterKey;
    QByteArray m_salt;
    std::optional<KeyFiles::EncryptionKeyFile> m_encKeyFile;
    QByteArray m_privateKeyPem;
    std::optional<KeyFiles::IndividualKeyTable> m_individualKeys;
    AsyncLock m_keyFileLock;
    StoredKeyUse m_storedKeyUse = StoredKeyUse::readAndWrite;
    int m_settleAfterSecs = 20;
    PodSession &m_session;
    QMetaObject::Connection m_endConnection;
    SharedKeyLookup m_sharedKeyLookup;
    std::vector<std::function<void()>> m_forgetHooks;
};
