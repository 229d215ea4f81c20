#pragma once

#include <QtQuick/QQuickAsyncImageProvider>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

// Serves "image://thumbnails/<item url>": the item's picture decoded and downscaled on a worker
// thread, never on the UI thread.
class ThumbnailProvider : public QQuickAsyncImageProvider {
public:
    ThumbnailProvider();
    ~ThumbnailProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // Reads just enough of an encoded picture to fill `cover` (cropping the overflow), letting the
    // JPEG decoder skip the pixels it would throw away.
    [[nodiscard]] static QImage decodeToCover(const QByteArray &bytes, const QSize &cover, QString *error = nullptr);

private:
    // A child of the application as well: Qt may keep the provider past the application's end, and
    // decodes still running then would read the library data while the process frees it.
    QPointer<QThreadPool> m_pool;
};
