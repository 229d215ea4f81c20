// The preview and information dialogs in a real Qt Quick scene over photos and videos in the
// test pod: opening, moving, zooming with the full file, GIFs, TIFFs, hostile texts, the rows of
// the information dialog, and videos read a piece at a time, played, sought, turned and closed.
#include "ExifEditing.h"
#include "MediaFixtures.h"
#include "MediaTestLibrary.h"
#include "FaultInjection.h"
#include "QuickItems.h"
#include "media/ThumbnailCache.h"
#include "media/ThumbnailProvider.h"
#include "media/preview/MediaInfo.h"
#include "media/preview/MediaPreview.h"
#include "media/preview/PreviewPictures.h"
#include "media/preview/VideoBytes.h"
#include "media/preview/VideoPlayer.h"
#include "storage/PodMediaService.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtGui/QFontDatabase>
#include <QtNetwork/QTcpServer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>
#include <clocale>

using QuelvioTest::findItem;
using QuelvioTest::runTask;
using MediaTestLibrary::store;

// Pulls in a QML plugin that is linked statically. Without a reference like this the linker may
// drop its types, and the harness could not import the module.
Q_IMPORT_QML_PLUGIN(Quelvio_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_PreviewPlugin)

namespace {

// Both pod users of these tests, "videos" and "preview", are created with this key.
const QString securityKey = "preview key";

// Compares colours loosely, since pixels come from lossy pictures and scaled drawing: each channel
// must be less than 60 away. Against 0xcc2222, which is (204, 34, 34), a pixel (150, 60, 40)
// passes with differences of 54, 26 and 6, while a red of 144 fails because its difference is
// exactly 60.
bool near(QRgb pixel, QColor expected)
{
    return std::abs(qRed(pixel) - expected.red()) < 60 && std::abs(qGreen(pixel) - expected.green()) < 60 &&
           std::abs(qBlue(pixel) - expected.blue()) < 60;
}

// Builds an item in memory only, for tests that store nothing. An empty sharedBy stands for the
// user's own item.
MediaItem item(const QString &name, const QString &url, bool folder = false, std::optional<QString> sharedBy = {})
{
    MediaItem::Fields fields;
    fields.name = name;
    fields.url = url;
    fields.path = QUrl(url).path().mid(1);
    fields.storedName = name;
    fields.isFolder = folder;
    fields.sharedBy = std::move(sharedBy);
    fields.encrypted = true;
    return MediaItem(std::move(fields));
}

// Gives the value of the first row with this label. The marker for a missing row differs from an
// empty value, so a test can also check that a row is left out.
QString rowValue(const QList<MediaInfo::Row> &rows, const QString &label)
{
    for (const MediaInfo::Row &row : rows) {
        if (row.label == label)
            return row.value;
    }
    return QStringLiteral("<none>");
}

} // namespace

