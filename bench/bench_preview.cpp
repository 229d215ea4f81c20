// The preview against a pod server, in a real Qt Quick scene:
// - photos: twelve camera-sized photos with their renditions; the preview opens on the first and
//   Next is pressed once the neighbours are prefetched. Reports the time from the key press until
//   the next large rendition is on screen (bound: 100 ms).
// - a video (QUELVIO_BENCH_VIDEO=/path/to/large.mp4, 1 GB for the bound's case): stored once, then
//   opened in the preview. Reports the time from opening to the first frame drawn (bound: 2 s),
//   from a seek to the middle to a frame drawn there (bound: 1 s), and the process's resident
//   memory above what it held before opening, at its highest while playing (bound: 150 MB).
// Start a pod server with tools/pod-server/start-server.sh and run
//   QUELVIO_TEST_POD_BASE=http://localhost:PORT/ QUELVIO_BENCH_VIDEO=big.mp4 \
//     dbus-run-session -- tools/with-keyring.sh xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/bench_preview
#include "GrantTestPods.h"
#include "MediaTestLibrary.h"
#include "PodTestServer.h"
#include "QuickItems.h"
#include "media/MediaRenditions.h"
#include "media/PhotoRendering.h"
#include "media/ThumbnailCache.h"
#include "media/ThumbnailProvider.h"
#include "media/preview/MediaPreview.h"
#include "media/preview/PreviewPictures.h"
#include "media/preview/VideoBytes.h"
#include "media/preview/VideoPlayer.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"
#include "storage/PodMediaService.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QSignalSpy>
#include <algorithm>
#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Quelvio_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_PreviewPlugin)

using QuelvioTest::runTask;

namespace {

// Waits, running the event loop, until the condition holds; false after `limitMs`.
template <typename Condition> bool waitFor(Condition condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QByteArray cameraPhoto(int n)
{
    QImage image(4032, 3024, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 220));
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 97 + n * 13) % 3800, (i * 61) % 2800, 200, 200, QColor::fromHsv((i * 29) % 360, 200, 180));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 90);
    return bytes;
}

struct Scene {
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    QObject *dialog() const { return window->property("dialog").value<QObject *>(); }
    MediaPreview *preview() const { return dialog()->property("preview").value<MediaPreview *>(); }
    template <typename T = QQuickItem> T *named(const char *name) const
    {
        return qobject_cast<T *>(QuelvioTest::findItem(window, QString::fromLatin1(name)));
    }
};

Scene loadScene()
{
    Scene scene;
    scene.engine = std::make_unique<QQmlApplicationEngine>();
    scene.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    scene.engine->addImageProvider(QStringLiteral("thumbnails"), new ThumbnailProvider);
    scene.engine->addImageProvider(QStringLiteral("preview"), new PreviewImageProvider);
    scene.engine->load(QUrl::fromLocalFile(QStringLiteral(QUELVIO_PREVIEW_HARNESS_QML)));
    scene.window = qobject_cast<QQuickWindow *>(scene.engine->rootObjects().value(0));
    return scene;
}

