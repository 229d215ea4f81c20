#include "media/ThumbnailProvider.h"

#include "core/Detach.h"
#include "core/Log.h"
#include "media/PictureDecoder.h"
#include "media/ThumbnailCache.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>
#include <atomic>

namespace {

// Lives until it has emitted finished, which Qt waits for even after a cancel.
class ThumbnailResponse : public QQuickImageResponse {
public:
    ThumbnailResponse(QString url, QSize requestedSize) : m_url(std::move(url)), m_requestedSize(requestedSize)
    {
        // The cache belongs to the UI thread; the engine asks from its loader thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { detach(fetch(), "drawing a thumbnail"); },
                                  Qt::QueuedConnection);
    }

    QQuickTextureFactory *textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_error; }
    void cancel() override { m_cancelled = true; }

private:
    QCoro::Task<> fetch()
    {
        ThumbnailCache &cache = ThumbnailCache::instance();
        const std::optional<MediaItem> item = cache.itemForUrl(m_url);
        if (m_cancelled || !item) {
            fail(QStringLiteral("No picture is known for %1.").arg(m_url));
            co_return;
        }
        QCoro::Task<std::optional<QByteArray>> fetching = cache.thumbnail(*item);
        const std::optional<QByteArray> bytes = co_await fetching;
        if (!bytes || bytes->isEmpty() || m_cancelled) {
            fail(QStringLiteral("There is no picture of %1.").arg(m_url));
            co_return;
        }
        // The worker hands the picture straight to the engine.
        cache.workers().start([this, bytes = *bytes] {
            if (!m_cancelled)
                m_image = ThumbnailProvider::decodeToCover(bytes, m_requestedSize, &m_error);
            if (m_image.isNull() && m_error.isEmpty())
                m_error = QStringLiteral("The picture was no longer needed.");
            emit finished();
        });
    }

    void fail(QString error)
    {
        m_error = std::move(error);
        emit finished();
    }

    QString m_url;
    QSize m_requestedSize;
    QImage m_image;
    QString m_error;
    std::atomic<bool> m_cancelled = false;
};

} // namespace

QQuickImageResponse *ThumbnailProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    return new ThumbnailResponse(QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
}

QImage ThumbnailProvider::decodeToCover(const QByteArray &bytes, const QSize &cover, QString *error)
{
    if (bytes.size() > PictureDecoder::maxEncodedBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Small pictures are stored upright; a demonstration poster may carry its orientation.
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (!original.isValid() || qint64(original.width()) * original.height() > PictureDecoder::maxPixels) {
        if (error)
            *error = QStringLiteral("The picture is not one that can be shown.");
        return {};
    }
    if (cover.isValid() && !cover.isEmpty()) {
        const double scale = std::max(double(cover.width()) / original.width(), double(cover.height()) / original.height());
        if (scale < 1.0)
            reader.setScaledSize((QSizeF(original) * scale).toSize().expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}
