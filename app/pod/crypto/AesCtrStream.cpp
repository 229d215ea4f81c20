/*
 * Runs AES-256-CTR over data that arrives in pieces, through one OpenSSL context whose counter
 * carries over from call to call. The pieces must therefore come in order, with finish() once at
 * the end. Both directions go through run(), which also counts the bytes: the count sets the
 * padding when encrypting and reveals a partial last block when decrypting.
 */
#include "pod/crypto/AesCtrStream.h"

#include "pod/crypto/Crypto.h"
#include "pod/crypto/CryptoError.h"

#include <openssl/evp.h>

AesCtrStream::AesCtrStream(const QByteArray &key, const QByteArray &iv, Direction direction)
    : m_context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free), m_direction(direction)
{
    if (key.size() != Crypto::aesKeyBytes || iv.size() != Crypto::ivBytes)
        throw CryptoError(QStringLiteral("The AES key must be %1 bytes long and the IV %2.").arg(Crypto::aesKeyBytes).arg(Crypto::ivBytes));
    if (!m_context
        || EVP_EncryptInit_ex(m_context.get(), EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(iv.constData()))
               != 1)
        throw CryptoError(QStringLiteral("The cipher could not be set up."));
}

AesCtrStream::~AesCtrStream() = default;

QByteArray AesCtrStream::run(QByteArrayView data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    int written = 0;
    // Counter mode is its own inverse and keeps no partial block back.
    if (!data.isEmpty()
        && (EVP_EncryptUpdate(m_context.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                              reinterpret_cast<const unsigned char *>(data.data()), int(data.size()))
                != 1
            || written != data.size()))
        throw CryptoError(QStringLiteral("The cipher failed."));
    m_length += data.size();
    return out;
}

QByteArray AesCtrStream::update(QByteArrayView data)
{
    if (m_direction == Direction::encrypt)
        return run(data);
    // The block held back goes in front of the new bytes. Pieces of 20 and 12 bytes return 4 and
    // then 12, with 16 left for finish().
    QByteArray plain = m_lastBlock + run(data);
    const qsizetype keep = std::min<qsizetype>(plain.size(), Crypto::ivBytes);
    m_lastBlock = plain.last(keep);
    plain.chop(keep);
    return plain;
}

QByteArray AesCtrStream::finish()
{
    // The padding is built before run() adds it to m_length: after 20 bytes it is 12 bytes of
    // value 12.
    if (m_direction == Direction::encrypt)
        return run(Crypto::paddingFor(m_length));
    if (m_length % Crypto::ivBytes != 0)
        throw CryptoError(QStringLiteral("The encrypted data is truncated."));
    return Crypto::unpad(std::exchange(m_lastBlock, {}));
}
