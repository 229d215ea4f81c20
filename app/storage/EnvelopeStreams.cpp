/*
 * Writes and reads the envelope's text, a header followed by Base64, in pieces through QIODevice.
 * Source gives out the header and then encodes its content device chunk by chunk, with m_pending
 * holding text made but not yet read. Sink gathers what is written until the header is settled,
 * then decodes the Base64 after it and passes the bytes to take(). Bad text does not fail a write:
 * the first failure is kept, stops further decoding, and is thrown by finish(), which has to
 * follow the last write.
 */
#include "storage/EnvelopeStreams.h"

#include "storage/StorageErrors.h"

#include <QtCore/QBuffer>

namespace EnvelopeStreams {
namespace {

// Base64 in whole groups: 3 bytes in, 4 characters out.
constexpr qint64 rawChunk = 3 * 64 * 1024;

QByteArray headerOf(const QString &name)
{
    return MediaEnvelope::encode(name, {});
}

} // namespace

qint64 encodedSize(const QString &name, qint64 byteCount)
{
    // Every started group of three bytes takes four characters, padding included: 4 bytes give (4
    // + 2) / 3 * 4 = 8.
    return headerOf(name).size() + (byteCount + 2) / 3 * 4;
}

// m_size is set in the initializer list because the body moves the bytes away.
Source::Source(const QString &name, QByteArray bytes) : m_header(headerOf(name)), m_size(bytes.size())
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(bytes));
    buffer->open(QIODevice::ReadOnly);
    m_content = std::move(buffer);
    open(QIODevice::ReadOnly);
}

Source::Source(const QString &name, std::unique_ptr<QIODevice> content, qint64 size)
    : m_header(headerOf(name)), m_content(std::move(content)), m_size(size)
{
    open(QIODevice::ReadOnly);
}

qint64 Source::bytesAvailable() const
{
    const qint64 header = m_headerDone ? 0 : m_header.size();
    // The header counts here until readData() moves it to m_pending, so it is never counted twice.
    // With 10 bytes unread, the last term is 12 / 3 * 4 = 16 characters.
    return QIODevice::bytesAvailable() + header + m_pending.size() + (m_size - m_nextByte + 2) / 3 * 4;
}

qint64 Source::readData(char *data, qint64 maxSize)
{
    qint64 written = 0;
    while (written < maxSize) {
        if (m_pending.isEmpty()) {
            if (!m_headerDone) {
                m_pending = m_header;
                m_headerDone = true;
            } else if (m_nextByte < m_size) {
                const qint64 wanted = std::min(rawChunk, m_size - m_nextByte);
                const QByteArray piece = m_content->read(wanted);
                m_nextByte += piece.size();
                // Pieces join into one Base64 text only in whole groups of three: a device that
                // gives less than asked ends the text there, and the upload's length check fails it.
                if (piece.size() < wanted)
                    m_size = m_nextByte;
                if (piece.isEmpty())
                    break;
                m_pending = piece.toBase64();
            } else {
                break;
            }
        }
        // Text that does not fit this read stays in m_pending, and the device is read again only
        // once that is empty.
        const qint64 take = std::min<qint64>(maxSize - written, m_pending.size());
        std::memcpy(data + written, m_pending.constData(), size_t(take));
        m_pending.remove(0, take);
        written += take;
    }
    return written;
}

Sink::Sink()
{
    open(QIODevice::WriteOnly);
}

Sink::Sink(BytesHandler onBytes) : m_onBytes(std::move(onBytes))
{
    open(QIODevice::WriteOnly);
}

void Sink::take(const QByteArray &bytes)
{
    if (m_onBytes)
        m_onBytes(bytes);
    else
        m_contents.bytes += bytes;
}

qint64 Sink::writeData(const char *data, qint64 size)
{
    QByteArrayView text(data, size);
    if (m_inHeader) {
        m_header += text.toByteArray();
        const qsizetype start = [&] {
            qsizetype i = 0;
            while (i < m_header.size() && QChar::isSpace(uchar(m_header[i])))
                ++i;
            return i;
        }();
        if (start == m_header.size())
            return size;
        if (m_header[start] != '{') {
            // The older form: Base64 alone.
            m_inHeader = false;
            m_base64 = m_header.mid(start);
            m_header.clear();
        } else {
            const qsizetype lineEnd = m_header.indexOf('\n', start);
            if (lineEnd < 0)
                return size;
            m_inHeader = false;
            // Taken before the next line cuts m_header down: with start 2 and lineEnd 40 that
            // keeps 39 characters, line feed included.
            m_base64 = m_header.mid(lineEnd + 1);
            m_header = m_header.mid(start, lineEnd + 1 - start);
            // The header alone decides the name and whether the text is Quelvio's.
            try {
                m_contents.name = MediaEnvelope::decode(m_header).name;
            } catch (const MediaEnvelopeException &failure) {
                // The header was decoded without the text that follows it, so a complaint about
                // Base64 is no verdict here; decodeWhole() judges that text itself.
                if (failure.message() != QStringLiteral("The media is not valid base64."))
                    m_failure = failure.message();
            }
        }
    } else {
        m_base64 += text.toByteArray();
    }
    decodeWhole(false);
    return size;
}

void Sink::decodeWhole(bool last)
{
    if (m_failure)
        return;
    if (!last) {
        // Only whole groups, and never the last characters, which may hold padding or white space.
        const qsizetype whole = std::max<qsizetype>(0, (m_base64.size() - 8) / 4 * 4);
        // Of 23 characters, (23 - 8) / 4 * 4 = 12 are decoded and 11 wait. Padding among the 12,
        // or white space at either end of them, puts decoding off to a later write or to finish().
        if (whole == 0 || m_base64.left(whole).contains('=') || QByteArrayView(m_base64).first(whole).trimmed().size() != whole)
            return;
        QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(m_base64.left(whole), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            m_failure = QStringLiteral("The media is not valid base64.");
            return;
        }
        take(decoded.decoded);
        m_base64.remove(0, whole);
        return;
    }
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(m_base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        m_failure = QStringLiteral("The media is not valid base64.");
        return;
    }
    take(decoded.decoded);
    m_base64.clear();
}

// Moves the contents out, so it serves one call. A handler may already have been given bytes when
// this throws.
MediaEnvelope::Contents Sink::finish()
{
    if (m_inHeader) {
        // No line feed ever came: decode what there is, which says what is wrong.
        return MediaEnvelope::decode(m_header);
    }
    decodeWhole(true);
    if (m_failure)
        throw MediaEnvelopeException(*m_failure);
    return std::move(m_contents);
}

} // namespace EnvelopeStreams
