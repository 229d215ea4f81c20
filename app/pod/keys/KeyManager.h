#pragma once

#include "core/AsyncLock.h"
#include "pod/keys/KeyFiles.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

// All key material of the signed-in user: the security key and the master key derived from it,
// the key files in the pod, the individual key of every encrypted file and folder, and the RSA
// key pair. Process-wide; everything runs on the UI thread.
class KeyManager {
public:
    static KeyManager &instance();

    static constexpr const char *storedKeyName = "_solid_security_key";

    QCoro::Task<bool> hasSecurityKey();
    QCoro::Task<> setSecurityKey(QString securityKey);
    QCoro::Task<QByteArray> getMasterKey();
    QCoro::Task<QString> getVerificationKey();
    QCoro::Task<QByteArray> getPrivateKey();
    QCoro::Task<std::optional<QByteArray>> getIndividualKey(QString url);
    QCoro::Task<> addIndividualKey(QByteArray key, QString path, bool isFile = true);
    QCoro::Task<> removeIndividualKey(QString path);
    QCoro::Task<> initPodKeys(QString securityKey);
    QCoro::Task<> changeSecurityKey(QString oldKey, QString newKey);
    // Never throws: storage failures are logged and memory is cleared regardless.
    QCoro::Task<> forgetSecurityKey();
    QCoro::Task<> clear(bool keepStoredSecurityKey = false);
    // Scripts pass the key each run and keep it out of the user's credential store.
    void setRememberSecurityKey(bool remember) { m_rememberSecurityKey = remember; }

private:
    struct IndividualKeyFile {
        KeyFiles::IndividualKeyTable table;
        QByteArray etag; // empty when the file did not exist
    };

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
    QCoro::Task<QByteArray> verify(QString securityKey);
    QCoro::Task<> rekey(QString securityKey, QByteArray currentMasterKey, bool storeKey);
    QByteArray decryptIndividualKey(const KeyFiles::IndividualKeyEntry &entry, const QByteArray &masterKey) const;
    KeyFiles::IndividualKeyEntry encryptIndividualKey(const QString &path, const QByteArray &key, const QByteArray &masterKey) const;
    void forgetInMemory();

    std::optional<QString> m_securityKey;
    QByteArray m_masterKey;
    QByteArray m_salt;
    std::optional<KeyFiles::EncryptionKeyFile> m_encKeyFile;
    QByteArray m_privateKeyPem;
    std::optional<KeyFiles::IndividualKeyTable> m_individualKeys;
    AsyncLock m_keyFileLock;
    bool m_rememberSecurityKey = true;
};
