#pragma once

#include <QtQuick/QQuickAsyncImageProvider>

// Serves "image://thumbnails/<item url>": the item's small picture from the thumbnail cache,
// decoded and cut to the requested size on a worker thread, never on the UI thread. A request
// the view no longer needs is dropped before it reaches the pod.
class ThumbnailProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // Reads just enough of an encoded picture to fill `cover` (cropping the overflow), letting the
    // JPEG decoder skip the pixels it would throw away.
    [[nodiscard]] static QImage decodeToCover(const QByteArray &bytes, const QSize &cover, QString *error = nullptr);
};
