/*
 * Plays the preview's current video through libmpv and paints it as a Qt Quick item. start() opens
 * the bytes, and play() sets up the player, its stream callbacks and a render thread before it
 * loads the one stream address. A read blocks a libmpv thread in fill() while the UI thread
 * fetches the piece; finished frames travel from the render thread to the UI thread, which hands
 * them to the scene graph. Player events are drained on the UI thread and become the item's
 * properties. The mutex in Shared joins the reading side with the item's teardown.
 */
#include "media/preview/VideoPlayer.h"

#include "core/Detach.h"
#include "core/Log.h"
#include "core/QuelvioError.h"
#include "media/preview/MediaPreview.h"
#include "media/preview/VideoBytes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTransformNode>
#include <atomic>
#include <condition_variable>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>
#include <mutex>

namespace VideoPlayback {

// The only address the player is given; its stream callbacks answer nothing else.
constexpr char streamUrl[] = "quelvio://video";
// Bytes asked of the pod at a time: small after opening or a seek, so that the first frame waits
// for little more than it needs, and doubling while the player reads on, so that playback is not
// one request per packet (a server may read a file from its start for every range it answers).
constexpr qint64 firstChunk = 1024 * 1024;
constexpr qint64 largestChunk = 8 * 1024 * 1024;

QString failureText(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const QuelvioError *>(&failure))
        return error->text();
    return QString::fromUtf8(failure.what());
}

// One read waiting for the pod: filled on the thread of the session, waited for on libmpv's.
struct PendingRead {
    qint64 from = 0;
    qint64 count = 0;
    // Guarded by Shared's mutex. Done with no bytes tells fill() that the read failed or was
    // turned away.
    bool done = false;
    QByteArray bytes;
};

// What the player's streams share with the item: the bytes, and the way to stop every read at
// once when the item goes. Outlives the libmpv handle.
struct Shared {
    std::shared_ptr<VideoBytes> bytes; // set before the player opens a stream, used on the UI thread only
    // Copied from the bytes before the stream is loaded, so that libmpv's threads can use it
    // without touching VideoBytes.
    qint64 size = 0;
    std::mutex mutex;
    std::condition_variable woken;
    // Set once, by the item's destructor, under the mutex.
    bool closing = false;
    QString failure; // the first read that failed, for the message
};

// Runs on the UI thread and holds both pointers by value, so an answer that comes after fill() has
// given up still finds its objects alive. The mutex is taken after the await, so it is not held
// while the request is under way.
QCoro::Task<> serve(std::shared_ptr<Shared> shared, std::shared_ptr<PendingRead> read)
{
    QByteArray bytes;
    QString failure;
    try {
        QCoro::Task<QByteArray> reading = shared->bytes->read(read->from, read->count);
        bytes = co_await reading;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    const std::lock_guard lock(shared->mutex);
    if (!failure.isEmpty() && shared->failure.isEmpty())
        shared->failure = failure;
    read->bytes = std::move(bytes);
    read->done = true;
    shared->woken.notify_all();
}

// One stream libmpv opened, read on libmpv's thread.
struct Stream {
    std::shared_ptr<Shared> shared;
    qint64 position = 0;
    // The cache covers content from cacheStart up to cacheStart plus its size. It holds one piece,
    // which the next fill() replaces.
    qint64 cacheStart = 0;
    QByteArray cache;
    qint64 chunk = firstChunk;
    bool cancelled = false; // under shared->mutex
};

// Fetches the piece that starts at the stream's position and blocks until it arrives, fails, or
// the stream is cancelled or the item closes. On false the former cache stays as it was.
bool fill(Stream &stream, qint64 count)
{
    // A new stream counts as reading on, since 0 equals 0 + 0, so its pieces run 2, 4, 8 and again
    // 8 MiB. A jump elsewhere starts over with 1 MiB.
    const bool readingOn = stream.position == stream.cacheStart + stream.cache.size();
    stream.chunk = readingOn ? std::min(stream.chunk * 2, largestChunk) : firstChunk;
    auto read = std::make_shared<PendingRead>();
    read->from = stream.position;
    read->count = std::max(count, stream.chunk);
    std::shared_ptr<Shared> shared = stream.shared;
    // The session and its network client live on the UI thread: the request starts there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared, read] {
            {
                // A request may still sit in the event queue when the item goes; it is then ended
                // without asking the pod.
                const std::lock_guard lock(shared->mutex);
                if (shared->closing) {
                    read->done = true;
                    shared->woken.notify_all();
                    return;
                }
            }
            // The lock has to be released by now: with bytes in memory serve() can finish within
            // this call, and it takes the same mutex.
            detach(serve(shared, read), "reading a piece of a video");
        },
        Qt::QueuedConnection);
    std::unique_lock lock(shared->mutex);
    // The condition is checked before waiting, so an answer that came before the lock was taken is
    // not missed.
    shared->woken.wait(lock, [&] { return read->done || shared->closing || stream.cancelled; });
    if (!read->done || read->bytes.isEmpty())
        return false;
    stream.cacheStart = read->from;
    stream.cache = std::move(read->bytes);
    return true;
}

