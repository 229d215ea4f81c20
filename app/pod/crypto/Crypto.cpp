/*
 * Wraps OpenSSL and the Argon2 library in functions that take and return byte arrays and throw
 * CryptoError on failure. Encryption pads the text to whole blocks and passes it to runCipher();
 * decryption checks the length, runs the same function and strips the padding with unpad(). CTR
 * and CBC differ only in the cipher they hand over. Nothing is kept between calls, so each call
 * needs its own key and IV.
 */
#include "pod/crypto/Crypto.h"

#include "pod/crypto/CryptoError.h"

#include <argon2.h>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace Crypto {
namespace {

// These deleters let unique_ptr release the OpenSSL handles when a throw leaves a function early.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
struct KdfFree {
    void operator()(EVP_KDF *kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextFree {
    void operator()(EVP_KDF_CTX *context) const { EVP_KDF_CTX_free(context); }
};

// OpenSSL reads the key and the IV through bare pointers with no length, so a short array would be
// read past its end.
void requireSize(const QByteArray &value, int size, const char *what)
{
    if (value.size() != size)
        throw CryptoError(QStringLiteral("The %1 must be %2 bytes long.").arg(QLatin1StringView(what)).arg(size));
}

QByteArray digest(const EVP_MD *type, const QByteArray &data)
{
    // The buffer has room for the longest digest OpenSSL knows; length then says how much was
    // used, 32 bytes for SHA-256 and 28 for SHA-224.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), out, &length, type, nullptr) != 1)
        throw CryptoError(QStringLiteral("Hashing failed."));
    return QByteArray(reinterpret_cast<const char *>(out), int(length));
}

QByteArray pad(QByteArray plaintext)
{
    plaintext += paddingFor(plaintext.size());
    return plaintext;
}

// One pass of an AES-256 mode over data whose length is already a multiple of the block size,
// in place: files of megabytes need no second buffer.
QByteArray runCipher(const EVP_CIPHER *cipher, bool encrypt, const QByteArray &key, const QByteArray &iv, QByteArray data)
{
    requireSize(key, aesKeyBytes, "AES key");
    requireSize(iv, ivBytes, "IV");
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *ivData = reinterpret_cast<const unsigned char *>(iv.constData());
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes, ivData, encrypt ? 1 : 0) != 1)
        throw CryptoError(QStringLiteral("The cipher could not be set up."));
    // The callers have padded already. With OpenSSL's own padding left on, CBC encryption would
    // add a further block, for which the buffer has no room.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    int written = 0;
    int finalWritten = 0;
    // data() detaches the array if it is shared, so working in place never changes a caller's
    // copy.
    auto *bytes = reinterpret_cast<unsigned char *>(data.data());
    // Whole blocks and no padding: the final step writes nothing.
    if (EVP_CipherUpdate(context.get(), bytes, &written, bytes, int(data.size())) != 1 || written != data.size() ||
        EVP_CipherFinal_ex(context.get(), bytes + written, &finalWritten) != 1 || finalWritten != 0)
        throw CryptoError(QStringLiteral("The cipher failed."));
    return data;
}

} // namespace

QByteArray paddingFor(qint64 plaintextLength)
{
    // The result is 1 to 16 and never 0, so that unpad() always finds a length byte: 20 bytes get
    // 12 more, and 32 bytes get a whole block of 16.
    const int padding = ivBytes - int(plaintextLength % ivBytes);
    return QByteArray(padding, char(padding));
}

QByteArray unpad(QByteArray padded)
{
    // Even an empty plaintext is padded to one block, so an empty input here can't be a complete
    // message.
    if (padded.isEmpty() || padded.size() % ivBytes != 0)
        throw CryptoError(QStringLiteral("The encrypted data is truncated."));
    // The last byte gives the padding length. The cast keeps values above 127 from turning
    // negative where char is signed.
    const int padding = static_cast<unsigned char>(padded.back());
    bool valid = padding >= 1 && padding <= ivBytes;
    // All the padding bytes must hold the same value: an ending of 3 3 3 loses three bytes, while
    // 2 3 3 is refused.
    for (int i = 0; valid && i < padding; ++i)
        valid = static_cast<unsigned char>(padded[padded.size() - 1 - i]) == padding;
    if (!valid)
        throw CryptoError(QStringLiteral("The encrypted data is damaged or the key is wrong."));
    padded.chop(padding);
    return padded;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw CryptoError(QStringLiteral("No secure random bytes are available."));
    return bytes;
}

QByteArray sha256(const QByteArray &data) { return digest(EVP_sha256(), data); }
QByteArray sha224(const QByteArray &data) { return digest(EVP_sha224(), data); }

