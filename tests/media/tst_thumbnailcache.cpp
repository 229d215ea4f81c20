// The thumbnail cache on the real pod server: shared and limited reads, the least recently used
// going first, renditions rendered once and written back, nothing kept across a sign-out.
#include "FaultInjection.h"
#include "MediaFixtures.h"
#include "MediaTestLibrary.h"
#include "media/MediaRenditions.h"
#include "media/ThumbnailCache.h"
#include "storage/PodMediaService.h"
#include "storage/StorageErrors.h"

#include <QtGui/QImage>
#include <QtTest/QtTest>

using QuelvioTest::runTask;

namespace {

const QString securityKey = "cache key";

using MediaTestLibrary::openStorage;
using MediaTestLibrary::store;

// A fresh user whose storage the cache reads.
struct SignedIn {
    // Declared before the storage because signIn fills the members in this order and opens the
    // storage from the user.
    GrantTestPods::User user;
    std::shared_ptr<PodMediaService> storage;
};

// Creates a new account on each call, so a test that signs in finds no files or renditions of
// another test. The cache is one shared instance and keeps using this storage until setStorage is
// called again.
SignedIn signIn()
{
    SignedIn signedIn{GrantTestPods::createUser("cache", securityKey), nullptr};
    signedIn.storage = openStorage(signedIn.user);
    ThumbnailCache::instance().setStorage(signedIn.storage);
    return signedIn;
}

// A video the pod holds no rendition of: its analysis is the empty one, which is kept.
MediaItem videoWithoutRendition(PodMediaService &storage, int n)
{
    MediaItem::Fields fields;
    fields.name = QStringLiteral("clip %1.mp4").arg(n);
    // The number becomes 32 hexadecimal digits padded with zeros, so 255 ends in 0ff and the item
    // is key-named. Nothing is stored under that name, which makes the cache look for a rendition
    // and miss.
    fields.storedName = QStringLiteral("%1.mp4.enc.ttl").arg(n, 32, 16, QChar('0'));
    fields.path = storage.rootPath() + '/' + fields.storedName;
    fields.url = storage.folderUrl(storage.rootPath()) + fields.storedName;
    fields.encrypted = true;
    return MediaItem(std::move(fields));
}

// A video of no library: its analysis is the empty one, and asks no pod.
MediaItem videoOutsideTheLibrary(int n)
{
    MediaItem::Fields fields;
    fields.name = QStringLiteral("clip %1.mp4").arg(n);
    fields.storedName = fields.name;
    fields.path = QStringLiteral("elsewhere/") + fields.name;
    // The address depends on the number alone, so an item built again from the same number finds
    // the entry of the earlier one, and evict can be given its address.
    fields.url = QStringLiteral("http://localhost/elsewhere/clip%20") + QString::number(n) + QStringLiteral(".mp4");
    return MediaItem(std::move(fields));
}

QSize sizeOf(const QByteArray &jpeg)
{
    return QImage::fromData(jpeg).size();
}

} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setAppDirName("quelvio");
        MediaRenditions::retirePathNamed();
    }

    // Qt Test runs this after each test, also after a failed check has left the test early. The
    // cache outlives the test, and without this the next one would begin with the former user's
    // storage and entries.
    void cleanup() { ThumbnailCache::instance().setStorage(nullptr); }

    // The first analysis renders from the full file and writes the renditions back; the next run
    // of the application reads the small rendition instead.
    void rendersOnceThenReadsTheRendition()
    {
        const auto [user, storage] = signIn();
        ThumbnailCache &cache = ThumbnailCache::instance();
        const MediaItem portrait = store(*storage, "Portrait.jpg", fixture("camera-portrait.jpg"));
        const std::optional<PhotoAnalysis> analysis = runTask(cache.analyse(portrait));
        QVERIFY(analysis && analysis->picture);
        QCOMPARE(sizeOf(*analysis->picture), QSize(300, 400));
        QCOMPARE(analysis->metadata->width, std::optional<int>(300));
        QVERIFY(runTask(cache.preview(portrait))); // the large picture rendered on the way
        // The renditions are written back in the background. Without this wait the next run could
        // look before they are stored and read the full file after all.
        runTask(MediaRenditions::backfillsSettled());

        auto nextRun = openStorage(user);
        // A second storage for the same account plays the restarted application: setting it
        // empties the memory, so what is found afterwards comes from the pod.
        cache.setStorage(nextRun);
        QVERIFY(!cache.cached(portrait));
        QuelvioTest::FaultProxy proxy;
        // A default Fault changes nothing about the request; the rule is there to count the reads
        // of the full file.
        const int fullFile = proxy.addRule("GET", QUrl(portrait.url()), QuelvioTest::Fault());
        const std::optional<PhotoAnalysis> again = runTask(cache.analyse(portrait));
        // Equality covers picture and metadata, so the small rendition has to give back both
        // exactly as they were first rendered.
        QCOMPARE(again, analysis);
        QCOMPARE(runTask(cache.preview(portrait)).has_value(), true);
        QCOMPARE(proxy.seen(fullFile).size(), 0);
    }

    void concurrentRequestsShareOneRead()
    {
        const auto [user, storage] = signIn();
        ThumbnailCache &cache = ThumbnailCache::instance();
        const MediaItem photo = store(*storage, "Shared.jpg", fixture("orientation-3.jpg"));
        QuelvioTest::FaultProxy proxy;
        const int reads = proxy.addRule("GET", QUrl(photo.url()), QuelvioTest::Fault());
        // A QCoro task starts running when it is called, not when it is awaited, so the first read
        // is under way when the second request arrives.
        QCoro::Task<std::optional<QByteArray>> first = cache.thumbnail(photo);
        QCoro::Task<std::optional<QByteArray>> second = cache.thumbnail(photo);
        const std::optional<QByteArray> a = runTask(std::move(first));
        const std::optional<QByteArray> b = runTask(std::move(second));
        QVERIFY(a && !a->isEmpty());
        QCOMPARE(a, b);
        // The third request comes after the read has ended and is answered from memory, which
        // leaves one GET for three requests.
        QCOMPARE(runTask(cache.thumbnail(photo)), a);
        QCOMPARE(proxy.seen(reads).size(), 1);
    }

    void atMostFourAnalysesRunAndEveryoneGetsAnAnswer()
    {
        const auto [user, storage] = signIn();
        ThumbnailCache &cache = ThumbnailCache::instance();
        std::vector<QCoro::Task<std::optional<PhotoAnalysis>>> tasks;
        for (int n = 0; n < 300; ++n)
            tasks.push_back(cache.analyse(videoWithoutRendition(*storage, n)));
        int mostRunning = 0;
        // With an interval of zero the timer fires whenever the event loop turns, which it does
        // while runTask waits, so the number of running analyses is sampled throughout the work.
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { mostRunning = std::max(mostRunning, cache.runningAnalyses()); });
        sampler.start(0);
        int answered = 0;
        for (auto &task : tasks) {
            const std::optional<PhotoAnalysis> analysis = runTask(std::move(task), std::chrono::seconds(120));
            // The answer is an empty analysis, not a missing one: a video without a rendition
            // still counts as analysed.
            QCOMPARE(analysis, std::optional<PhotoAnalysis>(PhotoAnalysis{}));
            ++answered;
        }
        QCOMPARE(answered, 300);
        // Equality checks two things at once: the limit is not exceeded, and the queue does use
        // the full width it allows.
        QCOMPARE(mostRunning, ThumbnailCache::maxRunningAnalyses);
        // A place not given back at the end of an analysis would show here, and would narrow the
        // queue for later requests.
        QCOMPARE(cache.runningAnalyses(), 0);
    }

    void leastRecentlyUsedGoesFirst()
    {
        ThumbnailCache &cache = ThumbnailCache::instance();
        // Items 0 to analysisCapacity - 1 fill the cache exactly, so nothing has been pushed out
        // yet.
        for (int n = 0; n < ThumbnailCache::analysisCapacity; ++n)
            runTask(cache.analyse(videoOutsideTheLibrary(n)));
        // A new request touches the first entry, so the second is now the oldest.
        runTask(cache.analyse(videoOutsideTheLibrary(0)));
        // This is one item more than fits. Item 0 was just touched, so item 1 has to go while 0
        // and 2 stay.
        runTask(cache.analyse(videoOutsideTheLibrary(ThumbnailCache::analysisCapacity)));
        QVERIFY(cache.cached(videoOutsideTheLibrary(0)));
        QVERIFY(!cache.cached(videoOutsideTheLibrary(1)));
        QVERIFY(cache.cached(videoOutsideTheLibrary(2)));
        QVERIFY(cache.cached(videoOutsideTheLibrary(ThumbnailCache::analysisCapacity)));
        cache.evict(videoOutsideTheLibrary(2).url());
        QVERIFY(!cache.cached(videoOutsideTheLibrary(2)));
    }

    // Sign-out while a photo is being read and rendered: nothing of it is kept or written.
    void signingOutAbandonsTheWorkUnderWay()
    {
        const auto [user, storage] = signIn();
        ThumbnailCache &cache = ThumbnailCache::instance();
        const MediaItem photo = store(*storage, "Private.jpg", fixture("orientation-6.jpg"));
        QuelvioTest::FaultProxy proxy;
        // The delay holds the read open for half a second, so that the sign-out below falls in the
        // middle of it.
        proxy.addRule("GET", QUrl(photo.url()), QuelvioTest::Fault::delay(std::chrono::milliseconds(500)));
        QCoro::Task<std::optional<PhotoAnalysis>> pending = cache.analyse(photo);
        cache.setStorage(nullptr);
        // The abandoned task must still finish, with no value, or whoever awaits it would wait for
        // ever.
        QVERIFY(!runTask(std::move(pending)));
        QVERIFY(!cache.cached(photo));
        // Waiting first makes the next check meaningful: a write still on its way would otherwise
        // arrive after it unnoticed.
        runTask(MediaRenditions::backfillsSettled());
        // The test still holds the storage the cache let go of, so it can look in the pod after
        // the sign-out.
        QVERIFY(!runTask(MediaRenditions::readSmall(storage, photo)));

        // The next sign-in starts afresh.
        cache.setStorage(storage);
        // The abandoned read must not have marked the photo as unreadable, or this request would
        // give nothing.
        QVERIFY(runTask(cache.thumbnail(photo)));
    }

    void previewsAndOriginals()
    {
        const auto [user, storage] = signIn();
        ThumbnailCache &cache = ThumbnailCache::instance();
        // A GIF's preview is the animated file itself, and it gets no large rendition.
        const QByteArray gifBytes = fixture("animated.gif");
        const MediaItem gif = store(*storage, "Loop.gif", gifBytes);
        QVERIFY(runTask(cache.thumbnail(gif)));
        QCOMPARE(runTask(cache.preview(gif)), std::optional<QByteArray>(gifBytes));
        runTask(MediaRenditions::backfillsSettled());
        QVERIFY(!runTask(MediaRenditions::readLarge(storage, gif)));
        // A TIFF shows as PNG; one that cannot be decoded says so.
        const MediaItem tiff = store(*storage, "Scan.tiff", fixture("orientation-6.tiff"));
        QVERIFY(runTask(cache.original(tiff)).startsWith("\x89PNG"));
        // The bytes are those of a cut JPEG; the .tif ending alone sends them down the TIFF path.
        const MediaItem broken = store(*storage, "Broken.tif", fixture("truncated.jpg"));
        try {
            runTask(cache.original(broken));
            QFAIL("a TIFF that cannot be decoded gave a picture");
        } catch (const PodMediaException &failure) {
            QCOMPARE(failure.message(), QString("This TIFF file could not be decoded."));
        }
        // A picture that cannot be decoded has no analysis.
        const MediaItem empty = store(*storage, "Empty.jpg", fixture("empty.jpg"));
        QVERIFY(!runTask(cache.analyse(empty)));
        // No result is kept here, unlike the empty analysis of a video, which is a result and
        // stays in the cache.
        QVERIFY(!cache.cached(empty));
    }

    // A file that gives no picture is read once: every tile that shows it later learns why at
    // once, until the item is evicted. A HEIC shows as PNG.
    void aFileWithoutAPictureIsReadOnce()
    {
        const auto [user, storage] = signIn();
        ThumbnailCache &cache = ThumbnailCache::instance();
        const MediaItem cut = store(*storage, "Cut.jpg", fixture("truncated.jpg"));
        QuelvioTest::FaultProxy proxy;
        const int reads = proxy.addRule("GET", QUrl(cut.url()), QuelvioTest::Fault());
        QVERIFY(!cache.unreadable(cut.url()));
        QVERIFY(!runTask(cache.analyse(cut)));
        // The reason is kept by address, apart from the analyses, and the two requests below rely
        // on it: they fail without another GET.
        QCOMPARE(cache.unreadable(cut.url()), std::optional<QString>("the picture is cut short; the end of the file is missing"));
        QVERIFY(!runTask(cache.thumbnail(cut)));
        QVERIFY(!runTask(cache.metadata(cut)));
        QCOMPARE(proxy.seen(reads).size(), 1);
        // Evicting also forgets the reason, so the next analysis reads the file again and the
        // count goes from one to two.
        cache.evict(cut.url());
        QVERIFY(!cache.unreadable(cut.url()));
        QVERIFY(!runTask(cache.analyse(cut)));
        QCOMPARE(proxy.seen(reads).size(), 2);

        const MediaItem heic = store(*storage, "IMG_0001.HEIC", fixture("quadrants.heic"));
        const QByteArray png = runTask(cache.original(heic));
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png).size(), QSize(64, 48));
        // The picture is already small, and the thumbnail keeps its size instead of being
        // enlarged.
        QCOMPARE(sizeOf(*runTask(cache.thumbnail(heic))), QSize(64, 48));
        // Lets the writes end before cleanup takes the storage away from the cache.
        runTask(MediaRenditions::backfillsSettled());
    }

    // Six previews stay in memory; the seventh pushes out the one used longest ago.
    void sevenPreviewsKeepTheSixMostRecent()
    {
        const auto [user, storage] = signIn();
        ThumbnailCache &cache = ThumbnailCache::instance();
        QList<MediaItem> photos;
        for (int n = 0; n < ThumbnailCache::previewCapacity + 1; ++n) {
            MediaItem::Fields fields;
            fields.name = QStringLiteral("photo %1.jpg").arg(n);
            // Adding 1000 gives names that are easy to match: photo 0 ends in 3e8 and photo 1 in
            // 3e9, which the two patterns below look for.
            fields.storedName = QStringLiteral("%1.jpg.enc.ttl").arg(n + 1000, 32, 16, QChar('0'));
            fields.path = storage->rootPath() + '/' + fields.storedName;
            fields.url = storage->folderUrl(storage->rootPath()) + fields.storedName;
            fields.encrypted = true;
            photos.append(MediaItem(std::move(fields)));
            // The renditions are stored without a full file, so a preview can come from nowhere
            // but the large one. Its text carries the number, which shows whose preview was
            // returned.
            runTask(MediaRenditions::savePhoto(storage, photos.last().path(), {"small", "large " + QByteArray::number(n), {}}));
        }
        QuelvioTest::FaultProxy proxy;
        const int firstLarge = proxy.addPatternRule("GET", "/\\.thumbnails/0+3e8\\.large\\.enc\\.ttl$", QuelvioTest::Fault());
        const int secondLarge = proxy.addPatternRule("GET", "/\\.thumbnails/0+3e9\\.large\\.enc\\.ttl$", QuelvioTest::Fault());
        for (const MediaItem &photo : std::as_const(photos).first(ThumbnailCache::previewCapacity))
            QCOMPARE(runTask(cache.preview(photo))->left(6), QByteArray("large "));
        // Touching the first keeps it; the seventh then pushes out the second.
        runTask(cache.preview(photos[0]));
        runTask(cache.preview(photos.last()));
        runTask(cache.preview(photos[0]));
        QCOMPARE(proxy.seen(firstLarge).size(), 1);
        QCOMPARE(runTask(cache.preview(photos[1])), std::optional<QByteArray>("large 1"));
        // One GET from the first round and one now, because photo 1 had been pushed out.
        QCOMPARE(proxy.seen(secondLarge).size(), 2);
    }

    void itemsFromAddresses()
    {
        const auto [user, storage] = signIn();
        ThumbnailCache &cache = ThumbnailCache::instance();
        const MediaItem photo = store(*storage, "Own.jpg", fixture("orientation-1.jpg"));
        const std::optional<MediaItem> own = cache.itemForUrl(photo.url());
        QVERIFY(own);
        QCOMPARE(own->path(), photo.path());
        QVERIFY(!own->sharedBy());
        QVERIFY(own->isPhoto());
        const std::optional<MediaItem> foreign = cache.itemForUrl("https://elsewhere.example/pod/quelvio/data/a.jpg.enc.ttl");
        // An address outside the user's own pod still gives an item, but one marked as shared by
        // someone else.
        QVERIFY(foreign && foreign->sharedBy());
        QVERIFY(!cache.itemForUrl("file:///etc/passwd"));
        cache.setStorage(nullptr);
        // Signed out, even the address that worked above gives no item.
        QVERIFY(!cache.itemForUrl(photo.url()));
    }
};

// QImage needs no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