// Returns 0 at the end, -1 on failure and otherwise the bytes copied, which may be fewer than
// asked for. With a 4 MiB cache starting at 2 MiB and the position at 5 MiB, the offset is 3 MiB
// and at most 1 MiB is copied; the rest waits for the next call.
int64_t readStream(void *cookie, char *buffer, uint64_t count)
{
    auto &stream = *static_cast<Stream *>(cookie);
    if (stream.position >= stream.shared->size)
        return 0;
    const bool cached = stream.position >= stream.cacheStart && stream.position < stream.cacheStart + stream.cache.size();
    if (!cached && !fill(stream, qint64(count)))
        return -1;
    const qint64 offset = stream.position - stream.cacheStart;
    const qint64 taken = std::min<qint64>(qint64(count), stream.cache.size() - offset);
    std::memcpy(buffer, stream.cache.constData() + offset, size_t(taken));
    stream.position += taken;
    return taken;
}

// Just moves the position; the next read finds out whether the cache still covers it. The end
// itself is a valid target, where reading returns 0.
int64_t seekStream(void *cookie, int64_t offset)
{
    auto &stream = *static_cast<Stream *>(cookie);
    if (offset < 0 || offset > stream.shared->size)
        return MPV_ERROR_UNSUPPORTED;
    stream.position = offset;
    return offset;
}

int64_t sizeOfStream(void *cookie)
{
    return static_cast<Stream *>(cookie)->shared->size;
}

// Frees the stream's share of Shared; a request still under way holds its own.
void closeStream(void *cookie)
{
    delete static_cast<Stream *>(cookie);
}

// Comes from another thread than the one blocked in fill(), so the flag is set under the mutex and
// the waiter woken.
void cancelStream(void *cookie)
{
    auto &stream = *static_cast<Stream *>(cookie);
    const std::lock_guard lock(stream.shared->mutex);
    stream.cancelled = true;
    stream.shared->woken.notify_all();
}

int openStream(void *userData, char *uri, mpv_stream_cb_info *info)
{
    if (qstrcmp(uri, streamUrl) != 0)
        return MPV_ERROR_LOADING_FAILED;
    auto *stream = new Stream;
    // Copies the shared pointer, so the stream keeps Shared alive by itself until closeStream().
    stream->shared = *static_cast<std::shared_ptr<Shared> *>(userData);
    info->cookie = stream;
    info->read_fn = readStream;
    info->seek_fn = seekStream;
    info->size_fn = sizeOfStream;
    info->close_fn = closeStream;
    info->cancel_fn = cancelStream;
    return 0;
}

// Draws the player's frames in software, on a thread of its own so that the UI thread only
// uploads finished pictures.
class FrameRenderer : public QObject {
public:
    FrameRenderer(mpv_handle *player, std::function<void(QImage)> deliver) : m_player(player), m_deliver(std::move(deliver)) {}

    // Both sides go into one atomic value, width in the upper 32 bits, so that the render thread
    // cannot see a new width with an old height.
    void setTarget(QSize size) { m_target.store(uint64_t(size.width()) << 32 | uint32_t(size.height())); }

    // Like end() and render(), runs on the renderer's own thread. False means that libmpv gave no
    // render context.
    bool begin()
    {
        mpv_render_param parameters[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&m_context, m_player, parameters) < 0)
            return false;
        mpv_render_context_set_update_callback(
            m_context,
            [](void *self) {
                auto *renderer = static_cast<FrameRenderer *>(self);
                // libmpv calls this on its own threads and forbids calls back into it from here,
                // so the work is queued. The flag folds a burst of updates into one queued render.
                if (!renderer->m_pending.exchange(true))
                    QMetaObject::invokeMethod(renderer, [renderer] { renderer->render(); }, Qt::QueuedConnection);
            },
            this);
        return true;
    }

    void end()
    {
        if (!m_context)
            return;
        // The callback goes first, so that no update is announced for a context being freed. A
        // render() still queued then finds a null context and returns.
        mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
        mpv_render_context_free(std::exchange(m_context, nullptr));
    }

