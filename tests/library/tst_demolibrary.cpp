/*
 * Checks the bundled demonstration library against fixed expectations: its entries, its albums and
 * favourites, and the files behind them. The first two tests read the lists alone, so they fail
 * when an entry is added, dropped or renamed. The asset test then loads each item's bytes and
 * decodes a picture from them, and the last one asks for an asset that does not exist.
 */
#include "core/QuelvioError.h"
#include "library/DemoLibrary.h"

#include <QtGui/QImage>
#include <QtTest/QtTest>

class TestDemoLibrary : public QObject {
    Q_OBJECT
private slots:
    void itemsFollowTheEntries()
    {
        const QList<MediaItem> &items = DemoLibrary::items();
        QCOMPARE(items.size(), 25);
        const MediaItem &first = items.first();
        QCOMPARE(first.name(), QString("Grand Canyon, USA.jpg"));
        QCOMPARE(first.storedName(), QString("grand_canyon.jpg"));
        QCOMPARE(first.path(), QString("demo/grand_canyon.jpg"));
        QCOMPARE(first.url(), QString("asset:assets/demo/grand_canyon.jpg"));
        QCOMPARE(*first.taken(), QDateTime(QDate(2025, 6, 14), QTime(6, 12)));
        QCOMPARE(first.modified(), first.taken());
        // A demo item carries neither a size nor a sharer, so code that shows those must cope with
        // their absence.
        QVERIFY(!first.isFolder() && !first.encrypted() && !first.size() && !first.sharedBy());
        for (const MediaItem &item : items)
            QVERIFY(DemoLibrary::isDemoItem(item));

        QList<MediaItem> videos;
        std::copy_if(items.cbegin(), items.cend(), std::back_inserter(videos), [](const MediaItem &item) { return item.isVideo(); });
        QCOMPARE(videos.size(), 1);
        QCOMPARE(videos.first().name(), QString("Birch Building, Kelbrook.mp4"));
        QCOMPARE(DemoLibrary::placedVideos().size(), 1);
    }

    void albumsAndFavourites()
    {
        const QList<DemoAlbum> &albums = DemoLibrary::albums();
        QCOMPARE(albums.size(), 2);
        QCOMPARE(albums[0].name, QString("Around the World"));
        // The two albums hold 15 and 10 paths, which together match the 25 items; a new item
        // changes one of these counts too.
        QCOMPARE(albums[0].paths.size(), 15);
        QCOMPARE(albums[1].name, QString("Nobel Laureates"));
        QCOMPARE(albums[1].paths.size(), 10);
        QVERIFY(albums[1].paths.contains("demo/orrin_vale_2012.jpg"));
        QCOMPARE(DemoLibrary::favourites(),
                 QSet<QString>({"demo/mount_fuji.jpg", "demo/matterhorn.jpg", "demo/milford_sound.jpg",
                                "demo/great_ocean_road.jpg"}));
    }

    // Every entry must ship as a picture small enough for the album and decodable.
    void everyAssetIsShippedAndDecodes()
    {
        for (const MediaItem &item : DemoLibrary::items()) {
            const QByteArray bytes = DemoLibrary::read(item);
            QVERIFY2(!bytes.isEmpty(), qPrintable(item.storedName()));
            // QImage cannot decode an mp4, so a video is judged by its poster; value() throws if
            // there is none, which also fails the test.
            const QByteArray picture = item.isVideo() ? DemoLibrary::poster(item).value() : bytes;
            const QImage image = QImage::fromData(picture);
            QVERIFY2(!image.isNull(), qPrintable(item.storedName()));
            // The limit holds for the longer side, so portrait and landscape pictures are treated
            // alike.
            QVERIFY(std::max(image.width(), image.height()) <= 1600);
            QVERIFY(picture.size() <= 310 * 1000);
        }
        // The first item is a photo, and a photo has no separate poster.
        QVERIFY(!DemoLibrary::poster(DemoLibrary::items().first()));
    }

    void missingAssetFailsWithTheLoadersError()
    {
        const MediaItem missing({.storedName = "missing.jpg", .url = "asset:assets/demo/missing.jpg"});
        QVERIFY_THROWS_EXCEPTION(QuelvioError, (void)DemoLibrary::read(missing));
    }
};

QTEST_GUILESS_MAIN(TestDemoLibrary)
#include "tst_demolibrary.moc"
