#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Symmetric primitives of the pod data layer, on OpenSSL. Every failure throws CryptoError; a
// tampered or truncated ciphertext fails on its padding instead of yielding garbage.
namespace Crypto {

inline constexpr int aesKeyBytes = 32;
inline constexpr int ivBytes = 16;
inline constexpr int saltBytes = 16;

[[nodiscard]] QByteArray randomBytes(int count);

[[nodiscard]] QByteArray sha256(const QByteArray &data);
[[nodiscard]] QByteArray sha224(const QByteArray &data);
[[nodiscard]] QByteArray hkdfSha256(const QByteArray &key, const QByteArray &salt, const QByteArray &info, int length);
// Argon2id with the pod's fixed cost: 4 lanes, 10000 KiB, 1 pass, 32 bytes. Slow on purpose:
// call it off the UI thread.
[[nodiscard]] QByteArray argon2id(const QByteArray &password, const QByteArray &salt);

// AES-256 in counter mode over the PKCS#7-padded plaintext; the counter starts at the IV and
// counts as one 128-bit big-endian number.
[[nodiscard]] QByteArray aesCtrEncrypt(const QByteArray &key, const QByteArray &iv, QByteArray plaintext);
[[nodiscard]] QByteArray aesCtrDecrypt(const QByteArray &key, const QByteArray &iv, QByteArray ciphertext);
// PKCS#7 for AES blocks: the bytes that pad a plaintext of this length, and a padded text
// without them (throws CryptoError when they are damaged).
[[nodiscard]] QByteArray paddingFor(qint64 plaintextLength);
[[nodiscard]] QByteArray unpad(QByteArray padded);
[[nodiscard]] QByteArray aesCbcEncrypt(const QByteArray &key, const QByteArray &iv, QByteArray plaintext);
[[nodiscard]] QByteArray aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, QByteArray ciphertext);

// Compares without an early exit, so the time taken tells nothing about where texts differ.
[[nodiscard]] bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

[[nodiscard]] QByteArray base64Url(const QByteArray &data);
// Standard base64 with padding, the same as QByteArray::toBase64, at several times its speed.
[[nodiscard]] QByteArray toBase64(const QByteArray &data);
// Standard base64 with padding; throws on anything else.
[[nodiscard]] QByteArray fromBase64Strict(QByteArray text);

} // namespace Crypto
