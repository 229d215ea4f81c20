// Tiles of a library in the pod, in a real Qt Quick scene: every picture comes through the
// thumbnail cache from the pod, portrait photos stand upright, videos and damaged files show
// their placeholders.
#include "MediaFixtures.h"
#include "MediaTestLibrary.h"
#include "QuickItems.h"
#include "library/MediaItemModel.h"
#include "media/MediaRenditions.h"
#include "media/ThumbnailCache.h"
#include "media/ThumbnailProvider.h"
#include "media/preview/MediaInfo.h"
#include "storage/PodMediaService.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtGui/QFontDatabase>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

using QuelvioTest::findItem;
using QuelvioTest::runTask;

// Plugins linked in statically register their types only when something refers to them, so without
// these imports the engine would not find the three modules while it loads the harness.
Q_IMPORT_QML_PLUGIN(Quelvio_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_BrowserPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_PreviewPlugin)

namespace {

const QString securityKey = "tiles key";

using MediaTestLibrary::store;

// Compares red, green and blue on their own and ignores alpha; a difference of exactly 50 already
// fails. Against Qt::red a red value of 206 passes (49 off) and 205 does not. That leaves room for
// JPEG and scaling losses, while the four quadrant colours lie 255 apart in at least one channel.
bool near(QRgb pixel, QColor expected)
{
    return std::abs(qRed(pixel) - expected.red()) < 50 && std::abs(qGreen(pixel) - expected.green()) < 50 &&
           std::abs(qBlue(pixel) - expected.blue()) < 50;
}

// The harness over the model's items, shown; null when it could not be.
QQuickWindow *showTiles(QQmlApplicationEngine &engine, MediaItemModel &model)
{
    engine.addImportPath("qrc:/qt/qml");
    // The engine takes ownership of the provider, so nobody deletes it here. Its name is the host
    // part of the image URLs that reach it.
    engine.addImageProvider("thumbnails", new ThumbnailProvider);
    // Initial properties reach the root object while it is created, so they must be set before
    // load(). The model goes in as a bare pointer: both tests declare it before the engine, so
    // that the engine is destroyed first.
    engine.setInitialProperties({{"items", QVariant::fromValue(&model)}});
    engine.load(QUrl::fromLocalFile(QUELVIO_TILES_HARNESS_QML));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // Rendering and input need an exposed window; one that does not appear in time is reported as
    // null, just like a root object that is no window.
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

} // namespace

// Qt Test calls initTestCase() first and then the tests in the order of declaration. Both tests
// share the process-wide cache, so each sets its own storage at the start and takes it away at the
// end.
class TestMediaTiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode and the two names come before the first QSettings access, because they decide
        // where paths and settings lead; the user's own settings stay untouched.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Quelvio");
        QCoreApplication::setApplicationName("QuelvioMediaTilesTest");
        QSettings().setValue("quelvio.themeMode", "light");
        // QImage::save() does not create missing folders, so the screenshots need theirs
        // beforehand.
        QDir().mkpath(QUELVIO_SCREENSHOTS);
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded;
        // later calls have no effect.
        QQuickStyle::setStyle("Material");
        QVERIFY(QFontDatabase::addApplicationFont(":/fonts/MaterialIcons-Regular.ttf") >= 0);
        setAppDirName("quelvio");
    }

    void tilesShowThePodsPictures()
    {
        auto storage = MediaTestLibrary::openStorage(GrantTestPods::createUser("tiles", securityKey));
        ThumbnailCache::instance().setStorage(storage);

        // The position in this list is the tile's index: the list of ready tiles and the upright
        // checks below refer to it, so a new entry belongs at the end or those numbers move.
        const QList<MediaItem> items{
            store(*storage, "Portrait.jpg", fixture("camera-portrait.jpg")),
            store(*storage, "Sideways.jpg", fixture("orientation-8.jpg")),
            store(*storage, "Logo.png", fixture("alpha.png")),
            store(*storage, "Loop.gif", fixture("animated.gif")),
            store(*storage, "Clip.mp4", "not decoded: videos show their small rendition or a glyph"),
            store(*storage, "Damaged.jpg", fixture("truncated.jpg")),
            store(*storage, "Scan.tiff", fixture("orientation-6.tiff")),
        };
        MediaItemModel model;
        model.setItems(items);

        QQmlApplicationEngine engine;
        QQuickWindow *window = showTiles(engine, model);
        QVERIFY(window);

        // Every picture has arrived or failed: none is still loading.
        const auto pictureOf = [window](int index) { return QuelvioTest::findIn(findItem(window, QStringLiteral("mediaTile_%1").arg(index)), "thumbnailPicture"); };
        for (int index = 0; index < items.size(); ++index) {
            QVERIFY(pictureOf(index));
            // The numbers are those of QML's Image.status: 1 is ready, 2 loading, 3 an error. The
            // 30 seconds count for one tile, not for the whole loop.
            QTRY_VERIFY_WITH_TIMEOUT(pictureOf(index)->property("status").toInt() != 2, 30000);
        }
        // Left out are 4, the video whose bytes are no picture, and 5, the JPEG that is cut short.
        // The comparison works both ways: these two must not become ready either.
        const QList<int> ready{0, 1, 2, 3, 6};
        for (int index = 0; index < items.size(); ++index)
            QCOMPARE(pictureOf(index)->property("status").toInt() == 1, ready.contains(index));

        // Keeps the event loop running so that the scene can draw pictures that have only just
        // become ready before it is grabbed.
        QTest::qWait(200);
        const QImage shot = window->grabWindow();
        QVERIFY(shot.save(QStringLiteral(QUELVIO_SCREENSHOTS "/media-tiles.png")));
        // Portrait, sideways and TIFF photos stand upright: red top left, yellow bottom right.
        for (const int index : {0, 1, 6}) {
            QQuickItem *tile = findItem(window, QStringLiteral("mediaTile_%1").arg(index));
            const QRectF area = QuelvioTest::sceneArea(tile);
            // The grabbed image counts device pixels, the scene logical ones. With a ratio of 2, a
            // tile at x 100 and 200 wide is sampled for 0.25 at (100 + 50) * 2 = 300.
            const qreal ratio = shot.devicePixelRatio();
            const auto at = [&](qreal fx, qreal fy) {
                return shot.pixel(int((area.x() + area.width() * fx) * ratio), int((area.y() + area.height() * fy) * ratio));
            };
            QVERIFY2(near(at(0.25, 0.3), Qt::red), qPrintable(QStringLiteral("tile %1 top left").arg(index)));
            QVERIFY2(near(at(0.75, 0.3), Qt::green), qPrintable(QStringLiteral("tile %1 top right").arg(index)));
            QVERIFY2(near(at(0.25, 0.7), Qt::blue), qPrintable(QStringLiteral("tile %1 bottom left").arg(index)));
            QVERIFY2(near(at(0.75, 0.7), Qt::yellow), qPrintable(QStringLiteral("tile %1 bottom right").arg(index)));
        }
        runTask(MediaRenditions::backfillsSettled());
        // The cache outlives this function, so it lets go of the storage here, after the
        // background work has been waited for.
        ThumbnailCache::instance().setStorage(nullptr);
    }

    // A file kept without a picture shows a placeholder that says so; its button and a double
    // click open its information, which gives the reason. A sound photo beside it shows itself.
    void filesWithoutAPictureShowAPlaceholderThatOpensTheirInformation()
    {
        auto storage = MediaTestLibrary::openStorage(GrantTestPods::createUser("tiles", securityKey));
        ThumbnailCache::instance().setStorage(storage);
        const QList<MediaItem> items{
            store(*storage, "Cut.jpg", fixture("truncated.jpg")),
            store(*storage, "Huge.jpg", fixture("huge-header.jpg")),
            store(*storage, "Sound.jpg", fixture("orientation-1.jpg")),
        };
        MediaItemModel model;
        model.setItems(items);
        QQmlApplicationEngine engine;
        QQuickWindow *window = showTiles(engine, model);
        QVERIFY(window);

        const auto inTile = [window](int index, const char *name) {
            return QuelvioTest::findIn(findItem(window, QStringLiteral("mediaTile_%1").arg(index)), name);
        };
        // The null check comes first because the macro evaluates the expression again and again,
        // possibly before the placeholder exists.
        QTRY_VERIFY_WITH_TIMEOUT(inTile(0, "unreadablePlaceholder") && inTile(0, "unreadablePlaceholder")->isVisible(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(inTile(1, "unreadablePlaceholder")->isVisible(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(inTile(2, "thumbnailPicture")->property("status").toInt(), 1, 30000);
        QVERIFY(!inTile(2, "unreadablePlaceholder")->isVisible());
        // 60000 × 60000 is 3.6 billion pixels, 36 times the limit. The cache files the reason
        // under the item's URL.
        QCOMPARE(ThumbnailCache::instance().unreadable(items[1].url()),
                 std::optional<QString>("the picture claims 60000 × 60000 pixels, more than the 100 million Quelvio opens"));

        QTest::qWait(200);
        QVERIFY(window->grabWindow().save(QStringLiteral(QUELVIO_SCREENSHOTS "/media-tiles-without-picture.png")));

        QuelvioTest::clickWhenSettled(window, inTile(0, "unreadableInfo"), 5000);
        // Waiting for the first item's URL here makes the next step meaningful: the change to the
        // second item's URL can then only come from the double click.
        QTRY_COMPARE(window->property("infoUrl").toString(), items[0].url());
        // The point lies 60 logical pixels above the tile's centre, in window coordinates, so the
        // tile must be more than 120 high for the click to hit it.
        const QPoint middle = QuelvioTest::sceneArea(findItem(window, "mediaTile_1")).center().toPoint() - QPoint(0, 60);
        QTest::mouseDClick(window, Qt::LeftButton, {}, middle);
        QTRY_COMPARE(window->property("infoUrl").toString(), items[1].url());

        // The information names the reason instead of "no camera information".
        MediaInfo info;
        info.show(items[0]);
        // Reading goes on in the background; the macro runs the event loop until it ends, and only
        // then is the reason compared.
        QTRY_VERIFY(!info.reading());
        QCOMPARE(info.unreadable(), QString("the picture is cut short; the end of the file is missing"));

        runTask(MediaRenditions::backfillsSettled());
        ThumbnailCache::instance().setStorage(nullptr);
    }
};

// Creates an application object with GUI support, which the fonts, the QML scene and the window
// need.
QTEST_MAIN(TestMediaTiles)
#include "tst_mediatiles.moc"
