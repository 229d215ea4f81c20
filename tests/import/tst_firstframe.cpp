// The first frame of a video, rendered by libmpv without a window.
#include "import/FirstFrame.h"
#include "core/QuelvioError.h"
#include "media/PhotoRendering.h"

#include "PodTestServer.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>

using namespace std::chrono_literals;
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
        const QImage frame = FirstFrame::capture(fixture("blue-second.mp4"), 800);
        QCOMPARE(frame.size(), QSize(160, 120));
        // The clip is a steady 0x3366cc; video coding moves each channel a little.
        const QColor middle = frame.pixelColor(80, 60);
        QVERIFY2(qAbs(middle.red() - 0x33) < 12 && qAbs(middle.green() - 0x66) < 12 && qAbs(middle.blue() - 0xcc) < 12,
                 qPrintable(middle.name()));
        QCOMPARE(FirstFrame::capture(fixture("blue-second.mp4"), 80).size(), QSize(80, 60));
    }

    void theThumbnailIsASmallJpeg()
    {
        const std::optional<QByteArray> picture = runTask(FirstFrame::picture(fixture("blue-second.mp4"), "blue.mp4"));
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
        QVERIFY_THROWS_EXCEPTION(QuelvioError, (void)FirstFrame::capture(path, 800));
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!runTask(FirstFrame::picture(path, "x.mp4")));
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
        QCOMPARE(FirstFrame::capture(name, 800).size(), QSize(160, 120));
    }

    void theTimeLimitHolds()
    {
        QVERIFY_THROWS_EXCEPTION(QuelvioError, (void)FirstFrame::capture(fixture("blue-second.mp4"), 800, 0ms));
    }
};

QTEST_GUILESS_MAIN(TestFirstFrame)
#include "tst_firstframe.moc"
