/*
 * Plays an animation held in memory and paints its current frame into the item. setBytes checks
 * the size, builds a buffer with a movie on top and starts playback; each frame the movie reports
 * schedules a repaint, and paint then asks the movie for its current image. Both objects exist
 * only while there is something valid to play.
 */
#include "media/preview/AnimatedPicture.h"

#include "media/PictureDecoder.h"

#include <QtGui/QImageReader>
#include <QtGui/QPainter>

AnimatedPicture::AnimatedPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

AnimatedPicture::~AnimatedPicture()
{
    stop();
}

void AnimatedPicture::stop()
{
    if (m_movie)
        m_movie->stop();
    // The movie reads through a raw pointer to the buffer, so it has to go first.
    m_movie.reset();
    m_buffer.reset();
}

void AnimatedPicture::setBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    stop();
    m_bytes = bytes;
    bool valid = false;
    if (!bytes.isEmpty() && bytes.size() <= PictureDecoder::maxEncodedBytes) {
        QBuffer probe;
        probe.setData(bytes);
        QImageReader reader(&probe);
        const QSize size = reader.size();
        // Checked before a movie is built. The product is taken in 64 bits because two int sides
        // can overflow an int.
        if (size.isValid() && qint64(size.width()) * qint64(size.height()) <= PictureDecoder::maxPixels) {
            m_buffer = std::make_unique<QBuffer>();
            m_buffer->setData(m_bytes);
            m_buffer->open(QIODevice::ReadOnly);
            m_movie = std::make_unique<QMovie>(m_buffer.get());
            m_movie->setCacheMode(QMovie::CacheNone);
            valid = m_movie->isValid();
            connect(m_movie.get(), &QMovie::frameChanged, this, [this] {
                update();
                emit frameChanged();
            });
            if (valid)
                m_movie->start();
        }
    }
    if (!valid)
        stop();
    m_valid = valid;
    emit bytesChanged();
    // Emitted even if the flag is unchanged, because frameCount shares this signal and may differ
    // between two valid animations.
    emit validChanged();
    update();
}

int AnimatedPicture::frameCount() const
{
    return m_movie ? m_movie->frameCount() : 0;
}

int AnimatedPicture::currentFrame() const
{
    return m_movie ? m_movie->currentFrameNumber() : -1;
}

void AnimatedPicture::paint(QPainter *painter)
{
    if (!m_movie)
        return;
    const QImage frame = m_movie->currentImage();
    if (frame.isNull())
        return;
    QSizeF fitted = frame.size();
    fitted.scale(size(), Qt::KeepAspectRatio);
    // Centres the fitted frame: a 200 by 100 frame in a 400 by 300 item becomes 400 by 200, placed
    // at (0, 50).
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, frame);
}
