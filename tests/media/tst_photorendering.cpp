/*
 * Renders fixture photos in memory and checks the results by their pixels. Encoded bytes go into
 * PhotoRendering, which gives a small and a large rendition with metadata, a picture for analysis
 * or a PNG; the helpers here decode that output again without applying any orientation and sample
 * its colours. The tests cover orientation, sizes, transparency, colour depth, animation and the
 * HEIF helper process. Input that cannot be read must give no result, and where the caller passes
 * a string for it, a reason in words the user can understand.
 */
#include "MediaFixtures.h"
#include "media/PhotoRendering.h"
#include "media/PictureDecoder.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QColorSpace>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtTest/QtTest>

namespace {


QImage decoded(const QByteArray &bytes, QByteArray *format = nullptr)
{
    // The reader opens the buffer itself. Bytes that cannot be decoded give a null image, whose
    // size matches none of the expected ones.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false); // what is stored must already be upright
    if (format)
        *format = reader.format();
    return reader.read();
}

// The tolerance absorbs JPEG losses: against Qt::red a red value of 216 passes (39 off) and 215
// does not. Alpha is not compared, so transparency needs its own check.
bool near(QRgb pixel, QColor expected)
{
    return std::abs(qRed(pixel) - expected.red()) < 40 && std::abs(qGreen(pixel) - expected.green()) < 40 &&
           std::abs(qBlue(pixel) - expected.blue()) < 40;
}

// The upright picture of every orientation fixture: red, green / blue, yellow.
void verifyUprightQuadrants(const QImage &image)
{
    // Samples the middle of each quadrant, away from the seams where JPEG mixes colours: for 64 ×
    // 48 these are (16, 12), (48, 12), (16, 36) and (48, 36). A failed check returns only from
    // this helper; the calling test is marked as failed but carries on.
    const int w = image.width(), h = image.height();
    QVERIFY2(near(image.pixel(w / 4, h / 4), Qt::red), "top left is not red");
    QVERIFY2(near(image.pixel(3 * w / 4, h / 4), Qt::green), "top right is not green");
    QVERIFY2(near(image.pixel(w / 4, 3 * h / 4), Qt::blue), "bottom left is not blue");
    QVERIFY2(near(image.pixel(3 * w / 4, 3 * h / 4), Qt::yellow), "bottom right is not yellow");
}

// A photo of one colour in the size asked for, so that large inputs need no fixture files. It
// carries no orientation, so width and height come back unswapped.
QByteArray jpegOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 90);
    return bytes;
}

} // namespace

class TestPhotoRendering : public QObject {
    Q_OBJECT
private slots:
    // Each orientation is applied exactly once: twice, or not at all, moves the red corner.
    void orientationAppliedOnce_data()
    {
        QTest::addColumn<QString>("file");
        // The eight orientations EXIF defines, four of which (5 to 8) swap width and height.
        for (int o = 1; o <= 8; ++o)
            QTest::newRow(qPrintable(QStringLiteral("JPEG %1").arg(o))) << QStringLiteral("orientation-%1.jpg").arg(o);
        QTest::newRow("TIFF 6") << QStringLiteral("orientation-6.tiff");
    }

    void orientationAppliedOnce()
    {
        QFETCH(QString, file);
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(fixture(file), false);
        QVERIFY(renditions);
        // The size is that of the upright picture. For orientations 5 to 8 the stored picture is
        // 48 × 64, so taking the size before turning would fail here.
        QCOMPARE(renditions->metadata.width, std::optional<int>(64));
        QCOMPARE(renditions->metadata.height, std::optional<int>(48));
        const QImage small = decoded(renditions->small);
        QCOMPARE(small.size(), QSize(64, 48)); // never enlarged
        verifyUprightQuadrants(small);
        // The large picture is optional; checking it first keeps the next line from reading an
        // absent value.
        QVERIFY(renditions->large);
        verifyUprightQuadrants(decoded(*renditions->large));

        // Analysis and PNG conversion are separate ways to a picture, so each has to prove on its
        // own that it turns the photo once.
        const std::optional<PhotoAnalysis> analysis = PhotoRendering::analysePhoto(fixture(file));
        QVERIFY(analysis && analysis->picture);
        verifyUprightQuadrants(decoded(*analysis->picture));
        QCOMPARE(analysis->metadata->width, std::optional<int>(64));

        const std::optional<QByteArray> png = PhotoRendering::convertToPng(fixture(file));
        QVERIFY(png);
        QByteArray format;
        verifyUprightQuadrants(decoded(*png, &format));
        QCOMPARE(format, QByteArray("png"));
    }

