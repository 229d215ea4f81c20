/*
 * Produces an encrypted file on demand: readData() empties m_out and calls produce() for the next
 * part, which is the head, one encrypted piece of plaintext or the tail. When the plaintext device
 * has nothing yet, the state stays as it is and a later read goes on from there. A plaintext of
 * another size than promised ends the stream with an error.
 */
#include "pod/keys/EncryptingSource.h"

#include "pod/crypto/Crypto.h"
#include "pod/errors/PodErrors.h"

#include <cstring>

EncryptingSource::EncryptingSource(const QByteArray &key, const QByteArray &iv, EncryptedFileFrame frame,
                                   std::unique_ptr<QIODevice> plaintext, qint64 plaintextBytes)
    : m_cipher(key, iv, AesCtrStream::Direction::encrypt), m_frame(std::move(frame)), m_plaintext(std::move(plaintext)),
      m_plaintextBytes(plaintextBytes), m_storedSize(m_frame.storedSize(plaintextBytes))
{
    // A read that stopped for lack of plaintext is worth repeating when the plaintext device has
    // more, so its signal is passed on.
    connect(m_plaintext.get(), &QIODevice::readyRead, this, &QIODevice::readyRead);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

EncryptingSource::~EncryptingSource() = default;

qint64 EncryptingSource::bytesAvailable() const
{
    return m_out.size() - m_outRead + QIODevice::bytesAvailable();
}

qint64 EncryptingSource::fail(const QString &why)
{
    setErrorString(why);
    // With the stage at done and m_out empty, later reads give -1 as well.
    m_stage = Stage::done;
    m_out.clear();
    m_outRead = 0;
    return -1;
}

bool EncryptingSource::produce()
{
    m_outRead = 0;
    switch (m_stage) {
    case Stage::head:
        m_out = m_frame.head;
        m_stage = Stage::body;
        return true;
    case Stage::tail:
        m_out = m_frame.tail;
        m_stage = Stage::done;
        return true;
    case Stage::done:
        m_out.clear();
        return true;
    case Stage::body:
        break;
    }
    if (!m_plaintext->isOpen() && !m_plaintext->open(QIODevice::ReadOnly))
        throw PodError(m_plaintext->errorString());
    // Bytes already in the piece are counted in m_plaintextRead too, so they are added back. Of
    // 200000 bytes the second piece wants 3392; after a pause with 1000 of them read, 200000 -
    // 197608 + 1000 is 3392 again.
    const qint64 wanted = std::min(pieceBytes, m_plaintextBytes - m_plaintextRead + m_pieceFill);
    if (m_piece.size() < wanted)
        m_piece.resize(wanted);
    while (m_pieceFill < wanted) {
        const qint64 read = m_plaintext->read(m_piece.data() + m_pieceFill, wanted - m_pieceFill);
        if (read < 0 || (read == 0 && (!m_plaintext->isSequential() || m_plaintext->atEnd())))
            throw PodError(QStringLiteral("the data ended after %1 of %2 bytes").arg(m_plaintextRead).arg(m_plaintextBytes));
        // Nothing yet, but not the end: m_pieceFill keeps the part already read for the next call.
        if (read == 0)
            return false;
        m_pieceFill += read;
        m_plaintextRead += read;
    }
    // Also true at once for an empty plaintext, which skips the loop and still gets the cipher's
    // closing bytes.
    const bool last = m_plaintextRead == m_plaintextBytes;
    if (last && m_plaintext->bytesAvailable() > 0)
        throw PodError(QStringLiteral("the data goes on past its %1 bytes").arg(m_plaintextBytes));
    QByteArray ciphertext = m_cipher.update(QByteArrayView(m_piece).first(m_pieceFill));
    m_pieceFill = 0;
    if (last) {
        ciphertext += m_cipher.finish();
        m_stage = Stage::tail;
    }
    m_out = Crypto::toBase64(ciphertext);
    return true;
}

qint64 EncryptingSource::readData(char *data, qint64 maxSize)
{
    qint64 copied = 0;
    while (copied < maxSize) {
        if (m_outRead == m_out.size()) {
            if (m_stage == Stage::done)
                break;
            try {
                if (!produce())
                    break;
            } catch (const QuelvioError &failure) {
                // Qt reads this device from its event loop, which no exception may cross.
                return fail(failure.message());
            }
            continue;
        }
        const qint64 take = std::min(maxSize - copied, qint64(m_out.size()) - m_outRead);
        std::memcpy(data + copied, m_out.constData() + m_outRead, size_t(take));
        m_outRead += take;
        copied += take;
    }
    // -1 tells the reader that the stream is over, 0 that nothing is ready yet; bytes copied
    // before the end are returned first.
    return copied == 0 && m_stage == Stage::done ? -1 : copied;
}