void photos(const std::shared_ptr<PodMediaService> &storage)
{
    QList<MediaItem> items;
    for (int n = 0; n < 12; ++n) {
        const QByteArray bytes = cameraPhoto(n);
        items.append(MediaTestLibrary::store(*storage, QStringLiteral("Photo %1.jpg").arg(n), bytes));
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(bytes, false);
        runTask(MediaRenditions::savePhoto(storage, items.last().path(), *renditions));
    }
    Scene scene = loadScene();
    MediaPreview *preview = scene.preview();
    preview->open(items, items[0]);
    QMetaObject::invokeMethod(scene.window, "openPlain");
    QList<double> times;
    for (int n = 1; n < items.size(); ++n) {
        // The neighbours are fetched once the current photo shows.
        if (!waitFor([&] { return preview->status() == u"picture" && preview->loadsInFlight() == 0; }, 30000)) {
            std::printf("photo %d did not load\n", n - 1);
            return;
        }
        QQuickItem *picture = scene.named("previewPicture");
        QElapsedTimer timer;
        timer.start();
        preview->go(1);
        const bool shown = waitFor([&] { return preview->status() == u"picture" && picture->property("status").toInt() == 1; }, 30000);
        // The frame after the picture is ready is the one that shows it.
        QSignalSpy swapped(scene.window, &QQuickWindow::frameSwapped);
        waitFor([&] { return swapped.count() > 0; }, 1000);
        if (shown)
            times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("next photo on screen, prefetched: median %.1f ms, slowest %.1f ms over %lld moves (bound 100 ms)\n",
                times.value(times.size() / 2), times.value(times.size() - 1), qlonglong(times.size()));
}

void video(const std::shared_ptr<PodMediaService> &storage, const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    QElapsedTimer storing;
    storing.start();
    const QString path = runTask(storage->newStoredPath(storage->rootPath(), name));
    runTask(storage->writeMediaFile(path, file, name), std::chrono::minutes(10));
    MediaItem item;
    for (const MediaItem &listed : runTask(storage->listFolder(storage->rootPath())))
        item = listed.path() == path ? listed : item;
    std::printf("stored %.0f MB in %.1f s\n", double(QFileInfo(file).size()) / 1e6, double(storing.elapsed()) / 1e3);

    {
        // The reads the player makes: what a piece costs at the start and in the middle.
        QElapsedTimer reading;
        reading.start();
        const std::shared_ptr<VideoBytes> bytes = runTask(VideoBytes::open(item));
        const double openMs = double(reading.nsecsElapsed()) / 1e6;
        reading.restart();
        runTask(bytes->read(0, 1024 * 1024));
        const double firstMs = double(reading.nsecsElapsed()) / 1e6;
        reading.restart();
        runTask(bytes->read(bytes->size() / 2, 1024 * 1024));
        std::printf("video bytes: opened in %.0f ms, the first MiB in %.0f ms, a MiB from the middle in %.0f ms\n", openMs, firstMs,
                    double(reading.nsecsElapsed()) / 1e6);
    }

    Scene scene = loadScene();
    waitFor([] { return false; }, 1000);
    const double before = residentMb();
    QElapsedTimer timer;
    timer.start();
    scene.preview()->open({item}, item);
    QMetaObject::invokeMethod(scene.window, "openPlain");
    VideoPlayer *player = nullptr;
    const bool started = waitFor([&] {
        player = scene.named<VideoPlayer>("videoPlayer");
        return player && (player->framesShown() > 0 || player->status() == u"error");
    }, 60000);
    if (!started || player->status() == u"error") {
        std::printf("the video did not start: %s\n", player ? qPrintable(player->failure()) : "no player");
        return;
    }
    const double startMs = double(timer.nsecsElapsed()) / 1e6;
    double highest = residentMb();
    waitFor([&] { highest = std::max(highest, residentMb()); return player->duration() > 0; }, 10000);

    // Paused, a frame is drawn only once the seek has landed.
    const double middle = player->duration() / 2;
    player->togglePause();
    waitFor([&] { return player->paused(); }, 5000);
    waitFor([] { return false; }, 300);
    QSignalSpy restarted(player, &VideoPlayer::playbackRestarted);
    int framesBefore = 0;
    timer.restart();
    player->seek(middle);
    const bool sought = waitFor([&] {
        highest = std::max(highest, residentMb());
        if (restarted.isEmpty()) {
            framesBefore = player->framesShown();
            return false;
        }
        return player->framesShown() > framesBefore;
    }, 30000);
    const double seekMs = double(timer.nsecsElapsed()) / 1e6;
    // Playing on for five seconds from the middle.
    player->togglePause();
    waitFor([&] { highest = std::max(highest, residentMb()); return false; }, 5000);
    std::printf("video: first frame %.0f ms after opening (bound 2000 ms); %s %.0f ms after seeking to the middle (bound 1000 ms); "
                "memory %.0f MB above the %.0f MB before opening at its highest (bound 150 MB)\n",
                startMs, sought ? "a frame there" : "NO FRAME there", seekMs, highest - before, before);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setlocale(LC_NUMERIC, "C");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Quelvio"));
    QCoreApplication::setApplicationName(QStringLiteral("QuelvioBenchPreview"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    setAppDirName(QStringLiteral("quelvio"));

    const QString key = QStringLiteral("bench key");
    const GrantTestPods::User user = GrantTestPods::createUser(QStringLiteral("preview-bench"), key);
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    runTask(KeyManager::of(session).setSecurityKey(key));
    const std::shared_ptr<PodMediaService> storage = PodMediaService::create(session);
    ThumbnailCache::instance().setStorage(storage);

    if (!qEnvironmentVariableIsSet("QUELVIO_BENCH_VIDEO_ONLY"))
        photos(storage);
    if (const QString file = qEnvironmentVariable("QUELVIO_BENCH_VIDEO"); !file.isEmpty())
        video(storage, file);
    else
        std::printf("video: skipped (set QUELVIO_BENCH_VIDEO to a video file)\n");
    ThumbnailCache::instance().setStorage(nullptr);
    return 0;
}