QByteArray hkdfSha256(const QByteArray &key, const QByteArray &salt, const QByteArray &info, int length)
{
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    // A failed fetch gives a null context too, so the one test below covers both failures.
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!context)
        throw CryptoError(QStringLiteral("HKDF is not available."));
    // OSSL_PARAM wants pointers to mutable data, hence the copies. The parameters only point into
    // them, so they must live until the derivation is done.
    QByteArray keyCopy = key, saltCopy = salt, infoCopy = info;
    char digestName[] = "SHA256";
    // The digest name's length of 0 tells OpenSSL to measure the string itself, and the end entry
    // stops its walk through the array.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, keyCopy.data(), size_t(keyCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, Qt::Uninitialized);
    if (EVP_KDF_derive(context.get(), reinterpret_cast<unsigned char *>(out.data()), size_t(length), params) != 1)
        throw CryptoError(QStringLiteral("HKDF failed."));
    // The copy has had its own buffer since data() was called on it, so wiping it leaves the
    // caller's key as it was.
    OPENSSL_cleanse(keyCopy.data(), size_t(keyCopy.size()));
    return out;
}

QByteArray argon2id(const QByteArray &password, const QByteArray &salt)
{
    QByteArray out(32, Qt::Uninitialized);
    // The first three arguments are passes, memory in KiB and lanes. They and the output size all
    // enter the hash, so changing one gives different keys for the same password.
    const int result = argon2id_hash_raw(1, 10000, 4, password.constData(), size_t(password.size()), salt.constData(),
                                         size_t(salt.size()), out.data(), size_t(out.size()));
    if (result != ARGON2_OK)
        throw CryptoError(QStringLiteral("Argon2id failed: %1").arg(QLatin1StringView(argon2_error_message(result))));
    return out;
}

QByteArray aesCtrEncrypt(const QByteArray &key, const QByteArray &iv, QByteArray plaintext)
{
    return runCipher(EVP_aes_256_ctr(), true, key, iv, pad(std::move(plaintext)));
}

QByteArray aesCtrDecrypt(const QByteArray &key, const QByteArray &iv, QByteArray ciphertext)
{
    // Counter mode itself would take any length, but the padded format has whole blocks only.
    if (ciphertext.size() % ivBytes != 0)
        throw CryptoError(QStringLiteral("The encrypted data is truncated."));
    return unpad(runCipher(EVP_aes_256_ctr(), false, key, iv, std::move(ciphertext)));
}

QByteArray aesCbcEncrypt(const QByteArray &key, const QByteArray &iv, QByteArray plaintext)
{
    return runCipher(EVP_aes_256_cbc(), true, key, iv, pad(std::move(plaintext)));
}

QByteArray aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, QByteArray ciphertext)
{
    // A partial block would fail inside runCipher() as well, but with a message that doesn't name
    // the cause.
    if (ciphertext.size() % ivBytes != 0)
        throw CryptoError(QStringLiteral("The encrypted data is truncated."));
    return unpad(runCipher(EVP_aes_256_cbc(), false, key, iv, std::move(ciphertext)));
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // CRYPTO_memcmp takes one length for both buffers, so different sizes have to be settled
    // first.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray base64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray toBase64(const QByteArray &data)
{
    // The encoder ends its output with a NUL, which an empty QByteArray has no room for.
    if (data.isEmpty())
        return {};
    // Every group of three bytes, even one only begun, becomes four characters: 4 bytes make 2
    // groups and 8 characters.
    QByteArray text(4 * ((data.size() + 2) / 3), Qt::Uninitialized);
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                                        reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    text.truncate(written);
    return text;
}

QByteArray fromBase64Strict(QByteArray text)
{
    const auto invalid = [] { return CryptoError(QStringLiteral("A stored value is not valid base64.")); };
    if (text.size() % 4 != 0)
        throw invalid();
    if (text.isEmpty())
        return text;
    // The decoder trims white space at either end and stops at "=": neither is base64 here.
    const auto outside = [](char c) { return c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // The padding is counted before decoding, because the buffer is overwritten in place.
    const qsizetype padding = text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0;
    if (outside(text.front()) || outside(text.at(text.size() - 1 - padding))
        || QByteArrayView(text).first(text.size() - padding).contains('='))
        throw invalid();
    // In place: each group of four characters is read before its three bytes are written.
    auto *bytes = reinterpret_cast<unsigned char *>(text.data());
    const int decoded = EVP_DecodeBlock(bytes, bytes, int(text.size()));
    if (decoded < 0)
        throw invalid();
    // The decoder counts three bytes for every group, padding included: "TQ==" gives 3, less 2
    // leaves the single byte "M".
    text.truncate(decoded - padding);
    return text;
}

} // namespace Crypto
