#pragma once

#include "storage/MediaEnvelope.h"

#include <QtCore/QIODevice>
#include <functional>
#include <memory>

// The media envelope a piece at a time, for media too large to hold several copies of: the
// text an upload reads, and the bytes a download decodes as it arrives.
namespace EnvelopeStreams {

// Photos and videos above this size are streamed.
inline constexpr qint64 streamingThreshold = 8 * 1024 * 1024;

// The length of MediaEnvelope::encode(name, bytes) without making it.
[[nodiscard]] qint64 encodedSize(const QString &name, qint64 byteCount);

// Reads as MediaEnvelope::encode(name, bytes), once, from the start; the bytes are shared, not copied.
class Source : public QIODevice {
public:
    Source(const QString &name, QByteArray bytes);
    // The same for the first `size` bytes of the open device, read as the upload needs them: a
    // local file is never held whole. A device that ends early gives a shorter text.
    Source(const QString &name, std::unique_ptr<QIODevice> content, qint64 size);
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_header;
    std::unique_ptr<QIODevice> m_content;
    qint64 m_size = 0;
    bool m_headerDone = false;
    qint64 m_nextByte = 0;
    QByteArray m_pending;
};

// Takes the envelope's text as written to it and decodes it as MediaEnvelope::decode would.
class Sink : public QIODevice {
public:
    using BytesHandler = std::function<void(QByteArrayView)>;

    Sink();
    // Hands the media bytes over as they are decoded, in order, instead of keeping them: the
    // contents finish() gives then hold none.
    explicit Sink(BytesHandler onBytes);
    // Throws MediaEnvelopeException as MediaEnvelope::decode does.
    [[nodiscard]] MediaEnvelope::Contents finish();

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    void decodeWhole(bool last);
    void take(const QByteArray &bytes);

    BytesHandler m_onBytes;

    bool m_inHeader = true;
    QByteArray m_header;
    QByteArray m_base64;
    MediaEnvelope::Contents m_contents;
    std::optional<QString> m_failure;
};

} // namespace EnvelopeStreams
