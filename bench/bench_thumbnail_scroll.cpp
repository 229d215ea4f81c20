// A grid of 10,000 items of a library in the pod, filled from an empty thumbnail cache: the view
// jumps screen by screen through the library and waits each time until every tile on screen
// shows its picture. Reports the tiles filled per second, the processor time the UI thread spent
// per tile (pod reads are awaited and pictures decoded on workers, so this stays small), and the
// longest frame. Needs a pod server: start one with tools/pod-server/start-server.sh and run
//   QUELVIO_TEST_POD_BASE=http://localhost:PORT/ xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/bench_thumbnail_scroll
// Every item has a distinct address, so every tile is a cache miss; items in different folders
// share the same random stored names and so read the same few hundred renditions from the pod.
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "library/MediaItemModel.h"
#include "media/MediaRenditions.h"
#include "media/PhotoRendering.h"
#include "media/ThumbnailCache.h"
#include "media/ThumbnailProvider.h"
#include "pod/keys/KeyManager.h"
#include "storage/PodMediaService.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <cstdio>
#include <ctime>

Q_IMPORT_QML_PLUGIN(Quelvio_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_BrowserPlugin)

using QuelvioTest::runTask;

namespace {

constexpr int itemCount = 10'000;
constexpr int distinctPictures = 200;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QByteArray picture(int n)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 220));
    QPainter(&image).fillRect(n % 300, 40, 100, 220, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 80);
    return bytes;
}

void collectPictures(QQuickItem *item, QList<QQuickItem *> &found)
{
    if (item->objectName() == QLatin1String("thumbnailPicture"))
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectPictures(child, found);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Quelvio");
    QCoreApplication::setApplicationName("QuelvioThumbnailScrollBench");
    QSettings().setValue("quelvio.themeMode", "light");
    QQuickStyle::setStyle("Material");
    setAppDirName("quelvio");

    const GrantTestPods::User user = GrantTestPods::createUser("scroll", "scroll key");
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    runTask(KeyManager::of(session).setSecurityKey("scroll key"));
    auto storage = PodMediaService::create(session);
    const QString root = storage->rootPath();

    QStringList keys;
    for (int n = 0; n < distinctPictures; ++n) {
        keys.append(QStringLiteral("%1").arg(n, 32, 16, QChar('0')));
        const std::optional<PhotoAnalysis> analysis = PhotoRendering::analysePhoto(picture(n));
        runTask(MediaRenditions::savePhoto(storage, root + "/" + keys.last() + ".jpg.enc.ttl", {*analysis->picture, std::nullopt, *analysis->metadata}));
    }
    std::printf("stored %d small renditions\n", distinctPictures);

    QList<MediaItem> items;
    for (int i = 0; i < itemCount; ++i) {
        MediaItem::Fields fields;
        fields.storedName = keys[i % distinctPictures] + ".jpg.enc.ttl";
        fields.name = QStringLiteral("Photo %1.jpg").arg(i);
        fields.path = QStringLiteral("%1/f%2/%3").arg(root).arg(i / distinctPictures).arg(fields.storedName);
        fields.url = storage->folderUrl(QStringLiteral("%1/f%2").arg(root).arg(i / distinctPictures)) + fields.storedName;
        fields.encrypted = true;
        items.append(MediaItem(std::move(fields)));
    }
    MediaItemModel model;
    model.setItems(items);
    ThumbnailCache::instance().setStorage(storage);

    QQmlApplicationEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    engine.addImageProvider("thumbnails", new ThumbnailProvider);
    engine.setInitialProperties({{"items", QVariant::fromValue(&model)}});
    engine.load(QUrl::fromLocalFile(QUELVIO_TILES_HARNESS_QML));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    window->resize(1460, 920);
    auto *grid = window->contentItem()->childItems().constFirst();
    for (QQuickItem *child : window->contentItem()->childItems()) {
        if (child->inherits("QQuickGridView"))
            grid = child;
    }

    // Once the first frames (shaders, fonts) are drawn: the time from polish to the swap of each frame.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::vector<double> frames;
    QElapsedTimer frameClock;
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] { frameClock.start(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (frameClock.isValid())
            frames.push_back(frameClock.nsecsElapsed() / 1e6);
    });

    const double contentHeight = grid->property("contentHeight").toDouble();
    const int screens = 40;
    int filled = 0;
    double uiCpu = 0;
    QElapsedTimer wall;
    wall.start();
    for (int screen = 0; screen < screens; ++screen) {
        grid->setProperty("contentY", contentHeight * screen / screens);
        const double cpuStart = threadCpuMs();
        QElapsedTimer waiting;
        waiting.start();
        QList<QQuickItem *> pictures;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pictures.clear();
            collectPictures(grid, pictures);
            const bool loading = std::any_of(pictures.begin(), pictures.end(), [](QQuickItem *picture) {
                return picture->property("status").toInt() == 2; // Image.Loading
            });
            if (!loading || waiting.elapsed() > 30000)
                break;
        }
        uiCpu += threadCpuMs() - cpuStart;
        filled += int(std::count_if(pictures.begin(), pictures.end(), [](QQuickItem *picture) { return picture->property("status").toInt() == 1; }));
    }
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::sort(frames.begin(), frames.end());
    std::printf("%d items, %d screens of %d columns: %d tiles filled in %.1f s = %.0f tiles/s from an empty cache; "
                "UI thread processor time %.2f ms per tile; frames %zu: median %.1f ms, p99 %.1f ms, longest %.1f ms\n",
                itemCount, screens, int(window->width() / 180), filled, seconds, filled / seconds, uiCpu / std::max(1, filled),
                frames.size(), frames[frames.size() / 2], frames[frames.size() * 99 / 100], frames.back());
    ThumbnailCache::instance().setStorage(nullptr);
    return 0;
}
