#pragma once

#include "pod/crypto/AesCtrStream.h"
#include "pod/keys/KeyFiles.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <memory>
#include <optional>

class QIODevice;

// Reads a stored file a piece at a time and writes what it holds to a sink: an encrypted file in
// the writer's layout is decrypted as it comes, a file that is not Turtle goes through unchanged.
// Anything else (plain Turtle, another writer's layout) is gathered whole for the whole-file reader.
class EncryptedFileDecoder {
public:
    // The sink already holds the first `sinkHas` bytes (from an attempt that was cut short): they
    // are not written again.
    EncryptedFileDecoder(QString fileUrl, QIODevice *sink, qint64 sinkHas = 0);
    ~EncryptedFileDecoder();

    // Throws CryptoError or PodError when the bytes are damaged or the sink refuses them.
    void feed(QByteArrayView stored);
    // The header has been read and the key is needed before anything else is: setKey() takes it
    // and goes on with the bytes held meanwhile.
    [[nodiscard]] bool needsKey() const { return m_stage == Stage::key; }
    // The path, IV and inheritKeyFrom of the file (no encData), once the header has been read.
    [[nodiscard]] const KeyFiles::EncryptedFile &header() const { return m_header; }
    void setKey(const QByteArray &key);
    // The stored bytes have ended: throws when they stopped short or their end is damaged.
    void finish();

    [[nodiscard]] bool isGathered() const { return m_stage == Stage::gathered; }
    [[nodiscard]] QByteArray takeGathered() { return std::exchange(m_held, {}); }
    // How many bytes the sink holds.
    [[nodiscard]] qint64 sinkHas() const { return m_sinkHas; }

    // Writes the bytes to the sink or throws PodError naming the file.
    static void writeAll(QIODevice *sink, QByteArrayView data, const QString &fileUrl);

private:
    enum class Stage { verbatim, header, key, body, tail, gathered };

    void readHeader();
    void decode(QByteArrayView base64);
    void deliver(QByteArrayView plaintext);
    [[noreturn]] void damaged() const;

    QString m_url;
    QIODevice *m_sink;
    qint64 m_sinkHas;
    qint64 m_position = 0;
    Stage m_stage;
    QByteArray m_held; // the header while it comes, bytes waiting for the key, the tail, or a gathered file
    KeyFiles::EncryptedFile m_header;
    std::unique_ptr<AesCtrStream> m_cipher;
    QByteArray m_base64Carry;
    bool m_base64Ended = false;
};
