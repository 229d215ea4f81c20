/*
 * Computes the master key and its verification value, with one pure function per key file version.
 */
#include "pod/keys/KeyDerivation.h"

#include "pod/crypto/Crypto.h"

namespace KeyDerivation {

DerivedKeys version2(const QString &securityKey, const QByteArray &salt)
{
    const QByteArray hashed = Crypto::argon2id(securityKey.toUtf8(), salt);
    return {Crypto::hkdfSha256(hashed, salt, masterKeyInfo, 32),
            Crypto::hkdfSha256(hashed, salt, verificationInfo, 32).toBase64()};
}

DerivedKeys version1(const QString &securityKey)
{
    const QByteArray key = securityKey.toUtf8();
    // The 32 hex characters themselves serve as the key bytes, not the 16 bytes they spell.
    return {Crypto::sha256(key).toHex().left(32), Crypto::sha224(key).toHex().left(32)};
}

} // namespace KeyDerivation