// The private slots run in the order they are declared, once for each row of their data function.
// They share one engine, one window and one video storage. A test that resets the engine makes the
// next one load the harness afresh; a test that leaves it set hands its window on.
class TestPreview : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Belongs to the engine as its root object, so it is valid only while m_engine holds the
    // engine that loaded it. Each loadHarness sets it again.
    QQuickWindow *m_window = nullptr;

    // Replaces any earlier engine, and with it the earlier window and dialog. Settings such as the
    // theme have to be written before this call to be seen by the new scene from its start.
    void loadHarness()
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath("qrc:/qt/qml");
        // The engine takes ownership of both providers. They are added before load, so that image
        // addresses naming them resolve from the first binding on.
        m_engine->addImageProvider("thumbnails", new ThumbnailProvider);
        m_engine->addImageProvider("preview", new PreviewImageProvider);
        m_engine->load(QUrl::fromLocalFile(QUELVIO_PREVIEW_HARNESS_QML));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        // Key presses and window grabs need a window that is really on screen, so nothing goes on
        // before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // The dialog, the preview and the popup are looked up on each call instead of being kept, so
    // these helpers follow the window after a reload.
    QObject *dialog() const { return m_window->property("dialog").value<QObject *>(); }
    MediaPreview *preview() const { return dialog()->property("preview").value<MediaPreview *>(); }
    QQuickItem *named(const QString &name) const { return findItem(m_window, name); }
    QObject *infoPopup() const { return dialog()->property("info").value<QObject *>(); }
    // The factor multiplies the present zoom: 4 and then 1.5 end at 6.
    void zoomBy(qreal factor)
    {
        QQuickItem *zoom = named("zoomView");
        QVERIFY(zoom);
        // A QML function with untyped parameters is invoked with QVariant arguments; passing the
        // number as a plain qreal would not match its signature.
        QVERIFY(QMetaObject::invokeMethod(zoom, "zoomBy", Q_ARG(QVariant, factor)));
    }
    void shoot(const QString &name)
    {
        // Lets opening animations and late drawing go on before the grab. The picture is saved and
        // not compared, so only a failed save fails the test here.
        QTest::qWait(400);
        QVERIFY(m_window->grabWindow().save(QStringLiteral(QUELVIO_SCREENSHOTS "/") + name));
    }

    // Opened on first use and then kept for the video tests that follow, so the pod user "videos"
    // is created once.
    std::shared_ptr<PodMediaService> m_videoStorage;
    PodMediaService &videoStorage()
    {
        if (!m_videoStorage)
            m_videoStorage = MediaTestLibrary::openStorage(GrantTestPods::createUser("videos", securityKey));
        // Done on every call and not only on the first, because each video test ends by taking the
        // storage out of the cache again.
        ThumbnailCache::instance().setStorage(m_videoStorage);
        return *m_videoStorage;
    }
    // Null while no item of that name is in the scene, so openVideo waits for it before a test
    // uses it.
    VideoPlayer *player() const { return qobject_cast<VideoPlayer *>(named("videoPlayer")); }
    // The colour at a point of the video as drawn, given in parts of the player's width and height.
    QRgb videoPixel(qreal x, qreal y) const
    {
        const QImage shot = m_window->grabWindow();
        const QRectF area = QuelvioTest::sceneArea(player());
        // With an area that starts at 100 and is 640 wide, an x of 0.8 reads column 100 + 512 =
        // 612.
        return shot.pixel(int(area.left() + area.width() * x), int(area.top() + area.height() * y));
    }
    // Shows one video in a sequence of its own. The preview gets its item before the dialog opens,
    // and the harness is loaded only if no earlier test left one.
    void openVideo(const MediaItem &video)
    {
        if (!m_engine)
            loadHarness();
        preview()->open({video}, video);
        QVERIFY(QMetaObject::invokeMethod(m_window, "openPlain"));
        QTRY_VERIFY(player());
        // Keys reach the dialog once it has opened.
        QTRY_VERIFY(dialog()->property("opened").toBool());
    }

