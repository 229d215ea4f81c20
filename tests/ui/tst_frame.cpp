#include "QuickItems.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLibrary>
#include <QtCore/QSettings>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

using QuelvioTest::findItem;
using QuelvioTest::shown;

namespace {

const char *const defaultServer = "https://pods.example.invalid/";

// Started before main(), so start-up is timed from the process's first instructions.
const QElapsedTimer processClock = [] {
    QElapsedTimer clock;
    clock.start();
    return clock;
}();

} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Quelvio");
        QCoreApplication::setApplicationName("Quelvio");
        QSettings().clear();
        QSettings().setValue("quelvio.themeMode", "light");
        QSettings().setValue("quelvio.defaultServer", defaultServer);
        QSettings().sync();
        QDir().mkpath(QUELVIO_SCREENSHOTS);

        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        const auto start = reinterpret_cast<bool (*)(QQmlApplicationEngine *)>(m_library.resolve("quelvioAppStart"));
        QVERIFY(start);
        QVERIFY(start(&m_engine));
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Start-up passes the login screen first (stored login, secure storage); a loaded machine is slow.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(m_window, "mediaTile_0"), 30000);
        // Clicks land where items are only once the frame has slid in over the login screen.
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(m_window, "screens")->property("busy").toBool(), 30000);
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        QVERIFY(swapped.wait(5000));
        qInfo("Quelvio: the library section was drawn %lld ms after the process started", processClock.elapsed());
    }

    void windowOpensAtItsFixedShape()
    {
        QCOMPARE(m_window->title(), QString("Quelvio - Photo and Video Album for Solid Pods"));
        QCOMPARE(m_window->size(), QSize(1200, 800));
        QCOMPARE(m_window->minimumSize(), QSize(560, 640));
        QVERIFY(shown(findItem(m_window, "demoBanner")));
    }

    // Nobody is signed in: the status bar names the server the login screen offers, as configured.
    void statusBarNamesTheLoginsDefaultServer()
    {
        QCOMPARE(findItem(m_window, "statusServer")->property("text").toString(), QString(defaultServer));
        QCOMPARE(findItem(m_window, "statusLogin")->property("text").toString(), QString("Not logged in"));
    }

    void visitsEverySection_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("library") << 0 << "library";
        QTest::newRow("favourites") << 1 << "favourites";
        QTest::newRow("albums") << 2 << "albums";
        QTest::newRow("people") << 3 << "people";
        QTest::newRow("videos") << 4 << "videos";
        QTest::newRow("maps") << 5 << "maps";
    }

    void visitsEverySection()
    {
        QFETCH(int, section);
        QFETCH(QString, screenshot);
        click(findItem(m_window, QString("railEntry%1").arg(section)));
        QTRY_COMPARE(QSettings().value("quelvio.sectionIndex").toInt(), section);
        if (section == 3 || section == 5) {
            QTRY_VERIFY(shown(findItem(m_window, "emptyMessage")) || !findItem(m_window, "mediaBrowser"));
        } else {
            QTRY_VERIFY(shown(findItem(m_window, "mediaTile_0")));
            QVERIFY(shown(findItem(m_window, "demoBanner")));
        }
        if (section == 1) {
            QTRY_COMPARE(findItem(m_window, "paginationSummary")->property("text").toString(), QString("4 of 4 shown"));
        }
        save(screenshot);
    }

    void listShowsRowsWithDetails()
    {
        click(findItem(m_window, "railEntry0"));
        QTRY_VERIFY(findItem(m_window, "viewMode_list"));
        click(findItem(m_window, "viewMode_list"));
        QTRY_VERIFY(shown(findItem(m_window, "mediaRow_0")));
        QTRY_COMPARE(findItem(m_window, "paginationSummary")->property("text").toString(), QString("20 of 25 shown"));
        click(findItem(m_window, "mediaRow_1"));
        QTRY_COMPARE(findItem(m_window, "paginationSummary")->property("text").toString(),
                     QString("20 of 25 shown  ·  1 selected"));
        save("library-list");
        click(findItem(m_window, "nextPage"));
        QTRY_COMPARE(findItem(m_window, "pageLabel")->property("text").toString(), QString("Page 2 of 2"));
        click(findItem(m_window, "viewMode_grid"));
    }

    void navigationFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::newRow("599 uses the drawer") << 599 << false;
        QTest::newRow("600 shows the rail") << 600 << true;
    }

    void navigationFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, rail);
        m_window->resize(width, 800);
        QTRY_COMPARE(m_window->width(), width);
        QTRY_COMPARE(shown(findItem(m_window, "navigationRail")), rail);
        QCOMPARE(shown(findItem(m_window, "menuButton")), !rail);
        QCOMPARE(shown(findItem(m_window, "versionLabel")), rail);
        save(QString("frame-%1").arg(width));
        if (!rail) {
            click(findItem(m_window, "menuButton"));
            QQuickItem *videos = findItem(m_window, "drawerEntry4");
            QTRY_VERIFY(shown(videos));
            QTest::qWait(400); // the drawer slides in
            save("drawer-599");
            click(videos);
            QTRY_COMPARE(QSettings().value("quelvio.sectionIndex").toInt(), 4);
            QTRY_VERIFY(!shown(videos));
        }
    }

    void themeToggleCyclesAndIsRemembered()
    {
        m_window->resize(1200, 800);
        QQuickItem *toggle = findItem(m_window, "themeToggle");
        click(toggle);
        QTRY_COMPARE(QSettings().value("quelvio.themeMode").toString(), QString("dark"));
        click(findItem(m_window, "railEntry0"));
        QTRY_VERIFY(shown(findItem(m_window, "mediaTile_0")));
        QTest::qWait(300);
        save("library-dark");
        click(toggle);
        QTRY_COMPARE(QSettings().value("quelvio.themeMode").toString(), QString("system"));
        click(toggle);
        QTRY_COMPARE(QSettings().value("quelvio.themeMode").toString(), QString("light"));
    }

    // The library's grid is the timeline: day headings, the memories strip and the date scrubber.
    void timelineShowsMemoriesAndScrubber_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light-wide") << "light" << 1200;
        QTest::newRow("light-narrow") << "light" << 600;
        QTest::newRow("dark-wide") << "dark" << 1200;
        QTest::newRow("dark-narrow") << "dark" << 600;
    }

    void timelineShowsMemoriesAndScrubber()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        for (int i = 0; i < 3 && QSettings().value("quelvio.themeMode").toString() != theme; ++i) {
            const QString before = QSettings().value("quelvio.themeMode").toString();
            click(findItem(m_window, "themeToggle"));
            QTRY_VERIFY(QSettings().value("quelvio.themeMode").toString() != before);
        }
        m_window->resize(width, 800);
        QTRY_COMPARE(m_window->width(), width);
        click(findItem(m_window, "railEntry0"));
        QTRY_VERIFY(shown(findItem(m_window, "mediaTimeline")));
        QTRY_VERIFY(shown(findItem(m_window, "memoryCard_0")));
        QQuickItem *scrubber = findItem(m_window, "dateScrubber");
        QVERIFY(shown(scrubber));
        QVERIFY(scrubber->property("shown").toBool());
        QTRY_COMPARE(scrubber->mapToScene(QPointF(scrubber->width(), 0)).x(), qreal(width));
        // Hovered again until the bubble shows: after a resize the strip may still be on its way.
        for (int attempt = 0; attempt < 20 && !shown(findItem(m_window, "monthBubble")); ++attempt) {
            const QPointF pointer = scrubber->mapToScene(QPointF(scrubber->width() / 2, scrubber->height() * 0.6));
            QTest::mouseMove(m_window, pointer.toPoint() - QPoint(0, 10));
            QTest::mouseMove(m_window, pointer.toPoint());
            QTest::qWait(100);
        }
        QVERIFY(shown(findItem(m_window, "monthBubble")));
        save("timeline-" + QString::fromLatin1(QTest::currentDataTag()));
        QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
    }

    void timelineThemeAndSizeRestored()
    {
        for (int i = 0; i < 3 && QSettings().value("quelvio.themeMode").toString() != "light"; ++i) {
            const QString before = QSettings().value("quelvio.themeMode").toString();
            click(findItem(m_window, "themeToggle"));
            QTRY_VERIFY(QSettings().value("quelvio.themeMode").toString() != before);
        }
        m_window->resize(1200, 800);
        QTRY_COMPARE(m_window->width(), 1200);
    }

    void aboutBoxOpensAndCloses()
    {
        click(findItem(m_window, "aboutButton"));
        QQuickItem *version = nullptr;
        QTRY_VERIFY(shown(version = findItem(m_window, "aboutVersion")));
        QCOMPARE(version->property("text").toString(), "Version " + QCoreApplication::applicationVersion());
        QObject *about = qmlContext(version)->objectForName("dialog");
        QVERIFY(about);
        QTRY_VERIFY(about->property("opened").toBool());
        save("about");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!about->property("visible").toBool());
    }

private:
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QTRY_VERIFY(shown(item));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        // Off the item again: on a slow run its hover tooltip would open over the next target.
        QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
    }

    void save(const QString &name)
    {
        QTest::qWait(200); // let asynchronous pictures arrive
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QString(QUELVIO_SCREENSHOTS) + "/" + name + ".png"));
    }

    QLibrary m_library{QUELVIO_APP_LIBRARY};
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
