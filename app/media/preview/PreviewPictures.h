#pragma once

#include <QtCore/QMutex>
#include <QtCore/QHash>
#include <QtGui/QImage>
#include <QtQuick/QQuickImageProvider>

// Pictures the preview has decoded on a worker, held until the preview lets them go, and served
// to its Image items as "image://preview/<id>". Decoding never happens here: the provider only
// hands over what is already upright and within the decoder's caps.
class PreviewPictures {
public:
    [[nodiscard]] static PreviewPictures &instance();

    // A new id for the image, never reused.
    [[nodiscard]] QString add(QImage image);
    void remove(const QString &id);
    [[nodiscard]] QImage take(const QString &id) const;
    [[nodiscard]] int count() const;

private:
    PreviewPictures() = default;
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
    quint64 m_next = 0;
};

class PreviewImageProvider : public QQuickImageProvider {
public:
    PreviewImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