    void portraitCameraPhoto()
    {
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(fixture("camera-portrait.jpg"), false);
        QVERIFY(renditions);
        QCOMPARE(renditions->metadata.width, std::optional<int>(300));
        QCOMPARE(renditions->metadata.height, std::optional<int>(400));
        QCOMPARE(renditions->metadata.camera(), std::optional<QString>("Acme X100"));
        QCOMPARE(renditions->metadata.exposure(), std::optional<QString>(u"1/60 s  \u00B7  f/2.8  \u00B7  35 mm  \u00B7  ISO 400"_qs));
        QCOMPARE(renditions->metadata.coordinates(), std::optional<QString>(u"33.8688\u00B0 S, 151.2008\u00B0 E"_qs));
        QCOMPARE(renditions->metadata.taken, std::optional<QDateTime>(QDateTime(QDate(2021, 5, 3), QTime(14, 22, 10))));
        const QImage small = decoded(renditions->small);
        // The longer side is exactly 400, the limit for the small picture, so it keeps its full
        // size.
        QCOMPARE(small.size(), QSize(300, 400));
        verifyUprightQuadrants(small);
    }

    // Phones' HEIC and the web's WebP render like any photo: upright, small and large pictures,
    // the capture date and camera from their EXIF.
    void everydayFormatsRenderUpright_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("WebP") << "quadrants.webp";
        QTest::newRow("HEIC") << "quadrants.heic";
    }

    void everydayFormatsRenderUpright()
    {
        QFETCH(QString, file);
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(fixture(file), false);
        QVERIFY(renditions);
        QCOMPARE(renditions->metadata.width, std::optional<int>(64));
        QCOMPARE(renditions->metadata.height, std::optional<int>(48));
        QByteArray format;
        verifyUprightQuadrants(decoded(renditions->small, &format));
        // Both renditions are JPEG whatever format came in; a PNG as the large picture is expected
        // only in the transparency test below.
        QCOMPARE(format, QByteArray("jpeg"));
        QVERIFY(renditions->large);
        verifyUprightQuadrants(decoded(*renditions->large, &format));
        QCOMPARE(format, QByteArray("jpeg"));
        const std::optional<QByteArray> png = PhotoRendering::convertToPng(fixture(file));
        QVERIFY(png);
        verifyUprightQuadrants(decoded(*png));
    }

    // A WebP is turned by its EXIF orientation like a JPEG; a HEIF file only by its own boxes, so
    // the orientation its EXIF repeats for other readers is not applied a second time.
    void everydayFormatsCarryTheirCameraDetails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("WebP") << "camera-portrait.webp" << QSize(300, 400);
        QTest::newRow("HEIC") << "camera-portrait.heic" << QSize(400, 300);
    }

    void everydayFormatsCarryTheirCameraDetails()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(fixture(file), false);
        QVERIFY(renditions);
        QCOMPARE(renditions->metadata.taken, std::optional<QDateTime>(QDateTime(QDate(2021, 5, 3), QTime(14, 22, 10))));
        QCOMPARE(renditions->metadata.camera(), std::optional<QString>("Acme X100"));
        // Applying the EXIF orientation to the HEIC as well would give 300 × 400 here and fail the
        // comparison.
        QCOMPARE(QSize(*renditions->metadata.width, *renditions->metadata.height), size);
        QCOMPARE(decoded(renditions->small).size(), size);
    }

    // A HEIF file is decoded in a helper process: a damaged file, a helper that crashes and a
    // helper that is missing each give none with a reason, and this process goes on.
    void heifDecodingFailuresStayInTheHelper_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("reason");
        const QByteArray heic = fixture("camera-portrait.heic");
        const QString damaged = "the picture in it is damaged and cannot be read";
        // An empty helper column means that the environment variable stays unset and the regular
        // helper does the decoding.
        QTest::newRow("cut short") << heic.left(heic.size() / 2) << QString() << damaged;
        QTest::newRow("only its file-type box") << heic.left(24) << QString() << damaged;
        // Its size box claims 20000 × 20000 pixels: refused before a pixel is decoded.
        QByteArray huge = heic;
        // The box type takes four bytes and its version and flags another four, so the width
        // starts 8 bytes after the found position. Width and height are 32-bit big-endian numbers:
        // 0x4E20 is 20000, and 20000 × 20000 makes 400 million pixels, four times the limit.
        const qsizetype size = huge.indexOf("ispe") + 8;
        huge.replace(size, 8, QByteArray::fromHex("00004E2000004E20"));
        QTest::newRow("claims too many pixels") << huge << QString()
                                                << "the picture claims 20000 × 20000 pixels, more than the 100 million Quelvio opens";
        // Reads its whole input before it kills itself, so the failure comes from the crash and
        // not from a pipe closed during writing.
        QTest::newRow("helper crashes") << heic << "#!/bin/sh\ncat > /dev/null\nkill -SEGV $$\n" << damaged;
        // Ends normally after a short output, so the failure has to be found in what was handed
        // over and not in how the process ended.
        QTest::newRow("helper hands over too little") << heic << "#!/bin/sh\ncat > /dev/null\nprintf 'QHEIF001\\100\\0\\0\\0\\60\\0\\0\\0abc'\n"
                                                   << damaged;
        // The dash is a marker for the test function: it sets the variable to a path where no file
        // is created.
        QTest::newRow("helper missing") << heic << "-" << "Quelvio's HEIF decoder could not be started";
    }

    void heifDecodingFailuresStayInTheHelper()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, helper);
        // Removed with its contents when the row ends, so scripts do not pile up between rows.
        QTemporaryDir folder;
        const QString path = folder.filePath("helper");
        if (helper == "-") {
            qputenv("QUELVIO_HEIF_HELPER", path.toUtf8());
        } else if (!helper.isEmpty()) {
            QFile script(path);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(helper.toUtf8());
            // Closing flushes the script and must come before it is run: Linux refuses to execute
            // a file that is still open for writing.
            script.close();
            // The owner needs the read permission too, since the shell named in the first line
            // opens the script to read it.
            script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
            qputenv("QUELVIO_HEIF_HELPER", path.toUtf8());
        }
        // Runs however the function is left, also when a check returns early; otherwise the next
        // row or test would inherit the replaced helper.
        const auto restore = qScopeGuard([] { qunsetenv("QUELVIO_HEIF_HELPER"); });
        QString reason;
        QVERIFY(!PhotoRendering::renderPhoto(bytes, false, &reason));
        // Compares with the column of that name in the current row, without fetching it first.
        QTEST(reason, "reason");
    }

    void sizes_data()
    {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("small");
        QTest::addColumn<QSize>("large");
        // The longer side is brought to 400 or 2048 and the other rounded to the nearest whole
        // pixel: 2000 * 400 / 3000 = 266.7 gives 267, and 2000 * 2048 / 3000 = 1365.3 gives 1365.
        QTest::newRow("landscape") << QSize(3000, 2000) << QSize(400, 267) << QSize(2048, 1365);
        QTest::newRow("portrait") << QSize(1000, 3000) << QSize(133, 400) << QSize(683, 2048);
        QTest::newRow("square") << QSize(2500, 2500) << QSize(400, 400) << QSize(2048, 2048);
        // At or below a limit nothing is scaled, so the small and the large picture are both as
        // big as the original.
        QTest::newRow("exactly 400") << QSize(400, 300) << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("smaller than the small side") << QSize(120, 90) << QSize(120, 90) << QSize(120, 90);
    }

    void sizes()
    {
        QFETCH(QSize, full);
        QFETCH(QSize, small);
        QFETCH(QSize, large);
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(jpegOfSize(full.width(), full.height()), false);
        QVERIFY(renditions);
        QCOMPARE(decoded(renditions->small).size(), small);
        QCOMPARE(decoded(*renditions->large).size(), large);
        // The metadata keeps the size of the original, not that of a rendition, and so does the
        // analysis below.
        QCOMPARE(renditions->metadata.width, std::optional<int>(full.width()));
        QCOMPARE(renditions->metadata.height, std::optional<int>(full.height()));
        QCOMPARE(PhotoRendering::analysePhoto(jpegOfSize(full.width(), full.height()))->metadata->height, std::optional<int>(full.height()));
    }

    void fittingNeverGivesAnEmptySide()
    {
        QCOMPARE(PictureDecoder::fittedSize(QSize(20000, 20), 400), QSize(400, 1));
        QCOMPARE(PictureDecoder::fittedSize(QSize(20, 20000), 2048), QSize(2, 2048));
        // The same rule seen through the whole rendering: a very flat picture still gives a small
        // one that can be decoded.
        const std::optional<PhotoRenditions> strip = PhotoRendering::renderPhoto(fixture("strip.png"), false);
        QVERIFY(strip);
        QCOMPARE(decoded(strip->small).size(), QSize(400, 1));
        QCOMPARE(decoded(*strip->large).size(), QSize(2048, 2));
    }

    void transparencyKeepsPngLarge()
    {
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(fixture("alpha.png"), false);
        QVERIFY(renditions);
        // JPEG has no alpha channel, so the small picture gives transparency up, while the large
        // one switches to PNG to keep it.
        QVERIFY(renditions->small.startsWith("\xFF\xD8"));
        QVERIFY(renditions->large->startsWith("\x89PNG"));
        const QImage large = decoded(*renditions->large);
        // One point must be fully transparent and the other fully opaque; a large picture
        // flattened onto a background would have 255 at both.
        QCOMPARE(qAlpha(large.pixel(30, 15)), 0);
        QCOMPARE(qAlpha(large.pixel(5, 15)), 255);
        QVERIFY(near(large.pixel(5, 15), Qt::red));
    }

    void deepWideGamutBecomesEightBitSrgb()
    {
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(fixture("deep-p3.png"), false);
        QVERIFY(renditions);
        // Both renditions must pass. A JPEG without a profile is taken as sRGB by viewers, so the
        // colour values themselves have to be sRGB by then.
        for (const QByteArray &jpeg : {renditions->small, *renditions->large}) {
            QVERIFY(jpeg.startsWith("\xFF\xD8"));
            const QImage image = decoded(jpeg);
            QCOMPARE(image.depth(), 32);
            QVERIFY(!image.colorSpace().isValid()); // no profile carried along: plain sRGB
            QVERIFY(near(image.pixel(10, 10), Qt::green));
        }
    }

    void gifTakesItsFirstFrame()
    {
        const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(fixture("animated.gif"), true);
        QVERIFY(renditions);
        // No large picture is made in this case, so callers must check for it before they use it.
        QVERIFY(!renditions->large);
        const QImage small = decoded(renditions->small);
        // The 8 × 8 picture is not enlarged, and red is the colour of the first frame.
        QCOMPARE(small.size(), QSize(8, 8));
        QVERIFY(near(small.pixel(4, 4), Qt::red));
    }

    // Files anyone can put in a shared library: each gives none, quickly and without a crash.
    void unreadablePicturesGiveNone_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("cut short") << "truncated.jpg";
        QTest::newRow("zero bytes") << "empty.jpg";
        QTest::newRow("decompression bomb") << "bomb.png";
    }

    void unreadablePicturesGiveNone()
    {
        QFETCH(QString, file);
        // Loaded before the timer starts, so that reading the file does not count towards the
        // limit.
        const QByteArray bytes = fixture(file);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!PhotoRendering::renderPhoto(bytes, false));
        QVERIFY(!PhotoRendering::renderPhoto(bytes, true));
        QVERIFY(!PhotoRendering::analysePhoto(bytes));
        QVERIFY(!PhotoRendering::convertToPng(bytes));
        QVERIFY(!PhotoRendering::analysePhoto(QByteArray("not a picture at all")));
        // The five seconds cover all five calls together. A small file can unpack to an enormous
        // picture, so it has to be refused by the size it claims, before memory and time are spent
        // on its pixels.
        QVERIFY2(timer.elapsed() < 5000, "refusing a picture must not decode it");
    }

    // The import and the tile's placeholder tell the user why a file gave no picture.
    void unreadablePicturesSayWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The first two reasons are told apart from general damage, because the user can act on
        // them, for example by copying the file again.
        QTest::newRow("cut short") << fixture("truncated.jpg") << "the picture is cut short; the end of the file is missing";
        QTest::newRow("zero bytes") << fixture("empty.jpg") << "the file is empty";
        QTest::newRow("header claims 60000 x 60000")
            << fixture("huge-header.jpg") << "the picture claims 60000 × 60000 pixels, more than the 100 million Quelvio opens";
        // Starts with the bytes of a JPEG but has no usable content after them, so recognising the
        // format is not enough to accept it; the reason is the general one.
        QTest::newRow("JPEG start, then noise") << QByteArray("\xFF\xD8\xFF\xE0 no more of a JPEG than this")
                                                << "the picture in it is damaged and cannot be read";
    }

    void unreadablePicturesSayWhy()
    {
        QFETCH(QByteArray, bytes);
        QString reason;
        // The result is none and the reason is filled in by the same call; the other overload of
        // use, without a string, appears in the test above.
        QVERIFY(!PhotoRendering::renderPhoto(bytes, false, &reason));
        QTEST(reason, "reason");
    }
};

// Image reading and writing work with a core application alone, so no display is needed.
QTEST_GUILESS_MAIN(TestPhotoRendering)
#include "tst_photorendering.moc"
