#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <memory>

struct evp_cipher_ctx_st;

// AES-256-CTR over the PKCS#7-padded plaintext a piece at a time, for files too large to hold:
// the pieces joined are the bytes of Crypto::aesCtrEncrypt (or aesCtrDecrypt) over the whole.
class AesCtrStream {
public:
    enum class Direction { encrypt, decrypt };

    // Throws CryptoError on a key or IV of the wrong size.
    AesCtrStream(const QByteArray &key, const QByteArray &iv, Direction direction);
    ~AesCtrStream();
    AesCtrStream(const AesCtrStream &) = delete;
    AesCtrStream &operator=(const AesCtrStream &) = delete;

    // Encrypting: the ciphertext of these bytes. Decrypting: the plaintext so far, less the last
    // block, which waits for finish() because it holds the padding.
    [[nodiscard]] QByteArray update(QByteArrayView data);
    // Encrypting: the encrypted padding. Decrypting: the last block without its padding; throws
    // CryptoError when the ciphertext is truncated or damaged.
    [[nodiscard]] QByteArray finish();

private:
    [[nodiscard]] QByteArray run(QByteArrayView data);

    std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st *)> m_context;
    Direction m_direction;
    qint64 m_length = 0;
    QByteArray m_lastBlock;
};
