#pragma once

#include "pod/crypto/AesCtrStream.h"
#include "pod/keys/EncryptedFileFrame.h"

#include <QtCore/QIODevice>
#include <memory>

// The stored bytes of an encrypted file, made as they are read from the plaintext device: the
// frame's head, the base64 of the AES-CTR ciphertext, the tail. Sequential, read once; a piece of
// plaintext at a time is held, never the file.
class EncryptingSource final : public QIODevice {
    Q_OBJECT
public:
    // A multiple of the AES block and of base64's three bytes, so each piece encodes on its own.
    static constexpr qint64 pieceBytes = 3 * 16 * 4096;

    // The plaintext device must give exactly plaintextBytes bytes; it is opened for reading if
    // it is not open yet.
    EncryptingSource(const QByteArray &key, const QByteArray &iv, EncryptedFileFrame frame, std::unique_ptr<QIODevice> plaintext,
                     qint64 plaintextBytes);
    ~EncryptingSource() override;

    [[nodiscard]] qint64 storedSize() const { return m_storedSize; }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // The next stored bytes into m_out; false while the plaintext device has nothing yet. Throws
    // PodError when the plaintext is not the promised size.
    bool produce();
    qint64 fail(const QString &why);

    AesCtrStream m_cipher;
    EncryptedFileFrame m_frame;
    std::unique_ptr<QIODevice> m_plaintext;
    qint64 m_plaintextBytes;
    qint64 m_storedSize;
    qint64 m_plaintextRead = 0;
    QByteArray m_piece;
    qint64 m_pieceFill = 0;
    QByteArray m_out;
    qint64 m_outRead = 0;
    enum class Stage { head, body, tail, done } m_stage = Stage::head;
};
