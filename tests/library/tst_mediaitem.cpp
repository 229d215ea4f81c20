/*
 * Covers what can be told from a media item without a pod: the kind, extension and content type of
 * a name, the display and parent names, and the texts a row or tooltip shows. The name and row
 * tests take their cases from data tables, in which an empty text or -1 stands for a missing
 * value. The others build an item from just the fields they need and leave the rest at their
 * defaults.
 */
#include "library/MediaItem.h"
#include "library/MediaItemModel.h"

#include <QtTest/QtTest>

class TestMediaItem : public QObject {
    Q_OBJECT
private slots:
    void kindsOfNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("upper-case jpg") << "IMG.JPG" << "jpg" << "MediaKind.photo" << "image/jpeg";
        QTest::newRow("jpeg") << "a.jpeg" << "jpeg" << "MediaKind.photo" << "image/jpeg";
        QTest::newRow("png") << "a.png" << "png" << "MediaKind.photo" << "image/png";
        QTest::newRow("gif") << "a.gif" << "gif" << "MediaKind.photo" << "image/gif";
        QTest::newRow("tiff") << "a.tiff" << "tiff" << "MediaKind.photo" << "image/tiff";
        QTest::newRow("tif") << "a.TIF" << "tif" << "MediaKind.photo" << "image/tiff";
        QTest::newRow("webp") << "a.WebP" << "webp" << "MediaKind.photo" << "image/webp";
        QTest::newRow("heic") << "IMG_0001.HEIC" << "heic" << "MediaKind.photo" << "image/heic";
        QTest::newRow("heif") << "a.heif" << "heif" << "MediaKind.photo" << "image/heif";
        QTest::newRow("mp4") << "clip.mp4" << "mp4" << "MediaKind.video" << "video/mp4";
        QTest::newRow("upper-case mov") << "clip.MOV" << "mov" << "MediaKind.video" << "video/quicktime";
        // A dot at the very start or end gives no extension, so a hidden file called ".jpg" is not
        // taken for a photo.
        QTest::newRow("leading dot only") << ".jpg" << "" << "" << "application/octet-stream";
        QTest::newRow("trailing dot") << "photo." << "" << "" << "application/octet-stream";
        QTest::newRow("no dot") << "README" << "" << "" << "application/octet-stream";
        QTest::newRow("last extension counts") << "archive.tar.gz" << "gz" << "" << "application/octet-stream";
        // An encrypted file's stored name ends in "ttl" and so has no kind; the kind must be asked
        // of the display name, here "3f9a.jpg".
        QTest::newRow("stored media name") << "3f9a.jpg.enc.ttl" << "ttl" << "" << "application/octet-stream";
    }

    void kindsOfNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, kind);
        QFETCH(QString, contentType);
        QCOMPARE(MediaKinds::extensionOf(name), extension);
        const std::optional<MediaKind> found = MediaKinds::kindOf(name);
        // A missing kind is compared as an empty text, which matches the empty column of the
        // table.
        QCOMPARE(found ? MediaKinds::textForm(*found) : QString(), kind);
        QCOMPARE(MediaKinds::contentTypeOf(name), contentType);
    }

    void folderNamedLikeAPhotoHasNoKind()
    {
        // The name alone would make this a photo; the folder flag has to win over the extension.
        const MediaItem folder({.name = "Holiday.jpg", .path = "quelvio/data/Holiday.jpg", .isFolder = true});
        QVERIFY(!folder.kind());
        QVERIFY(!folder.isPhoto());
        QVERIFY(!folder.isVideo());
        QCOMPARE(kindLabelOf(folder), QString("Folder"));
    }

    void displayAndParentNames()
    {
        QCOMPARE(MediaKinds::displayNameOf("3f9a.jpg.enc.ttl"), QString("3f9a.jpg"));
        QCOMPARE(MediaKinds::displayNameOf("3f9a.jpg"), QString("3f9a.jpg"));
        QCOMPARE(MediaItem({.path = "quelvio/data/a/b.jpg"}).parentPath(), QString("quelvio/data/a"));
        // A path without a slash has no parent and gives an empty text, not the path itself.
        QCOMPARE(MediaItem({.path = "b.jpg"}).parentPath(), QString());
        // The dot before "enc" may arrive percent-encoded as %2E, as in a name taken from a URL,
        // and must still be recognised.
        QVERIFY(MediaItem::isEncryptedStoredName("3f9a.jpg%2Eenc.ttl"));
        QVERIFY(!MediaItem::isEncryptedStoredName("3f9a.jpg"));
    }

    void withTakenKeepsTheRecordWhenNothingChanges()
    {
        const QDateTime when(QDate(2024, 5, 3), QTime(9, 7));
        const MediaItem item({.name = "a.jpg", .path = "demo/a.jpg", .taken = when});
        // No date and an equal date both give back the same record, so callers can use
        // isSameRecord() to see that nothing changed.
        QVERIFY(item.withTaken(std::nullopt).isSameRecord(item));
        QVERIFY(item.withTaken(when).isSameRecord(item));

        const MediaItem later = item.withTaken(when.addDays(1));
        QVERIFY(!later.isSameRecord(item));
        QCOMPARE(*later.taken(), when.addDays(1));
        QCOMPARE(later.path(), item.path());
        // The change goes into a new record; the item it was made from keeps its date.
        QCOMPARE(*item.taken(), when);
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("details");
        QTest::newRow("photo with size") << "a.jpg" << false << qint64(1536) << "JPG file  ·  1.5 KB  ·  2024-05-03 09:07";
        // The -1 becomes nullopt in rowTexts(), and the whole size part is left out together with
        // its separator.
        QTest::newRow("no extension, no size") << "README" << false << qint64(-1) << "File  ·  2024-05-03 09:07";
        // The size is set here on purpose, to show that it is the folder flag that hides it.
        QTest::newRow("folder never shows a size") << "Trips" << true << qint64(100) << "Folder  ·  2024-05-03 09:07";
    }

    void rowTexts()
    {
        QFETCH(QString, name);
        QFETCH(bool, isFolder);
        QFETCH(qint64, size);
        QFETCH(QString, details);
        const MediaItem item({.name = name,
                              .isFolder = isFolder,
                              .modified = QDateTime(QDate(2024, 5, 3), QTime(9, 7)),
                              .size = size < 0 ? std::nullopt : std::optional<qint64>(size)});
        QCOMPARE(detailsOf(item), details);
    }

    void tooltipEscapesMarkdown()
    {
        const MediaItem item({.name = "my_photo (1).jpg"});
        // The name's own underscore, brackets and dot are escaped, while the ** around it stays
        // live and makes it bold.
        QCOMPARE(mediaTooltipMarkdown(item), QString("**my\\_photo \\(1\\)\\.jpg**"));
        QCOMPARE(escapeMarkdown("\\`*_{}[]()#+-.!|<>~"), QString("\\\\\\`\\*\\_\\{\\}\\[\\]\\(\\)\\#\\+\\-\\.\\!\\|\\<\\>\\~"));
    }
};

QTEST_GUILESS_MAIN(TestMediaItem)
#include "tst_mediaitem.moc"
