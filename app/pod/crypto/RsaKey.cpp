/*
 * Keeps an RSA key as an OpenSSL EVP_PKEY and converts, signs and encrypts with it. Keys enter
 * through generate() or through decode(), which reads PEM, and leave through encode() or as the
 * numbers in a JWK. Published keys are stored without their armour lines, so trimPublicPem() and
 * fromPublishedKey() form a pair: one strips the lines, the other puts them back and reads the
 * result. Failures of OpenSSL calls surface as CryptoError.
 */
#include "pod/crypto/RsaKey.h"

#include "pod/crypto/Crypto.h"
#include "pod/crypto/CryptoError.h"

#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct ContextFree {
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};
struct MdContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct EncoderFree {
    void operator()(OSSL_ENCODER_CTX *context) const { OSSL_ENCODER_CTX_free(context); }
};
struct DecoderFree {
    void operator()(OSSL_DECODER_CTX *context) const { OSSL_DECODER_CTX_free(context); }
};
struct BnFree {
    void operator()(BIGNUM *number) const { BN_free(number); }
};

// The selection decides whether the private half is written, and the structure names the container
// around the key.
QByteArray encode(EVP_PKEY *key, int selection, const char *structure)
{
    std::unique_ptr<OSSL_ENCODER_CTX, EncoderFree> encoder(
        OSSL_ENCODER_CTX_new_for_pkey(key, selection, "PEM", structure, nullptr));
    unsigned char *data = nullptr;
    size_t length = 0;
    if (!encoder || OSSL_ENCODER_to_data(encoder.get(), &data, &length) != 1)
        throw CryptoError(QStringLiteral("The RSA key could not be written."));
    // OpenSSL allocated the text, so it is copied and then released with OpenSSL's own free
    // function.
    QByteArray pem(reinterpret_cast<const char *>(data), qsizetype(length));
    OPENSSL_free(data);
    return pem;
}

// The caller owns the key returned; the factories below pass it straight to the RsaKey
// constructor.
EVP_PKEY *decode(const QByteArray &pem, int selection)
{
    EVP_PKEY *key = nullptr;
    // The null structure leaves the container open, so PKCS#1 and PKCS#8 or SubjectPublicKeyInfo
    // are all read. The "RSA" argument keeps out other key types.
    std::unique_ptr<OSSL_DECODER_CTX, DecoderFree> decoder(
        OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", selection, nullptr, nullptr));
    const auto *data = reinterpret_cast<const unsigned char *>(pem.constData());
    size_t length = size_t(pem.size());
    if (!decoder || OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || !key)
        throw CryptoError(QStringLiteral("The RSA key is not a valid PEM text."));
    return key;
}

QByteArray bigNumber(EVP_PKEY *key, const char *name)
{
    // Starting from null makes OpenSSL allocate the number, which is then ours to free.
    BIGNUM *raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1)
        throw CryptoError(QStringLiteral("The RSA key has no %1.").arg(QLatin1StringView(name)));
    std::unique_ptr<BIGNUM, BnFree> number(raw);
    // BN_num_bytes gives the shortest big-endian length, without leading zero bytes, as a JWK
    // needs it: an exponent of 65537 becomes the bytes 1 0 1, in base64url "AQAB".
    QByteArray bytes(BN_num_bytes(number.get()), Qt::Uninitialized);
    BN_bn2bin(number.get(), reinterpret_cast<unsigned char *>(bytes.data()));
    return bytes;
}

// Runs one EVP_PKEY_encrypt or _decrypt with PKCS#1 v1.5 padding.
template <typename Init, typename Run>
QByteArray pkcs1(EVP_PKEY *key, const QByteArray &input, Init init, Run run, const char *what)
{
    std::unique_ptr<EVP_PKEY_CTX, ContextFree> context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    size_t length = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
    // The run with a null output only asks for the buffer size. The padding has to be set after
    // init, which starts the operation it belongs to.
    if (!context || init(context.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
        run(context.get(), nullptr, &length, in, size_t(input.size())) != 1)
        throw CryptoError(QStringLiteral("RSA %1 failed.").arg(QLatin1StringView(what)));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    if (run(context.get(), reinterpret_cast<unsigned char *>(out.data()), &length, in, size_t(input.size())) != 1)
        throw CryptoError(QStringLiteral("RSA %1 failed.").arg(QLatin1StringView(what)));
    // The size asked for is an upper limit. With a 2048-bit key it can be 256 when decrypting,
    // while a 32-byte message sets length to 32.
    out.truncate(qsizetype(length));
    return out;
}

} // namespace