private:
    void render()
    {
        // Cleared before the update is read, so that a frame announced from here on queues another
        // render and is not lost.
        m_pending = false;
        if (!m_context || !(mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME))
            return;
        int64_t width = 0;
        int64_t height = 0;
        if (mpv_get_property(m_player, "dwidth", MPV_FORMAT_INT64, &width) < 0 || mpv_get_property(m_player, "dheight", MPV_FORMAT_INT64, &height) < 0
            || width <= 0 || height <= 0)
            return;
        const uint64_t packed = m_target.load();
        QSize target(int(packed >> 32), int(packed & 0xFFFFFFFF));
        QSize size{int(width), int(height)};
        // No larger than the video or the screen area: a 4K video in a small window is scaled once, here.
        if (target.isValid() && (size.width() > target.width() || size.height() > target.height()))
            size.scale(target, Qt::KeepAspectRatio);
        // An item without a size yet gives a target of 0x0, which scales the picture to nothing;
        // the image still needs some pixels to be drawn into.
        size = size.expandedTo({2, 2});
        QImage image(size, QImage::Format_RGBX8888);
        int dimensions[2] = {size.width(), size.height()};
        size_t stride = size_t(image.bytesPerLine());
        // Four bytes a pixel, the last one unused, which matches the byte order of
        // Format_RGBX8888.
        char format[] = "rgb0";
        mpv_render_param parameters[] = {
            {MPV_RENDER_PARAM_SW_SIZE, dimensions},
            {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_render(m_context, parameters) >= 0)
            m_deliver(std::move(image));
    }

    mpv_handle *m_player;
    std::function<void(QImage)> m_deliver;
    mpv_render_context *m_context = nullptr;
    std::atomic<bool> m_pending = false;
    std::atomic<uint64_t> m_target = 0;
};

// "Film.MOV" gives "mp4"; an extension outside the list gives an empty string.
QString demuxerFor(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    // MP4 and QuickTime share one demuxer in libavformat.
    if (extension == u"mp4" || extension == u"mov" || extension == u"m4v" || extension == u"3gp")
        return QStringLiteral("mp4");
    return {};
}

// Handed to mpv_observe_property in play() and returned as reply_userdata, by which drainEvents()
// tells the properties apart.
enum Observed : uint64_t { timePos = 1, durationId, pauseId, volumeId, muteId, widthId, heightId, rotationId };

} // namespace VideoPlayback

using namespace VideoPlayback;

VideoPlayer::VideoPlayer(QQuickItem *parent) : QQuickItem(parent), m_shared(std::make_shared<Shared>())
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents);
}

// The order matters. Waiting reads are released first, because mpv_terminate_destroy waits for
// libmpv's threads, and they would be waiting for requests that this very thread has to run. The
// render context must be freed before the player is destroyed.
VideoPlayer::~VideoPlayer()
{
    if (m_mpv)
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    {
        // A read waiting for the pod returns at once; one that starts later finds the player closing.
        const std::lock_guard lock(m_shared->mutex);
        m_shared->closing = true;
        m_shared->woken.notify_all();
    }
    if (m_renderThread) {
        // Ends the renderer on its own thread and waits, so that no render is under way when the
        // thread is stopped and both objects are deleted.
        QMetaObject::invokeMethod(m_renderer, [renderer = m_renderer] { renderer->end(); }, Qt::BlockingQueuedConnection);
        m_renderThread->quit();
        m_renderThread->wait();
        delete m_renderer;
        delete m_renderThread;
    }
    if (m_mpv)
        mpv_terminate_destroy(m_mpv);
    // Goes last: until the player is destroyed, openStream() may still read it.
    delete static_cast<std::shared_ptr<Shared> *>(m_streamUserData);
}

// Playback starts once, by whichever comes second, the preview or the component's completion.
// Another preview set after that does not restart it.
void VideoPlayer::setPreview(MediaPreview *preview)
{
    if (m_preview == preview)
        return;
    m_preview = preview;
    emit previewChanged();
    if (isComponentComplete() && !m_started && m_preview)
        detach(start(), "opening a video");
}

