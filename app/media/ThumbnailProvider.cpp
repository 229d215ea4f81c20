#include "media/ThumbnailProvider.h"

#include "core/Log.h"
#include "core/QuelvioError.h"
#include "library/DemoLibrary.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>

namespace {

// The bytes that stand for an item's picture: the photo itself, or a video's poster.
QByteArray pictureBytesOf(const QString &url)
{
    for (const MediaItem &item : DemoLibrary::items()) {
        if (item.url() != url)
            continue;
        if (item.isVideo())
            return DemoLibrary::poster(item).value_or(QByteArray());
        return DemoLibrary::read(item);
    }
    throw QuelvioError(QStringLiteral("No picture is known for %1.").arg(url));
}

class ThumbnailResponse : public QQuickImageResponse, public QRunnable {
public:
    ThumbnailResponse(QString url, QSize requestedSize) : m_url(std::move(url)), m_requestedSize(requestedSize)
    {
        setAutoDelete(false);
    }

    QQuickTextureFactory *textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_error; }

    void run() override
    {
        try {
            m_image = ThumbnailProvider::decodeToCover(pictureBytesOf(m_url), m_requestedSize, &m_error);
        } catch (const QuelvioError &failure) {
            m_error = failure.text();
        }
        if (!m_error.isEmpty())
            QUELVIO_LOG << "could not draw a thumbnail: " << m_error;
        emit finished();
    }

private:
    QString m_url;
    QSize m_requestedSize;
    QImage m_image;
    QString m_error;
};

} // namespace

ThumbnailProvider::ThumbnailProvider() : m_pool(new QThreadPool(QCoreApplication::instance()))
{
    m_pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    // Quitting waits for the decodes already running, not for those nobody started yet.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, m_pool, &QThreadPool::clear);
}

ThumbnailProvider::~ThumbnailProvider()
{
    if (m_pool)
        m_pool->clear();
    delete m_pool;
}

QQuickImageResponse *ThumbnailProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new ThumbnailResponse(QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
    m_pool->start(response);
    return response;
}

QImage ThumbnailProvider::decodeToCover(const QByteArray &bytes, const QSize &cover, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (cover.isValid() && !cover.isEmpty() && original.isValid()) {
        const double scale = std::max(double(cover.width()) / original.width(), double(cover.height()) / original.height());
        if (scale < 1.0)
            reader.setScaledSize((QSizeF(original) * scale).toSize().expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}