// Takes ownership of the key. Copies of an RsaKey share it, and the last one to go frees it.
RsaKey::RsaKey(evp_pkey_st *key) : m_key(key, EVP_PKEY_free) {}

RsaKey RsaKey::generate()
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048));
    if (!key)
        throw CryptoError(QStringLiteral("No RSA key pair could be generated."));
    return RsaKey(key);
}

RsaKey RsaKey::fromPrivatePem(const QByteArray &pem)
{
    return RsaKey(decode(pem, EVP_PKEY_KEYPAIR));
}

RsaKey RsaKey::fromPublicPem(const QByteArray &pem)
{
    return RsaKey(decode(pem, EVP_PKEY_PUBLIC_KEY));
}

QByteArray RsaKey::privatePem() const
{
    // PrivateKeyInfo is PKCS#8, which fromPrivatePem() reads back.
    return encode(m_key.get(), EVP_PKEY_KEYPAIR, "PrivateKeyInfo");
}

QByteArray RsaKey::publicPem() const
{
    return encode(m_key.get(), EVP_PKEY_PUBLIC_KEY, "type-specific");
}

QByteArray RsaKey::publicJwk() const
{
    // The ordered variant keeps the members as inserted; plain nlohmann::json would sort them to
    // alg, e, kty, n.
    nlohmann::ordered_json jwk;
    jwk["kty"] = "RSA";
    jwk["n"] = Crypto::base64Url(bigNumber(m_key.get(), OSSL_PKEY_PARAM_RSA_N)).toStdString();
    jwk["e"] = Crypto::base64Url(bigNumber(m_key.get(), OSSL_PKEY_PARAM_RSA_E)).toStdString();
    jwk["alg"] = "RS256";
    return QByteArray::fromStdString(jwk.dump());
}

QByteArray RsaKey::signRs256(const QByteArray &data) const
{
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
    size_t length = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    // RS256 is SHA-256 with PKCS#1 v1.5 padding, which OpenSSL uses for RSA signatures unless told
    // otherwise. The first EVP_DigestSign call only finds the size of the signature.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, in, size_t(data.size())) != 1)
        throw CryptoError(QStringLiteral("The signature could not be made."));
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length, in,
                       size_t(data.size())) != 1)
        throw CryptoError(QStringLiteral("The signature could not be made."));
    signature.truncate(qsizetype(length));
    return signature;
}

// The padding takes at least 11 bytes, so a 2048-bit key can encrypt at most 245 bytes; longer
// input throws.
QByteArray RsaKey::encryptPkcs1(const QByteArray &data) const
{
    return pkcs1(m_key.get(), data, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, "encryption");
}

QByteArray RsaKey::decryptPkcs1(const QByteArray &data) const
{
    return pkcs1(m_key.get(), data, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, "decryption");
}

QByteArray RsaKey::trimPublicPem(const QByteArray &pem)
{
    QByteArray body;
    for (const QByteArray &line : pem.split('\n')) {
        // Trimming also removes the carriage return of a CRLF line ending.
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith("-----"))
            body += trimmed;
    }
    return body;
}

RsaKey RsaKey::fromPublishedKey(const QByteArray &trimmed)
{
    auto wrap = [&trimmed](const QByteArray &label) {
        QByteArray pem = "-----BEGIN " + label + "-----\n";
        // PEM bodies are broken into lines of 64 characters: 392 characters make six full lines
        // and one of 8.
        for (qsizetype i = 0; i < trimmed.size(); i += 64)
            pem += trimmed.mid(i, 64) + '\n';
        return pem + "-----END " + label + "-----\n";
    };
    // The label that told the two forms apart was lost in trimming, so PKCS#1, the form
    // publicPem() writes, is tried first. If the second attempt fails too, its CryptoError reaches
    // the caller.
    try {
        return fromPublicPem(wrap("RSA PUBLIC KEY"));
    } catch (const CryptoError &) {
        return fromPublicPem(wrap("PUBLIC KEY"));
    }
}