void VideoPlayer::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_started && m_preview)
        detach(start(), "opening a video");
}

// Settings that play() applies before mpv_initialize; one refused option ends the start. "vo" must
// be "libmpv" for the frames to reach FrameRenderer, and "keep-open" holds the last picture at the
// end instead of unloading the file, so that seeking back still works.
QList<std::pair<QByteArray, QByteArray>> VideoPlayer::optionsFor(const QString &fileName)
{
    QList<std::pair<QByteArray, QByteArray>> options{
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"access-references", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"cover-art-auto", "no"},
        {"resume-playback", "no"},
        {"save-position-on-quit", "no"},
        {"load-unsafe-playlists", "no"},
        {"terminal", "no"},
        {"vo", "libmpv"},
        {"hwdec", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"keep-open", "yes"},
        // A machine without sound still shows the picture.
        {"audio-fallback-to-null", "yes"},
        // Memory stays bounded for long videos: what is read ahead and kept for seeking back.
        {"demuxer-max-bytes", "32MiB"},
        {"demuxer-max-back-bytes", "16MiB"},
        // libmpv 0.35's software renderer aborts the process on some rotated videos: the frame
        // is drawn as stored and the item turns it.
        {"video-rotate", "no"},
    };
    // The file's own kind decides how it is read, so that a playlist, a manifest or a reference
    // file named like a video is refused rather than followed.
    const QString demuxer = demuxerFor(fileName);
    options.append(std::pair<QByteArray, QByteArray>("demuxer", "lavf"));
    // Other extensions are read as MP4 too, so "clip.mkv" does not leave the format to be probed
    // from its content.
    options.append(std::pair<QByteArray, QByteArray>("demuxer-lavf-format", demuxer.isEmpty() ? QByteArray("mp4") : demuxer.toUtf8()));
    return options;
}

