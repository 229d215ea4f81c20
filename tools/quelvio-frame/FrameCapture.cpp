/*
 * Takes one still picture from a video with libmpv's software renderer and returns it as a QImage.
 * The capture sets up a paused player, attaches a renderer to it and only then loads the file. It
 * then alternates between player events and a flag set by the renderer's callback until a frame is
 * ready to be drawn, scaled and turned. Failures detected on the way leave as CaptureError, and
 * the two owning pointers release the libmpv handles on return and on throw alike.
 */
#include "FrameCapture.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtGui/QTransform>
#include <atomic>
#include <memory>
#include <mpv/client.h>
#include <mpv/render.h>

namespace FrameCapture {
namespace {

struct PlayerDeleter {
    void operator()(mpv_handle *player) const { mpv_terminate_destroy(player); }
};
struct RendererDeleter {
    void operator()(mpv_render_context *renderer) const { mpv_render_context_free(renderer); }
};
using Player = std::unique_ptr<mpv_handle, PlayerDeleter>;
using Renderer = std::unique_ptr<mpv_render_context, RendererDeleter>;

CaptureError mpvFailure(const char *what, int code)
{
    return CaptureError(QStringLiteral("%1: %2").arg(QLatin1StringView(what), QString::fromUtf8(mpv_error_string(code))));
}

// A player that reads the one local file and nothing else: no configuration, scripts, playlists
// or downloaders, no key bindings, no sound.
Player openPlayer()
{
    Player player(mpv_create());
    if (!player)
        throw CaptureError(QStringLiteral("the video player could not be started"));
    static const std::pair<const char *, const char *> options[] = {
        {"config", "no"},        {"load-scripts", "no"},           {"ytdl", "no"},  {"access-references", "no"},
        {"input-default-bindings", "no"}, {"vo", "libmpv"},        {"pause", "yes"}, {"aid", "no"},
        {"sid", "no"},           {"volume", "0"},                  {"hwdec", "no"}, {"terminal", "no"},
        // The software renderer of libmpv 0.35 aborts on some rotated videos: the frame is
        // rendered as stored and turned here.
        {"video-rotate", "no"},
    };
    // Options go in before mpv_initialize, since some, such as config, only count at start-up. An
    // option this libmpv rejects ends the capture, with the option's name in the message, instead
    // of running without it.
    for (const auto &[name, value] : options) {
        if (const int code = mpv_set_option_string(player.get(), name, value); code < 0)
            throw mpvFailure(name, code);
    }
    if (const int code = mpv_initialize(player.get()); code < 0)
        throw mpvFailure("starting the video player", code);
    return player;
}

// Empty when the property is unavailable, so a caller can tell that from a real zero.
std::optional<qint64> intProperty(mpv_handle *player, const char *name)
{
    int64_t value = 0;
    if (mpv_get_property(player, name, MPV_FORMAT_INT64, &value) < 0)
        return std::nullopt;
    return value;
}

// Shrinks but never enlarges: with a limit of 512, 1920 x 1080 becomes 512 x 288. A 4000 x 2 strip
// would round down to a height of 0, so each side is kept at 1 or more.
QSize fitted(QSize size, int longestSide)
{
    if (std::max(size.width(), size.height()) > longestSide)
        size.scale(longestSide, longestSide, Qt::KeepAspectRatio);
    return size.expandedTo({1, 1});
}

QImage render(mpv_render_context *renderer, QSize size)
{
    // RGBX8888 and "rgb0" describe the same four-byte layout, so they must change together. The
    // stride comes from the image because libmpv writes straight into its rows.
    QImage image(size, QImage::Format_RGBX8888);
    int dimensions[2] = {size.width(), size.height()};
    size_t stride = size_t(image.bytesPerLine());
    char format[] = "rgb0";
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_SW_SIZE, dimensions},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (const int code = mpv_render_context_render(renderer, parameters); code < 0)
        throw mpvFailure("rendering the frame", code);
    return image;
}

} // namespace

QImage capture(const QString &localPath, int longestSide, std::chrono::milliseconds limit)
{
    // Started before the player, so start-up time counts towards the limit too.
    const QDeadlineTimer deadline(limit);
    // Set by libmpv's own threads until the renderer is freed, so it must outlive the renderer.
    std::atomic<bool> updated = false;
    Player player = openPlayer();
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context *created = nullptr;
    if (const int code = mpv_render_context_create(&created, player.get(), parameters); code < 0)
        throw mpvFailure("preparing the renderer", code);
    // Declared after the player and therefore destroyed before it, as libmpv requires.
    Renderer renderer(created);
    // The callback may run on any libmpv thread and must not call back into libmpv, so it only
    // raises the flag.
    mpv_render_context_set_update_callback(
        renderer.get(), [](void *flag) { static_cast<std::atomic<bool> *>(flag)->store(true); }, &updated);

    // An absolute path, so that no part of the name is read as a protocol or an option.
    const QByteArray path = QFileInfo(localPath).absoluteFilePath().toUtf8();
    const char *command[] = {"loadfile", path.constData(), nullptr};
    if (const int code = mpv_command(player.get(), command); code < 0)
        throw mpvFailure("opening the video", code);

    while (!deadline.hasExpired()) {
        // Waits at most 20 ms, so the flag and the deadline are looked at even when no event
        // arrives.
        const mpv_event *event = mpv_wait_event(player.get(), 0.02);
        if (event->event_id == MPV_EVENT_END_FILE) {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                throw mpvFailure("reading the video", end->error);
            throw CaptureError(QStringLiteral("the video ended without a picture"));
        }
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            // The string belongs to the caller, so the answer is worked out and the string freed
            // before the throw.
            char *track = mpv_get_property_string(player.get(), "vid");
            const bool noVideo = !track || qstrcmp(track, "no") == 0;
            mpv_free(track);
            if (noVideo)
                throw CaptureError(QStringLiteral("the file has no video track"));
        }
        // Clearing the flag before asking the renderer means an update that arrives meanwhile
        // raises it again and is not lost.
        if (!updated.exchange(false))
            continue;
        if (!(mpv_render_context_update(renderer.get()) & MPV_RENDER_UPDATE_FRAME))
            continue;
        // These are display sizes, with the pixel aspect ratio applied, so video with non-square
        // pixels keeps its intended shape.
        const std::optional<qint64> width = intProperty(player.get(), "dwidth");
        const std::optional<qint64> height = intProperty(player.get(), "dheight");
        if (!width || !height || *width <= 0 || *height <= 0)
            continue;
        const QImage stored = render(renderer.get(), fitted(QSize(int(*width), int(*height)), longestSide));
        // Clockwise, as the file says the video is meant to be shown.
        const qint64 rotation = intProperty(player.get(), "current-tracks/video/demux-rotation").value_or(0) % 360;
        // A quarter turn swaps the sides after scaling, so 512 x 288 becomes 288 x 512 and the
        // limit still holds.
        return rotation == 0 ? stored : stored.transformed(QTransform().rotate(double(rotation)));
    }
    throw CaptureError(QStringLiteral("no picture within %1 seconds").arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
}

} // namespace FrameCapture
