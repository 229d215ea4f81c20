// The application started afresh, as a user starts it, with each theme saved by an earlier run:
// the window it draws is never blank and is in that theme from the first picture on.
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QtTest>

namespace {

struct Picture {
    double meanLightness = 0;
    // How much of it is the black of a window that draws nothing.
    double blackShare = 0;
    int colours = 0;
};

Picture look(const QImage &image)
{
    Picture picture;
    QSet<QRgb> colours;
    qint64 lightness = 0;
    qint64 black = 0;
    const qint64 pixels = qint64(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            colours.insert(pixel);
            lightness += QColor(pixel).lightness();
            black += pixel == 0;
        }
    }
    picture.meanLightness = double(lightness) / pixels;
    picture.blackShare = double(black) / pixels;
    picture.colours = int(colours.size());
    return picture;
}

} // namespace

class TestThemeRestart : public QObject {
    Q_OBJECT
private slots:
    void opensInTheSavedTheme_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
        // The X server's default palette is a light one.
        QTest::newRow("system") << "system" << false;
    }

    void opensInTheSavedTheme()
    {
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            QSettings saved(home.filePath("config/Quelvio/Quelvio.conf"), QSettings::IniFormat);
            saved.setValue("quelvio.themeMode", mode);
            saved.setValue("quelvio.defaultServer", "https://pods.example.invalid/");
            saved.sync();
            QCOMPARE(saved.status(), QSettings::NoError);
        }
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        // The default renderer: OpenGL on Mesa's software rasteriser here.
        environment.remove("QT_QUICK_BACKEND");
        environment.remove("QSG_RHI_BACKEND");
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QUELVIO_HOST, {});
        QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));

        // No window manager: the window opens at the screen's top-left corner, at its fixed size.
        const QRect window(0, 0, 1200, 800);
        QScreen *screen = QGuiApplication::primaryScreen();
        QImage last;
        QImage previous;
        Picture seen;
        bool drawn = false;
        QElapsedTimer clock;
        clock.start();
        // Every picture taken from start-up on, until the library shows, is checked.
        while (clock.elapsed() < 60000 && app.state() == QProcess::Running) {
            last = screen->grabWindow(0, window.x(), window.y(), window.width(), window.height()).toImage();
            seen = look(last);
            if (seen.colours > 1) {
                drawn = true;
                QVERIFY2(dark ? seen.meanLightness < 110 : seen.meanLightness > 150,
                         qPrintable(QString("a %1 window shows a mean lightness of %2").arg(mode).arg(seen.meanLightness)));
            }
            // Done once the library stands still: two pictures alike.
            if (drawn && seen.colours > 200 && seen.blackShare < 0.05 && last == previous)
                break;
            previous = last;
            QTest::qWait(100);
        }
        const QString name = QStringLiteral(QUELVIO_SCREENSHOTS "/restart-") + mode + ".png";
        QVERIFY(last.save(name));
        QVERIFY2(app.state() == QProcess::Running, "the application ended");
        QVERIFY2(seen.colours > 200 && seen.blackShare < 0.05,
                 qPrintable(QString("blank window: %1 colours, %2 % black (%3)").arg(seen.colours).arg(seen.blackShare * 100).arg(name)));
        app.terminate();
        if (!app.waitForFinished(20000))
            app.kill();
    }
};

QTEST_MAIN(TestThemeRestart)
#include "tst_theme_restart.moc"