QCoro::Task<> VideoPlayer::start()
{
    // Set before the first suspension, so that a property change during the wait cannot start a
    // second opening.
    m_started = true;
    QPointer<VideoPlayer> self(this);
    const std::optional<MediaItem> item = m_preview ? m_preview->current() : std::nullopt;
    if (!item) {
        fail(QStringLiteral("There is no video to play."));
        co_return;
    }
    m_name = item->name();
    std::shared_ptr<VideoBytes> bytes;
    QString failure;
    try {
        QCoro::Task<std::shared_ptr<VideoBytes>> opening = VideoBytes::open(*item);
        bytes = co_await opening;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // The item may have been destroyed during the await; from here its members may be touched only
    // if the pointer still holds.
    if (!self)
        co_return;
    if (!bytes) {
        fail(failure);
        co_return;
    }
    play(std::move(bytes));
}

// Options go in before mpv_initialize, and the stream protocol, observers and render context are
// in place before the file is loaded. On failure the parts already made stay for the destructor to
// release.
void VideoPlayer::play(std::shared_ptr<VideoBytes> bytes)
{
    m_shared->bytes = std::move(bytes);
    m_shared->size = m_shared->bytes->size();
    m_mpv = mpv_create();
    if (!m_mpv) {
        fail(QStringLiteral("The video player could not be started."));
        return;
    }
    for (const auto &[name, value] : optionsFor(m_name)) {
        if (const int code = mpv_set_option_string(m_mpv, name.constData(), value.constData()); code < 0) {
            fail(QStringLiteral("The video player refused the option %1: %2.").arg(QString::fromUtf8(name), QString::fromUtf8(mpv_error_string(code))));
            return;
        }
    }
    if (const int code = mpv_initialize(m_mpv); code < 0) {
        fail(QStringLiteral("The video player could not be started: %1.").arg(QString::fromUtf8(mpv_error_string(code))));
        return;
    }
    // libmpv keeps a plain pointer, so a shared pointer of its own lies on the heap until the
    // destructor deletes it.
    m_streamUserData = new std::shared_ptr<Shared>(m_shared);
    mpv_stream_cb_add_ro(m_mpv, "quelvio", m_streamUserData, openStream);
    mpv_observe_property(m_mpv, timePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, durationId, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, pauseId, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, volumeId, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, muteId, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, widthId, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, heightId, "dheight", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, rotationId, "current-tracks/video/demux-rotation", MPV_FORMAT_INT64);
    // The wakeup comes on a libmpv thread, where client calls are forbidden, so the events are
    // drained later on the UI thread.
    mpv_set_wakeup_callback(
        m_mpv, [](void *self) { QMetaObject::invokeMethod(static_cast<VideoPlayer *>(self), &VideoPlayer::drainEvents, Qt::QueuedConnection); },
        this);

    m_renderThread = new QThread;
    m_renderThread->setObjectName(QStringLiteral("video frames"));
    QPointer<VideoPlayer> self(this);
    // Runs on the render thread; queuing hands the frame to the item's thread, and Qt drops calls
    // still queued for an item that is destroyed.
    m_renderer = new FrameRenderer(m_mpv, [this](QImage frame) {
        QMetaObject::invokeMethod(this, [this, frame = std::move(frame)] { takeFrame(frame); }, Qt::QueuedConnection);
    });
    m_renderer->moveToThread(m_renderThread);
    m_renderThread->start();
    updateTarget();
    bool rendering = false;
    // Waiting here keeps the captured reference valid and has the context ready before "loadfile",
    // as libmpv's video output needs it.
    QMetaObject::invokeMethod(m_renderer, [&rendering, renderer = m_renderer] { rendering = renderer->begin(); }, Qt::BlockingQueuedConnection);
    if (!rendering) {
        fail(QStringLiteral("The video player could not draw the video."));
        return;
    }
    const char *command[] = {"loadfile", streamUrl, nullptr};
    // Returns at once; success or failure to load arrives as an event in drainEvents().
    mpv_command_async(m_mpv, 0, command);
}

void VideoPlayer::fail(const QString &failure)
{
    // Stored before the status changes, so that a handler of statusChanged already finds the text.
    m_failure = failure;
    setStatus(QStringLiteral("error"));
}

void VideoPlayer::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void VideoPlayer::drainEvents()
{
    // One wakeup can stand for several events, so the queue is emptied with a timeout of 0, which
    // does not block the UI.
    while (m_mpv) {
        const mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_PLAYBACK_RESTART:
            emit playbackRestarted();
            break;
        case MPV_EVENT_FILE_LOADED:
            // Checked so that a late load event does not turn an error back into "open".
            if (m_status == u"opening")
                setStatus(QStringLiteral("open"));
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (end->reason != MPV_END_FILE_REASON_ERROR)
                break;
            QString readFailure;
            {
                const std::lock_guard lock(m_shared->mutex);
                readFailure = m_shared->failure;
            }
            // The text of the failed read says more than libmpv's error code, which just knows
            // that the stream broke.
            fail(readFailure.isEmpty() ? QStringLiteral("The player could not read it: %1.").arg(QString::fromUtf8(mpv_error_string(end->error)))
                                       : readFailure);
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<const mpv_event_property *>(event->data);
            // A property that is unavailable for now comes without a value: the volume keeps its
            // last value, the others fall back to zero or false.
            const bool known = property->format != MPV_FORMAT_NONE && property->data;
            switch (event->reply_userdata) {
            case timePos:
                m_position = known ? *static_cast<double *>(property->data) : 0;
                emit positionChanged();
                break;
            case durationId:
                m_duration = known ? *static_cast<double *>(property->data) : 0;
                emit playbackChanged();
                break;
            case pauseId:
                m_paused = known && *static_cast<int *>(property->data);
                emit playbackChanged();
                break;
            case volumeId:
                m_volume = known ? int(std::lround(*static_cast<double *>(property->data))) : m_volume;
                emit playbackChanged();
                break;
            case muteId:
                m_muted = known && *static_cast<int *>(property->data);
                emit playbackChanged();
                break;
            case widthId:
                m_stored.setWidth(known ? int(*static_cast<int64_t *>(property->data)) : 0);
                emit videoChanged();
                updateTarget();
                break;
            case heightId:
                m_stored.setHeight(known ? int(*static_cast<int64_t *>(property->data)) : 0);
                emit videoChanged();
                updateTarget();
                break;
            case rotationId:
                // Brought into 0 to 359, since % keeps the sign: -90 becomes 270, and 450 becomes
                // 90.
                m_rotation = known ? int(((*static_cast<int64_t *>(property->data) % 360) + 360) % 360) : 0;
                emit videoChanged();
                updateTarget();
                // Rotation is applied when painting, so the picture already shown has to be
                // redrawn even without a new frame.
                update();
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
}

// The size as seen: 1920x1080 stored with a rotation of 90 gives 1080x1920. Empty until both sides
// are known.
QSize VideoPlayer::videoSize() const
{
    if (m_stored.width() <= 0 || m_stored.height() <= 0)
        return {};
    return m_rotation % 180 == 0 ? m_stored : m_stored.transposed();
}

// m_volume is left alone here; it follows when libmpv reports the change. The same holds for
// setMuted() and togglePause().
void VideoPlayer::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    if (!m_mpv || volume == m_volume)
        return;
    double value = volume;
    // libmpv copies the value during the call, so a local variable is enough.
    mpv_set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void VideoPlayer::setMuted(bool muted)
{
    if (!m_mpv || muted == m_muted)
        return;
    int value = muted;
    mpv_set_property_async(m_mpv, 0, "mute", MPV_FORMAT_FLAG, &value);
}

void VideoPlayer::togglePause()
{
    if (!m_mpv)
        return;
    const char *command[] = {"cycle", "pause", nullptr};
    mpv_command_async(m_mpv, 0, command);
}

void VideoPlayer::seek(double seconds)
{
    if (!m_mpv || m_status != u"open")
        return;
    // Milliseconds are kept and negative times become the start: 12.3456 is sent as "12.346", -2
    // as "0.000".
    const QByteArray to = QByteArray::number(std::max(0.0, seconds), 'f', 3);
    const char *command[] = {"seek", to.constData(), "absolute", nullptr};
    mpv_command_async(m_mpv, 0, command);
}

void VideoPlayer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    updateTarget();
    // The new target counts from the next rendered frame; until then, and while paused, the
    // current one is drawn at the new size.
    update();
}

void VideoPlayer::updateTarget()
{
    if (!m_renderer)
        return;
    // The target is in device pixels: an item of 640x360 at a ratio of 2 asks for 1280x720, or
    // 720x1280 if the video is turned by 90.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QSize target = (size() * ratio).toSize();
    // Rendered as stored, turned when drawn.
    if (m_rotation % 180 != 0)
        target.transpose();
    m_renderer->setTarget(target);
}

void VideoPlayer::takeFrame(const QImage &frame)
{
    m_frame = frame;
    // Tells updatePaintNode() to upload. Frames that arrive between two paints replace one
    // another, yet each one counts in m_framesShown.
    m_frameChanged = true;
    ++m_framesShown;
    update();
    emit frameShown();
}

// Called on the scene graph's thread while the UI thread is held, so the members can be read
// without a lock. The node tree is a transform with one image node as its child, and is reused
// from paint to paint.
QSGNode *VideoPlayer::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto *turn = static_cast<QSGTransformNode *>(old);
    QSGImageNode *picture = nullptr;
    if (!turn) {
        turn = new QSGTransformNode;
        picture = window()->createImageNode();
        // Lets the node delete its former texture when it gets the next one; otherwise each frame
        // would leave one behind.
        picture->setOwnsTexture(true);
        picture->setFiltering(QSGTexture::Linear);
        turn->appendChildNode(picture);
        // A new node has no texture yet, so the frame is uploaded even if it was shown before.
        m_frameChanged = true;
    } else {
        picture = static_cast<QSGImageNode *>(turn->firstChild());
    }
    if (m_frameChanged) {
        picture->setTexture(window()->createTextureFromImage(m_frame));
        m_frameChanged = false;
    }
    // Fitted into the item as seen, drawn as stored around the centre and turned into place.
    const QSize seen = m_rotation % 180 == 0 ? m_frame.size() : m_frame.size().transposed();
    // A 1920x1080 frame turned by 90 is seen as 1080x1920 and fits a 400x400 item as 225x400.
    // Transposed back, it is drawn as 400x225 from (-200, -112.5), and the rotation brings it
    // upright.
    QSizeF fitted = QSizeF(seen).scaled(size(), Qt::KeepAspectRatio);
    if (m_rotation % 180 != 0)
        fitted.transpose();
    picture->setRect(QRectF(-fitted.width() / 2, -fitted.height() / 2, fitted.width(), fitted.height()));
    QTransform transform;
    // Qt applies the later call to the points first: the picture turns around its own centre and
    // then moves to the middle of the item.
    transform.translate(width() / 2, height() / 2);
    transform.rotate(m_rotation);
    turn->setMatrix(QMatrix4x4(transform));
    return turn;
}