private slots:
    void initTestCase()
    {
        // Sends the standard paths to separate test locations, away from the data of the user who
        // runs the tests.
        QStandardPaths::setTestModeEnabled(true);
        // Both names have to be set before the first QSettings object, since its default
        // constructor uses them to choose the store.
        QCoreApplication::setOrganizationName("Quelvio");
        QCoreApplication::setApplicationName("QuelvioPreviewTest");
        QSettings().setValue("quelvio.themeMode", "light");
        QDir().mkpath(QUELVIO_SCREENSHOTS);
        // The style has to be chosen before any QML that uses Qt Quick Controls is loaded, and so
        // before the first loadHarness.
        QQuickStyle::setStyle("Material");
        // addApplicationFont returns -1 when the font cannot be loaded, and ids from 0 upwards
        // otherwise.
        QVERIFY(QFontDatabase::addApplicationFont(":/fonts/MaterialIcons-Regular.ttf") >= 0);
        setAppDirName("quelvio");
        // On Unix the Qt application object takes the locale from the environment. This puts the
        // decimal point of the C library's number functions back to a dot, so that "2.5" is not
        // cut at the point under a locale that writes "2,5".
        std::setlocale(LC_NUMERIC, "C");
    }

    void dimensions_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("text");
        // 60,000 pixels are 0.06 megapixels, which would round to 0.1, yet the text leaves the
        // figure out. The next row, with 102,400 pixels, does show 0.1, so the limit lies between
        // the two.
        QTest::newRow("200 x 300: no megapixels") << 200 << 300 << "200 × 300";
        QTest::newRow("320 x 320: 0.1 MP") << 320 << 320 << "320 × 320  (0.1 MP)";
        QTest::newRow("phone") << 4032 << 3024 << "4032 × 3024  (12.2 MP)";
        // 100000 × 100000 is 10,000,000,000, more than an unsigned 32-bit number holds
        // (4,294,967,295), so the product must be formed in a wider type.
        QTest::newRow("product beyond 32 bits") << 100000 << 100000 << "100000 × 100000  (10000.0 MP)";
    }
    void dimensions()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, text);
        QCOMPARE(MediaInfo::dimensionsText(width, height), text);
    }

    void infoRows()
    {
        const MediaItem own = item("Beach.JPG", "http://localhost:1/alice/quelvio/data/trip/x.jpg.enc.ttl");
        // The folder is what remains of the path between the album root and the file name:
        // alice/quelvio/data/trip/x.jpg.enc.ttl leaves "trip". A file directly under the root has
        // nothing left and shows "Album root".
        const QList<MediaInfo::Row> rows = MediaInfo::storageRowsOf(own, "alice/quelvio/data");
        QCOMPARE(rowValue(rows, "Kind"), "JPG photo");
        QCOMPARE(rowValue(rows, "Folder"), "trip");
        QCOMPARE(rowValue(rows, "Storage"), "Encrypted with your security key");
        QCOMPARE(rowValue(rows, "Address"), own.url());
        QCOMPARE(rowValue(MediaInfo::storageRowsOf(item("a.mp4", "http://localhost:1/alice/quelvio/data/a"), "alice/quelvio/data"), "Folder"),
                 "Album root");
        QCOMPARE(MediaInfo::kindText(item("README", "http://localhost:1/r")), "file");
        // The address ends in a bare "r", so the kind can only come from the name. Without an
        // extension, as in README above, it is just "file".
        QCOMPARE(MediaInfo::kindText(item("clip.mov", "http://localhost:1/r")), "MOV video");

        // An item with a sharer lies outside the user's own album, so its rows have no folder;
        // they name the sharer and word the encryption differently.
        const MediaItem shared = item("Theirs.png", "http://localhost:1/bob/quelvio/data/y.png.enc.ttl", false,
                                      QString("http://localhost:1/bob/profile/card#me"));
        const QList<MediaInfo::Row> sharedRows = MediaInfo::storageRowsOf(shared, "alice/quelvio/data");
        QCOMPARE(rowValue(sharedRows, "Folder"), "<none>");
        QCOMPARE(rowValue(sharedRows, "Shared by"), "bob (http://localhost:1/bob/profile/card#me)");
        QCOMPARE(rowValue(sharedRows, "Storage"), "Encrypted, with the key shared with you");
        MediaInfo info;
        info.show(shared);
        QCOMPARE(info.sectionTitle(), "Shared with you");
    }

    // Where the sequence ends, what it skips and when the full file is loaded.
    void sequence()
    {
        const MediaItem a = item("a.jpg", "http://localhost:1/a.jpg");
        const MediaItem folder = item("Trip", "http://localhost:1/trip/", true);
        const MediaItem b = item("b.mp4", "http://localhost:1/b.mp4");
        const MediaItem other = item("c.jpg", "http://localhost:1/c.jpg");
        // A local preview without a window or dialog, which hides the method of the same name
        // within this test.
        MediaPreview preview;
        // The opened item is not in the list, so the sequence holds that item alone and the header
        // line has no "1 of 1".
        preview.open({a, folder, b}, other);
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview.url(), other.url());
        QVERIFY(!preview.headerLine().contains(" of "));

        // The folder is skipped: three entries give a sequence of two, with the video at index 1.
        preview.open({a, folder, b}, a);
        QCOMPARE(preview.count(), 2);
        preview.go(1);
        QCOMPARE(preview.url(), b.url());
        QCOMPARE(preview.status(), "video");
        // Already at the last item, a further step changes nothing and does not wrap round to the
        // first.
        preview.go(1);
        QCOMPARE(preview.index(), 1);
        QCOMPARE(preview.headerLine(), "2 of 2");
        // Zooming a video never asks for a full file.
        preview.zoomChanged(4);
        QCOMPARE(preview.fullLoads(), 0);
        preview.close();
    }

    // Any piece of a stored video read through ranged requests is the same as in the whole.
    void videoBytesInRanges_data()
    {
        QTest::addColumn<int>("size");
        // The remainders are those of a division by 3: 60001 is 3 × 20000 + 1 and 300002 is 3 ×
        // 100000 + 2. Together the rows cover each way a size can end in groups of three bytes.
        QTest::newRow("a remainder of 0") << 60000;
        QTest::newRow("a remainder of 1") << 60001;
        QTest::newRow("a remainder of 2") << 300002;
        QTest::newRow("too small for ranges") << 500;
    }
    void videoBytesInRanges()
    {
        QFETCH(int, size);
        QByteArray content(size, Qt::Uninitialized);
        // With random bytes a piece read from a shifted position would almost surely differ from
        // the expected one.
        for (int i = 0; i < size; ++i)
            content[i] = char(QRandomGenerator::global()->bounded(256));
        const MediaItem video = store(videoStorage(), QStringLiteral("Clip %1.mp4").arg(size), content);
        const std::shared_ptr<VideoBytes> bytes = runTask(VideoBytes::open(video));
        QCOMPARE(bytes->size(), qint64(size));
        // 50000 only separates the rows of this test. They show that ranges are used from 60000
        // bytes on and not at 500; where between them the limit lies is not checked.
        QCOMPARE(bytes->isRanged(), size > 50000);
        // The whole, the first byte, a read that runs past the end, a long piece from the middle,
        // two bytes at an uneven place, and a read starting at the end. QByteArray::mid cuts at
        // the end in the same way, so the third expects one byte and the last none.
        const QList<std::pair<qint64, qint64>> reads{{0, size}, {0, 1}, {size - 1, 5}, {size / 2, 4097}, {size / 3 + 1, 2}, {size, 10}};
        for (const auto &[from, count] : reads)
            QCOMPARE(runTask(bytes->read(from, count)).toHex(), content.mid(from, count).toHex());
        ThumbnailCache::instance().setStorage(nullptr);
    }

    // Files named like videos that hold a playlist or a streaming manifest: the player reads
    // them as the MP4s they claim to be, fails, and asks no address they name.
    void hostileVideos_data()
    {
        QTest::addColumn<QByteArray>("text");
        // TRAP is replaced in the test by the address of a local listener, whose port is not known
        // until it runs.
        QTest::newRow("playlist") << QByteArray("#EXTM3U\n#EXTINF:10,Trap\nTRAP/clip.mp4\n/etc/passwd\n");
        QTest::newRow("HLS manifest") << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n"
                                                   "TRAP/segment0.ts\n#EXT-X-ENDLIST\n");
        QTest::newRow("not a video at all") << QByteArray("TRAP is no video");
    }
    void hostileVideos()
    {
        QFETCH(QByteArray, text);
        QTcpServer trap;
        // Without a port given, the system picks a free one. The listener never answers; a
        // connection to it is itself the failure.
        QVERIFY(trap.listen(QHostAddress::LocalHost));
        text.replace("TRAP", QStringLiteral("http://localhost:%1").arg(trap.serverPort()).toUtf8());
        const MediaItem video = store(videoStorage(), "Holiday.mp4", text);
        openVideo(video);
        // Waiting for the error first means the player has given up on the file before the
        // listener is checked.
        QTRY_COMPARE_WITH_TIMEOUT(player()->status(), QString("error"), 20000);
        const QString shown = named("videoError")->property("text").toString();
        // The fixed opening is 33 characters long, so more than 40 requires at least 8 characters
        // of an actual reason after it.
        QVERIFY2(shown.startsWith("This video could not be played.\n\n") && shown.size() > 40, qPrintable(shown));
        // Plain text keeps markup in a message from being rendered, which could otherwise load an
        // image it names.
        QCOMPARE(named("videoError")->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(!trap.waitForNewConnection(300));
        // Also catches a connection accepted earlier, while the event loop ran for the checks
        // above.
        QVERIFY(!trap.hasPendingConnections());
        shoot("preview-video-refused.png");
        // The engine goes first, and the dialog and its player with it; only then is the storage
        // taken from the cache.
        m_engine.reset();
        ThumbnailCache::instance().setStorage(nullptr);
    }

    // A stored video plays, shows its frames, seeks to its middle, pauses with Space, and closing
    // the preview while it plays frees the player.
    void videoPlays()
    {
        const MediaItem video = store(videoStorage(), "Red then blue.mp4", fixture("red-then-blue.mp4"));
        openVideo(video);
        QTRY_COMPARE_WITH_TIMEOUT(player()->status(), QString("open"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(player()->framesShown() > 0, 20000);
        QCOMPARE(player()->videoSize(), QSize(160, 120));
        QTRY_VERIFY_WITH_TIMEOUT(player()->duration() > 3.9, 10000);
        QVERIFY(near(videoPixel(0.5, 0.5), QColor(0xcc2222)));
        shoot("preview-video-playing.png");

        // Paused before seeking, because a playing video would pass 2.5 seconds by itself and the
        // check would prove nothing about the seek.
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY(player()->paused());
        player()->seek(3.0);
        // Asks for less than the 3.0 that was sought, so a seek that lands a little early still
        // passes.
        QTRY_VERIFY_WITH_TIMEOUT(player()->position() > 2.5, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(near(videoPixel(0.5, 0.5), QColor(0x2233cc)), 10000);
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY(!player()->paused());
        player()->setVolume(40);
        QTRY_COMPARE(player()->volume(), 40);
        player()->setMuted(true);
        QTRY_VERIFY(player()->muted());
        QTest::keyClick(m_window, Qt::Key_F);
        QTRY_COMPARE(QuelvioTest::sceneArea(named("videoStage")).size(), QSizeF(m_window->size()));
        shoot("preview-video-full-window.png");
        // Escape works in two steps: the first leaves the full window and keeps the dialog open,
        // the next one below closes it.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(QuelvioTest::sceneArea(named("videoStage")).width() < m_window->width());
        QVERIFY(dialog()->property("visible").toBool());

        // Closed mid-play, from the start again so that reads are under way.
        player()->seek(0);
        // A QPointer turns null when its object is destroyed, so the check below proves that the
        // player is freed and not merely hidden.
        QPointer<VideoPlayer> playing = player();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QTRY_VERIFY(!playing);
        m_engine.reset();
        ThumbnailCache::instance().setStorage(nullptr);
    }

    // Closing the preview while the player waits on the pod for a piece returns at once (well
    // before the request's own time-out) and frees the player.
    void closingWhileAReadWaits()
    {
        // 300000 bytes are well above the sizes that videoBytesInRanges shows to be read in
        // ranges. The content is no real video, which is enough here because the player never gets
        // its first piece.
        QByteArray content(300000, Qt::Uninitialized);
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 7);
        const MediaItem video = store(videoStorage(), "Waiting.mp4", content);
        // Created after the upload, so that the rule counts only the requests made while the video
        // opens.
        QuelvioTest::FaultProxy proxy;
        // The start and the end of the stored file answer; the player's first read never does.
        const int rule = proxy.addRule("GET", QUrl(video.url()), QuelvioTest::Fault::hang().nth(3).times(20));
        openVideo(video);
        // Closing makes sense only once a read is really held up; the status "opening" then
        // confirms that the player is still waiting for it.
        QVERIFY(proxy.waitForHit(rule, 1, std::chrono::seconds(20)));
        QCOMPARE(player()->status(), QString("opening"));
        QPointer<VideoPlayer> waiting = player();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!waiting, 5000);
        proxy.clear();
        m_engine.reset();
        ThumbnailCache::instance().setStorage(nullptr);
    }

    // Phone videos are stored as filmed and marked to be turned: each shows as the first-frame
    // capture shows it, the stored top (red) turned clockwise by the file's mark.
    void rotatedVideosPlayUpright_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QPointF>("red");
        QTest::addColumn<QPointF>("blue");
        // The stored picture is 64 × 48 with red on top. A quarter turn clockwise moves the top to
        // the right, so red is looked for at 0.8 across and the size becomes 48 × 64; three
        // quarters move it to the left, at 0.2. The points keep clear of the middle, where the
        // colours meet.
        QTest::newRow("as filmed") << "red-above-blue.mov" << QSize(64, 48) << QPointF(0.5, 0.2) << QPointF(0.5, 0.8);
        QTest::newRow("a quarter clockwise") << "rotated-90.mov" << QSize(48, 64) << QPointF(0.8, 0.5) << QPointF(0.2, 0.5);
        QTest::newRow("a half") << "rotated-180.mov" << QSize(64, 48) << QPointF(0.5, 0.8) << QPointF(0.5, 0.2);
        QTest::newRow("three quarters") << "rotated-270.mov" << QSize(48, 64) << QPointF(0.2, 0.5) << QPointF(0.8, 0.5);
    }
    void rotatedVideosPlayUpright()
    {
        QFETCH(QString, file);
        QFETCH(QSize, shown);
        QFETCH(QPointF, red);
        QFETCH(QPointF, blue);
        const MediaItem video = store(videoStorage(), file, fixture(file));
        openVideo(video);
        QTRY_VERIFY_WITH_TIMEOUT(player()->framesShown() > 0, 20000);
        QTRY_COMPARE(player()->videoSize(), shown);
        // Retried until the turned frame is drawn; the blue point belongs to the same picture and
        // is then checked once.
        QTRY_VERIFY(near(videoPixel(red.x(), red.y()), QColor(0xcc2222)));
        QVERIFY(near(videoPixel(blue.x(), blue.y()), QColor(0x2233cc)));
        shoot(QStringLiteral("preview-video-%1.png").arg(QFileInfo(file).baseName()));
        m_engine.reset();
        ThumbnailCache::instance().setStorage(nullptr);
    }

    // The information of a photo kept without a picture says why, instead of "no camera
    // information".
    void infoOfAPhotoWithoutAPicture()
    {
        auto storage = MediaTestLibrary::openStorage(GrantTestPods::createUser("preview", securityKey));
        ThumbnailCache::instance().setStorage(storage);
        const MediaItem cut = store(*storage, "Cut short.jpg", fixture("truncated.jpg"));
        if (!m_engine)
            loadHarness();
        preview()->open({cut}, cut);
        QVERIFY(QMetaObject::invokeMethod(m_window, "openPlain"));
        // Any end of loading will do, since this test is about the information and not about what
        // the preview shows.
        QTRY_VERIFY_WITH_TIMEOUT(preview()->status() != "loading", 30000);
        QuelvioTest::clickNamed(m_window, "previewInfo");
        QTRY_VERIFY_WITH_TIMEOUT(infoPopup()->property("opened").toBool(), 5000);
        // The reason is known only after the file has been read, so the popup being open is not
        // enough.
        QTRY_VERIFY_WITH_TIMEOUT(!infoPopup()->property("info").value<MediaInfo *>()->reading(), 30000);
        // The item may not exist yet, so the lookup is tested before its visibility on each try.
        QTRY_VERIFY(named("infoUnreadable") && named("infoUnreadable")->isVisible());
        QVERIFY(named("infoUnreadable")->property("text").toString().startsWith(
            "Quelvio could not make a picture of this file: the picture is cut short; the end of the file is missing.\n\n"));
        QVERIFY(!named("infoNoMetadata")->isVisible());
        shoot("preview-info-without-picture.png");
        QuelvioTest::clickNamed(m_window, "infoClose");
        QTRY_VERIFY(!infoPopup()->property("visible").toBool());
        // Only the dialog is closed. The engine stays, and the next loadHarness replaces it.
        QVERIFY(QMetaObject::invokeMethod(dialog(), "close"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        ThumbnailCache::instance().setStorage(nullptr);
    }

    // Walks one sequence of twelve items with the keyboard, so each part depends on the position
    // the part before left behind. The count of full loads also runs on across items.
    void photosInThePod()
    {
        auto storage = MediaTestLibrary::openStorage(GrantTestPods::createUser("preview", securityKey));
        ThumbnailCache::instance().setStorage(storage);

        // A page with an address no test should reach: a request to it is a failure.
        QTcpServer trap;
        QVERIFY(trap.listen(QHostAddress::LocalHost));
        const QString trapUrl = QStringLiteral("http://localhost:%1/evil.png").arg(trap.serverPort());
        // Shown as rich text, this name would request the image, drop the tags and turn the entity
        // into a plain ampersand. Shown literally it stays as it is, so both the text and the
        // listener reveal a mistake.
        const QString hostileName = QStringLiteral("<b>Bold</b> <img src=\"%1\"> &amp;.jpg").arg(trapUrl);
        const QString hostileCamera = QStringLiteral("<img src=\"%1\">").arg(trapUrl);
        const QByteArray hostileJpeg = ExifEditing::withTags(fixture("orientation-1.jpg"),
                                                             {{"Exif.Image.Make", "Ascii", hostileCamera}, {"Exif.Image.Model", "Ascii", "<i>X</i>"}});

        // The order matters, as the Right key steps through it: portrait, hostile name, GIF, then
        // JPEG bytes under a TIFF name. The loop adds orientations 1 to 8, which makes the twelve
        // of "1 of 12".
        QList<MediaItem> items{
            store(*storage, "Portrait.jpg", fixture("camera-portrait.jpg")),
            store(*storage, hostileName, hostileJpeg),
            store(*storage, "Loop.gif", fixture("animated.gif")),
            store(*storage, "Broken.tiff", fixture("truncated.jpg")),
        };
        for (int i = 0; i < 8; ++i)
            items.append(store(*storage, QStringLiteral("More %1.jpg").arg(i), fixture(QStringLiteral("orientation-%1.jpg").arg(i % 8 + 1))));

        loadHarness();
        preview()->open(items, items[0]);
        QVERIFY(QMetaObject::invokeMethod(m_window, "openFromTile"));
        QTRY_COMPARE_WITH_TIMEOUT(preview()->status(), QString("picture"), 30000);
        QQuickItem *picture = named("previewPicture");
        // A status of 1 is Image.Ready; the preview can report its picture before the QML image
        // has finished loading it.
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1, 10000);
        QCOMPARE(named("previewName")->property("text").toString(), "Portrait.jpg");
        QVERIFY(named("previewHeaderLine")->property("text").toString().startsWith("1 of 12  ·  "));
        QVERIFY(!named("previewPrevious")->isEnabled());
        QVERIFY(!named("previewDownload")->isEnabled());
        shoot("preview-photo-light.png");

        // Zoomed to 4: the full file arrives once, upright (orientation applied exactly once).
        zoomBy(4);
        QTRY_VERIFY_WITH_TIMEOUT(!preview()->fullSource().isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(named("previewFull")->property("status").toInt(), 1, 10000);
        // The part of the source after its last slash is the key under which the picture is looked
        // up.
        const QImage full = PreviewPictures::instance().take(preview()->fullSource().section('/', -1));
        QVERIFY2(full.height() > full.width(), qPrintable(QStringLiteral("%1 x %2").arg(full.width()).arg(full.height())));
        // The quarter points lie in the middle of the quadrants: in a 300 × 400 picture they are
        // (75, 100) and (225, 300). A half turn would keep the size but swap red and yellow, so
        // the size check alone would miss it.
        QVERIFY(near(full.pixel(full.width() / 4, full.height() / 4), Qt::red));
        QVERIFY(near(full.pixel(full.width() * 3 / 4, full.height() * 3 / 4), Qt::yellow));
        // Zooming on from 4 to 6 uses the full file already there, so the count stays at 1.
        zoomBy(1.5);
        QCOMPARE(preview()->fullLoads(), 1);
        shoot("preview-photo-zoomed.png");
        {
            // The middle of the view at 6x is the middle of the upright picture: where the four
            // quadrants meet, with red above left.
            const QImage shot = m_window->grabWindow();
            const QRectF area = QuelvioTest::sceneArea(named("zoomView"));
            // Twenty pixels away from the centre on both axes keeps the sample off the blurred
            // seam between the quadrants.
            QVERIFY(near(shot.pixel(int(area.center().x() - 20), int(area.center().y() - 20)), Qt::red));
            QVERIFY(near(shot.pixel(int(area.center().x() + 20), int(area.center().y() + 20)), Qt::yellow));
        }

        // Moving resets the zoom; the hostile name and camera show literally and ask nothing.
        QTest::keyClick(m_window, Qt::Key_Right);
        QCOMPARE(preview()->index(), 1);
        QCOMPARE(named("zoomView")->property("zoom").toReal(), 1.0);
        QVERIFY(!preview()->fullRequested());
        QTRY_COMPARE_WITH_TIMEOUT(preview()->status(), QString("picture"), 30000);
        QQuickItem *name = named("previewName");
        QCOMPARE(name->property("text").toString(), hostileName);
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
        QuelvioTest::clickNamed(m_window, "previewInfo");
        QTRY_VERIFY_WITH_TIMEOUT(infoPopup()->property("opened").toBool(), 5000);
        MediaInfo *info = infoPopup()->property("info").value<MediaInfo *>();
        QTRY_VERIFY_WITH_TIMEOUT(!info->reading(), 30000);
        // Checked first in the row itself and then in the label that draws it, so a failure tells
        // which of the two changed the text.
        QCOMPARE(rowValue(info->photoSection(), "Camera").contains(hostileCamera), true);
        QTRY_VERIFY(named("infoValue_Camera"));
        QVERIFY(named("infoValue_Camera")->property("text").toString().contains(hostileCamera));
        QCOMPARE(named("infoTitle")->property("text").toString(), hostileName);
        QVERIFY(info->details().startsWith(hostileName + "\nKind: JPG photo\n"));
        QVERIFY(!info->details().contains("Altitude"));
        QuelvioTest::clickNamed(m_window, "infoCopy");
        QTRY_VERIFY(named("infoCopied")->isVisible());
        shoot("preview-info-light.png");
        QVERIFY(!trap.waitForNewConnection(300));
        QVERIFY(!trap.hasPendingConnections());
        QuelvioTest::clickNamed(m_window, "infoClose");
        QTRY_VERIFY(!infoPopup()->property("visible").toBool());

        // A GIF animates and never loads its full file.
        QTest::keyClick(m_window, Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(preview()->status(), QString("gif"), 30000);
        QQuickItem *animation = named("previewAnimation");
        QTRY_VERIFY(animation->property("valid").toBool());
        QCOMPARE(animation->property("frameCount").toInt(), 2);
        // The animation may be on either of its two frames by now, so the test waits for a change
        // and not for a certain frame.
        const int firstFrame = animation->property("currentFrame").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(animation->property("currentFrame").toInt() != firstFrame, 5000);
        zoomBy(3);
        // Still 1 from the portrait: zooming the GIF has added no load.
        QCOMPARE(preview()->fullLoads(), 1);

        // A TIFF without renditions that cannot be decoded says why.
        QTest::keyClick(m_window, Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(preview()->status(), QString("error"), 30000);
        QCOMPARE(named("previewError")->property("text").toString(),
                 "This photo could not be opened.\n\nPodMediaException: This TIFF file could not be decoded.");
        // The old error text must be gone at once, before the next photo has loaded, so this is
        // compared without retrying.
        QTest::keyClick(m_window, Qt::Key_Right);
        QCOMPARE(preview()->errorBody(), QString());

        // Next fifty times in a row: a handful of loads at most, and the last item shows.
        preview()->open(items, items[0]);
        int most = 0;
        // Eleven steps reach the last of the twelve items; the other 39 presses must leave it
        // there. The loads are sampled after each press, so the peak is seen and not just the
        // final number.
        for (int i = 0; i < 50; ++i) {
            QTest::keyClick(m_window, Qt::Key_Right);
            most = std::max(most, preview()->loadsInFlight());
        }
        QVERIFY2(most <= 4, qPrintable(QString::number(most)));
        QCOMPARE(preview()->index(), items.size() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(preview()->status(), QString("picture"), 30000);
        QCOMPARE(preview()->url(), items.last().url());
        QVERIFY(!named("previewNext")->isEnabled());
        QTest::keyClick(m_window, Qt::Key_Right);
        QCOMPARE(preview()->index(), items.size() - 1);

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        // The store of pictures is checked only after the last load has ended, when no load can
        // add to it any more.
        QTRY_COMPARE(preview()->loadsInFlight(), 0);
        QCOMPARE(PreviewPictures::instance().count(), 0);

        // Dark: the same photo and its information.
        m_engine.reset();
        QSettings().setValue("quelvio.themeMode", "dark");
        loadHarness();
        preview()->open(items, items[0]);
        QVERIFY(QMetaObject::invokeMethod(m_window, "openPlain"));
        QTRY_COMPARE_WITH_TIMEOUT(preview()->status(), QString("picture"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(named("previewPicture")->property("status").toInt(), 1, 10000);
        shoot("preview-photo-dark.png");
        QuelvioTest::clickNamed(m_window, "previewInfo");
        QTRY_VERIFY_WITH_TIMEOUT(infoPopup()->property("opened").toBool(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!infoPopup()->property("info").value<MediaInfo *>()->reading(), 30000);
        shoot("preview-info-dark.png");
        m_engine.reset();
        // Settings outlast the process, so the light theme is put back.
        QSettings().setValue("quelvio.themeMode", "light");
        ThumbnailCache::instance().setStorage(nullptr);
    }
};

// Creates the application object before the test object and runs the slots. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
