// The first frame of a video, rendered upright by libmpv without a window, in the helper
// process that keeps a decoder's crash away from the application.
#include "FrameCapture.h"
#include "import/FirstFrame.h"
#include "media/PhotoRendering.h"
#include "storage/StorageErrors.h"

#include "PodTestServer.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>

using namespace std::chrono_literals;
using FrameCapture::CaptureError;
using QuelvioTest::runTask;

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(QUELVIO_MEDIA_FIXTURES "/") + QLatin1StringView(name);
}

} // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT
private slots:
    void theFirstFrameIsRendered()
    {
        const QImage frame = FrameCapture::capture(fixture("blue-second.mp4"), 800, 15s);
        QCOMPARE(frame.size(), QSize(160, 120));
        // The clip is a steady 0x3366cc; video coding moves each channel a little.
        const QColor middle = frame.pixelColor(80, 60);
        QVERIFY2(qAbs(middle.red() - 0x33) < 12 && qAbs(middle.green() - 0x66) < 12 && qAbs(middle.blue() - 0xcc) < 12,
                 qPrintable(middle.name()));
        QCOMPARE(FrameCapture::capture(fixture("blue-second.mp4"), 80, 15s).size(), QSize(80, 60));
    }

    void theThumbnailIsASmallJpeg()
    {
        const std::optional<QByteArray> picture = runTask(FirstFrame::picture(fixture("blue-second.mp4")));
        QVERIFY(picture);
        const std::optional<PhotoAnalysis> analysis = PhotoRendering::analysePhoto(*picture);
        QVERIFY(analysis && analysis->picture);
        QCOMPARE(QImage::fromData(*analysis->picture, "JPEG").size(), QSize(160, 120));
    }

    void filesWithoutAFrameGiveNone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("sound only") << fixture("sound-only.mp4");
        QTest::newRow("missing") << QDir::temp().filePath("no-such-video.mp4");
        QTest::newRow("not a video") << QStringLiteral(QUELVIO_MEDIA_FIXTURES "/make-video-fixtures.sh");
    }

    // Answered at once, not after the time limit.
    void filesWithoutAFrameGiveNone()
    {
        QFETCH(QString, path);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(CaptureError, (void)FrameCapture::capture(path, 800, 15s));
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!runTask(FirstFrame::picture(path)));
    }

    // A name that looks like a protocol or an option is still only a local file.
    void oddNamesAreLocalFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("option") << "--ytdl=yes.mp4";
        QTest::newRow("protocol") << "av:lavfi:testsrc.mp4";
        QTest::newRow("semicolon") << "a;b.mp4";
    }

    void oddNamesAreLocalFiles()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(fixture("blue-second.mp4"), dir.filePath(name)));
        QDir::setCurrent(dir.path());
        QCOMPARE(FrameCapture::capture(name, 800, 15s).size(), QSize(160, 120));
        QVERIFY(runTask(FirstFrame::picture(name)));
    }

    void theTimeLimitHolds()
    {
        QVERIFY_THROWS_EXCEPTION(CaptureError, (void)FrameCapture::capture(fixture("blue-second.mp4"), 800, 0ms));
    }

    // Phones store what they film on their side as filmed, marked with the turn that shows it
    // upright. The clips are red above blue as stored.
    void everyTurnIsShownUpright_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("red");
        QTest::addColumn<QPoint>("blue");
        QTest::newRow("as filmed") << fixture("red-above-blue.mov") << QSize(64, 48) << QPoint(32, 8) << QPoint(32, 40);
        QTest::newRow("a quarter clockwise") << fixture("rotated-90.mov") << QSize(48, 64) << QPoint(40, 32) << QPoint(8, 32);
        QTest::newRow("a half") << fixture("rotated-180.mov") << QSize(64, 48) << QPoint(32, 40) << QPoint(32, 8);
        QTest::newRow("three quarters") << fixture("rotated-270.mov") << QSize(48, 64) << QPoint(8, 32) << QPoint(40, 32);
    }

    void everyTurnIsShownUpright()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QFETCH(QPoint, blue);
        const std::optional<QByteArray> picture = runTask(FirstFrame::picture(path));
        QVERIFY(picture);
        const QImage frame = QImage::fromData(*picture, "JPEG");
        QCOMPARE(frame.size(), size);
        const QColor top = frame.pixelColor(red);
        const QColor bottom = frame.pixelColor(blue);
        QVERIFY2(top.red() > 150 && top.blue() < 100, qPrintable(top.name()));
        QVERIFY2(bottom.blue() > 150 && bottom.red() < 100, qPrintable(bottom.name()));
    }

    // Whatever stops the decoder stops only its process: that video is refused, the caller goes on.
    void aDecoderThatAbortsTakesOnlyItsOwnProcess()
    {
        QTemporaryDir dir;
        const QString aborting = dir.filePath("aborting-helper");
        QFile script(aborting);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nkill -ABRT $$\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("QUELVIO_FRAME_HELPER", aborting.toUtf8());
        QVERIFY_THROWS_EXCEPTION(PodMediaException, runTask(FirstFrame::picture(fixture("blue-second.mp4"))));
        qunsetenv("QUELVIO_FRAME_HELPER");
        QVERIFY(runTask(FirstFrame::picture(fixture("blue-second.mp4"))));
    }
};

QTEST_GUILESS_MAIN(TestFirstFrame)
#include "tst_firstframe.moc"
