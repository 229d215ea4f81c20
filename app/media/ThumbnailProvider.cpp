#include "media/ThumbnailProvider.h"

#include "core/Detach.h"
#include "core/Log.h"
#include "media/PictureDecoder.h"
#include "media/ThumbnailCache.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>
#include <atomic>

namespace {

class ThumbnailResponse;

// What the UI thread and the workers share of one request. The engine may delete the response
// before the pod has answered (when it shuts down): whoever finishes the job checks that it is
// still there, under the lock that its destructor takes.
struct ThumbnailJob {
    QString url;
    QSize requestedSize;
    std::atomic<bool> cancelled = false;
    QMutex mutex;
    ThumbnailResponse *response = nullptr;

    void finish(QImage image, QString error);
};

// Lives until it has emitted finished, which Qt waits for even after a cancel.
class ThumbnailResponse : public QQuickImageResponse {
public:
    ThumbnailResponse(QString url, QSize requestedSize) : m_job(std::make_shared<ThumbnailJob>())
    {
        m_job->url = std::move(url);
        m_job->requestedSize = requestedSize;
        m_job->response = this;
        // The cache belongs to the UI thread; the engine asks from its loader thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [job = m_job] { detach(fetch(job), "drawing a thumbnail"); },
                                  Qt::QueuedConnection);
    }

    ~ThumbnailResponse() override
    {
        const QMutexLocker lock(&m_job->mutex);
        m_job->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_error; }
    void cancel() override { m_job->cancelled = true; }

    void deliver(QImage image, QString error)
    {
        m_image = std::move(image);
        m_error = std::move(error);
        emit finished();
    }

private:
    static QCoro::Task<> fetch(std::shared_ptr<ThumbnailJob> job)
    {
        ThumbnailCache &cache = ThumbnailCache::instance();
        const std::optional<MediaItem> item = cache.itemForUrl(job->url);
        if (job->cancelled || !item) {
            job->finish({}, QStringLiteral("No picture is known for %1.").arg(job->url));
            co_return;
        }
        QCoro::Task<std::optional<QByteArray>> fetching = cache.thumbnail(*item);
        const std::optional<QByteArray> bytes = co_await fetching;
        if (!bytes || bytes->isEmpty() || job->cancelled) {
            job->finish({}, QStringLiteral("There is no picture of %1.").arg(job->url));
            co_return;
        }
        // The worker hands the picture straight to the engine.
        cache.workers().start([job, bytes = *bytes] {
            QString error;
            QImage image;
            if (!job->cancelled)
                image = ThumbnailProvider::decodeToCover(bytes, job->requestedSize, &error);
            if (image.isNull() && error.isEmpty())
                error = QStringLiteral("The picture was no longer needed.");
            job->finish(std::move(image), std::move(error));
        });
    }

    std::shared_ptr<ThumbnailJob> m_job;
    QImage m_image;
    QString m_error;
};

void ThumbnailJob::finish(QImage image, QString error)
{
    const QMutexLocker lock(&mutex);
    if (response)
        response->deliver(std::move(image), std::move(error));
}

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
