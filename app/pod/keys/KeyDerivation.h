#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// How a security key becomes the master key and the verification value stored in the pod.
// Every installation must use these exact constants, or pods stop opening on other machines.
namespace KeyDerivation {

inline constexpr const char *masterKeyInfo = "quelvio-kdf-v2 master key";
inline constexpr const char *verificationInfo = "quelvio-kdf-v2 verification key";

struct DerivedKeys {
    QByteArray masterKey;       // 32 bytes, an AES-256 key
    QByteArray verificationKey; // the text stored as solidTerms:encKey
};

// Version 2: Argon2id, then HKDF twice. Slow on purpose (about a tenth of a second): run it off the
// UI thread.
[[nodiscard]] DerivedKeys version2(const QString &securityKey, const QByteArray &salt);
// Version 1, read only to migrate old pods: truncated hex digests of the key itself.
[[nodiscard]] DerivedKeys version1(const QString &securityKey);

} // namespace KeyDerivation
