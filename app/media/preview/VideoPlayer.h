#pragma once

#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <memory>
#include <qcoro/qcorotask.h>

class MediaPreview;
class QThread;
class VideoBytes;
struct mpv_handle;

namespace VideoPlayback {
struct Shared;
class FrameRenderer;
} // namespace VideoPlayback

// The current video of a preview, played by libmpv and drawn into the scene: the bytes come a
// piece at a time through VideoBytes, frames are rendered in software on a thread of the item's
// own and shown fitted into the item, turned as the file says it is meant to be seen. Each item
// plays one video; it goes with the item.
class VideoPlayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaPreview *preview READ preview WRITE setPreview NOTIFY previewChanged)
    // "opening", "open" or "error"
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY statusChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY playbackChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY playbackChanged)
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY playbackChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY playbackChanged)
    // The size the video is meant to be seen at (turned), or empty until known.
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoChanged)
    // Clockwise degrees the stored picture is turned by to be upright.
    Q_PROPERTY(int videoRotation READ videoRotation NOTIFY videoChanged)
    Q_PROPERTY(int framesShown READ framesShown NOTIFY frameShown)
public:
    explicit VideoPlayer(QQuickItem *parent = nullptr);
    ~VideoPlayer() override;

    [[nodiscard]] MediaPreview *preview() const { return m_preview; }
    void setPreview(MediaPreview *preview);
    [[nodiscard]] const QString &status() const { return m_status; }
    [[nodiscard]] const QString &failure() const { return m_failure; }
    [[nodiscard]] bool paused() const { return m_paused; }
    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] int volume() const { return m_volume; }
    void setVolume(int volume);
    [[nodiscard]] bool muted() const { return m_muted; }
    void setMuted(bool muted);
    [[nodiscard]] QSize videoSize() const;
    [[nodiscard]] int videoRotation() const { return m_rotation; }
    [[nodiscard]] int framesShown() const { return m_framesShown; }

    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void seek(double seconds);

    // What the player is told before it reads a byte: nothing but the one stream is opened,
    // nothing of the user's or the file's runs, and the demuxer is the one of the file's kind.
    [[nodiscard]] static QList<std::pair<QByteArray, QByteArray>> optionsFor(const QString &fileName);

signals:
    void previewChanged();
    void statusChanged();
    void playbackChanged();
    void positionChanged();
    void videoChanged();
    void frameShown();
    // Playback goes on after opening or a seek: the frames drawn from then on are of the new position.
    void playbackRestarted();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QCoro::Task<> start();
    void play(std::shared_ptr<VideoBytes> bytes);
    void fail(const QString &failure);
    void drainEvents();
    void takeFrame(const QImage &frame);
    void updateTarget();
    void setStatus(const QString &status);

    QPointer<MediaPreview> m_preview;
    bool m_started = false;
    QString m_name;
    QString m_status = QStringLiteral("opening");
    QString m_failure;
    bool m_paused = false;
    double m_position = 0;
    double m_duration = 0;
    int m_volume = 100;
    bool m_muted = false;
    QSize m_stored;
    int m_rotation = 0;
    int m_framesShown = 0;
    QImage m_frame;
    bool m_frameChanged = false;

    mpv_handle *m_mpv = nullptr;
    std::shared_ptr<VideoPlayback::Shared> m_shared;
    // Given to libmpv's stream callbacks: a heap copy of m_shared, freed after the player.
    void *m_streamUserData = nullptr;
    QThread *m_renderThread = nullptr;
    VideoPlayback::FrameRenderer *m_renderer = nullptr;
};
