/*
 * Turns the stored bytes of a download into what the file holds, pausing in write() to find the
 * key once the decoder has read the header. begin() must come first, since it makes the decoder
 * that write() and finish() use. The header and key outlive an attempt, so a retry of the same
 * file needs no second lookup.
 */
#include "pod/keys/DecryptingDownload.h"

#include "pod/errors/PodErrors.h"
#include "pod/keys/PodFiles.h"

DecryptingDownload::DecryptingDownload(PodSessionPtr session, QString fileUrl, QIODevice *sink)
    : m_session(std::move(session)), m_url(std::move(fileUrl)), m_sink(sink)
{
}

DecryptingDownload::~DecryptingDownload() = default;

void DecryptingDownload::begin()
{
    // Read before the old decoder is replaced, as it alone knows how far the sink has got.
    const qint64 sinkHas = m_decoder ? m_decoder->sinkHas() : 0;
    m_decoder = std::make_unique<EncryptedFileDecoder>(m_url, m_sink, sinkHas);
}

void DecryptingDownload::takeHeader()
{
    // Each write draws a fresh IV, so the same IV means the same stored bytes.
    const KeyFiles::EncryptedFile &header = m_decoder->header();
    if (m_header && header.ivText == m_header->ivText && header.inheritKeyFrom == m_header->inheritKeyFrom)
        return;
    // Going on would mix two versions in the sink; while that is empty, the new header is taken
    // and the old key dropped.
    if (m_decoder->sinkHas() > 0)
        throw PodError(QStringLiteral("%1 changed while it was being read.").arg(m_url));
    m_header = header;
    m_key.reset();
}

QCoro::Task<> DecryptingDownload::write(QByteArray data)
{
    m_decoder->feed(data);
    if (!m_decoder->needsKey())
        co_return;
    takeHeader();
    if (!m_key) {
        QCoro::Task<std::optional<QByteArray>> finding = PodFiles::findFileKey(m_session, m_url, m_header->inheritKeyFrom);
        m_key = co_await finding;
        if (!m_key)
            throw PodError(QStringLiteral("No encryption key found for %1").arg(m_url));
    }
    m_decoder->setKey(*m_key);
}

QCoro::Task<> DecryptingDownload::finish()
{
    m_decoder->finish();
    if (!m_decoder->isGathered())
        co_return;
    // Gathered content is written from its first byte, so it cannot follow a part already in the
    // sink.
    if (m_decoder->sinkHas() > 0)
        throw PodError(QStringLiteral("%1 changed while it was being read.").arg(m_url));
    QCoro::Task<QByteArray> opening = PodFiles::openStored(m_session, m_url, m_decoder->takeGathered());
    const QByteArray content = co_await opening;
    EncryptedFileDecoder::writeAll(m_sink, content, m_url);
}
