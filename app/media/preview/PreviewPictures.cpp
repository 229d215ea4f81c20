/*
 * A mutex-guarded store of images by id: the preview adds and removes them, while the image
 * provider looks them up from the engine's loading thread.
 */
#include "media/preview/PreviewPictures.h"

PreviewPictures &PreviewPictures::instance()
{
    static PreviewPictures pictures;
    return pictures;
}

QString PreviewPictures::add(QImage image)
{
    const QMutexLocker lock(&m_mutex);
    const QString id = QString::number(++m_next);
    m_images.insert(id, std::move(image));
    return id;
}

void PreviewPictures::remove(const QString &id)
{
    const QMutexLocker lock(&m_mutex);
    m_images.remove(id);
}

// Leaves the entry in place, so that the engine can ask for the same id again; an unknown id gives
// a null image.
QImage PreviewPictures::take(const QString &id) const
{
    const QMutexLocker lock(&m_mutex);
    return m_images.value(id);
}

int PreviewPictures::count() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_images.size());
}

PreviewImageProvider::PreviewImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQuickImageProvider::ForceAsynchronousImageLoading)
{
}

// A request for "7#2" is answered with picture "7".
QImage PreviewImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    // The id may carry a suffix that only makes the engine ask again.
    const QImage image = PreviewPictures::instance().take(id.section(u'#', 0, 0));
    if (size)
        *size = image.size();
    return image;
}
