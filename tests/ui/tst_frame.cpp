/*
 * Drives the running application's window with mouse, keyboard and file drops, and reads the
 * outcome from item properties, saved settings, the clipboard or the window's own pixels.
 * initTestCase starts the application once, and the tests then share its window, section, theme
 * and size in the order they are declared. A test that changes the theme or the size puts it back
 * itself or leaves that to a later one, so the order matters. Clicks go through a helper that
 * waits for the item to settle, and pictures through one that grabs the window and writes a PNG.
 * The test that quits the application has to stay at the end.
 */
#include "QmlWarnings.h"
#include "QuickItems.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLibrary>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

using QuelvioTest::clickable;
using QuelvioTest::findIn;
using QuelvioTest::findItem;
using QuelvioTest::sceneArea;
using QuelvioTest::shown;

namespace {

// Used both to fill the settings and to check the status bar, so the two cannot drift apart.
const char *const defaultServer = "https://pods.example.invalid/";
// How long the result of a click may take on a loaded machine.
constexpr int settleMs = 20000;

// Started before main(), so start-up is timed from the process's first instructions.
const QElapsedTimer processClock = [] {
    // The clock is a constant, so it has to be running already when its initializer returns it.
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
        m_warnings.emplace();
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Quelvio");
        QCoreApplication::setApplicationName("Quelvio");
        // What an earlier run saved, such as its last section or theme, would change what start-up
        // shows, so the settings are emptied and filled again before the application is started.
        QSettings().clear();
        QSettings().setValue("quelvio.themeMode", "light");
        QSettings().setValue("quelvio.defaultServer", defaultServer);
        QSettings().sync();
        QDir().mkpath(QUELVIO_SCREENSHOTS);

        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        // The symbol comes back without a type, so this signature must match the exported function
        // exactly; nothing but a crash would show a mismatch. A missing symbol gives null and
        // stops at the next check.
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
        // The spy counts only from here, so the wait ends with a frame drawn after the library was
        // in place. The time below is printed for information, and no limit is set on it.
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        QVERIFY(swapped.wait(5000));
        qInfo("Quelvio: the library section was drawn %lld ms after the process started", processClock.elapsed());
        // A copy of what has come up so far, so that startsWithoutQmlWarnings judges start-up
        // alone.
        m_startUpWarnings = m_warnings->seen();
    }

    void startsWithoutQmlWarnings()
    {
        QVERIFY2(m_startUpWarnings.isEmpty(), qPrintable(m_startUpWarnings.join('\n')));
    }

    // Has to run before the tests that resize the window, since it checks the size the window
    // opens with.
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
        // The number is both the suffix of the rail entry's object name and the value saved as
        // quelvio.sectionIndex, so one column drives the click and its check.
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
        QTRY_COMPARE_WITH_TIMEOUT(QSettings().value("quelvio.sectionIndex").toInt(), section, settleMs);
        // People and maps have no tiles to wait for on the demonstration library. They count as
        // arrived when the empty message shows or when there is no media browser at all.
        if (section == 3 || section == 5) {
            QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "emptyMessage")) || !findItem(m_window, "mediaBrowser"), settleMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "mediaTile_0")), settleMs);
            QVERIFY(shown(findItem(m_window, "demoBanner")));
        }
        if (section == 1) {
            // The sample library has four favourites and they fit on one page, so the number shown
            // equals the total.
            QTRY_COMPARE_WITH_TIMEOUT(findItem(m_window, "paginationSummary")->property("text").toString(), QString("4 of 4 shown"), settleMs);
        }
        save(screenshot);
    }

    void listShowsRowsWithDetails()
    {
        click(findItem(m_window, "railEntry0"));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(m_window, "viewMode_list"), settleMs);
        click(findItem(m_window, "viewMode_list"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "mediaRow_0")), settleMs);
        // A page holds 20 of the 25 items, which leaves 5 for a second one. That is why the next
        // page below is labelled "Page 2 of 2".
        QTRY_COMPARE_WITH_TIMEOUT(findItem(m_window, "paginationSummary")->property("text").toString(), QString("20 of 25 shown"), settleMs);
        click(findItem(m_window, "mediaRow_1"));
        QTRY_COMPARE_WITH_TIMEOUT(findItem(m_window, "paginationSummary")->property("text").toString(),
                                  QString("20 of 25 shown  ·  1 selected"), settleMs);
        save("library-list");
        click(findItem(m_window, "nextPage"));
        QTRY_COMPARE_WITH_TIMEOUT(findItem(m_window, "pageLabel")->property("text").toString(), QString("Page 2 of 2"), settleMs);
        // Back to the grid for the later tests, which look for mediaTile_0 in the library and
        // would find rows in its place.
        click(findItem(m_window, "viewMode_grid"));
        // Pressed again, the mode shown stays marked.
        click(findItem(m_window, "viewMode_grid"));
        QVERIFY(findItem(m_window, "viewMode_grid")->property("checked").toBool());
        QVERIFY(!findItem(m_window, "viewMode_list")->property("checked").toBool());
    }

    void navigationFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        // The two widths lie on either side of the limit: 600 is the first that has the rail.
        QTest::newRow("599 uses the drawer") << 599 << false;
        QTest::newRow("600 shows the rail") << 600 << true;
    }

    void navigationFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, rail);
        m_window->resize(width, 800);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), width, settleMs);
        // Only the rail is waited for. The menu button and the version label must have changed
        // with it by then, so they are compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(shown(findItem(m_window, "navigationRail")), rail, settleMs);
        QCOMPARE(shown(findItem(m_window, "menuButton")), !rail);
        QCOMPARE(shown(findItem(m_window, "versionLabel")), rail);
        save(QString("frame-%1").arg(width));
        if (!rail) {
            click(findItem(m_window, "menuButton"));
            QQuickItem *videos = findItem(m_window, "drawerEntry4");
            QTRY_VERIFY_WITH_TIMEOUT(shown(videos), settleMs);
            QTest::qWait(400); // the drawer slides in
            save("drawer-599");
            click(videos);
            // Section 4 is videos. Choosing it in the drawer must both change the section and
            // close the drawer.
            QTRY_COMPARE_WITH_TIMEOUT(QSettings().value("quelvio.sectionIndex").toInt(), 4, settleMs);
            QTRY_VERIFY_WITH_TIMEOUT(!shown(videos), settleMs);
        }
    }

    // The toggle goes from light to dark, to system and back to light. The test relies on starting
    // in light, as the settings were filled, and ends there.
    void themeToggleCyclesAndIsRemembered()
    {
        // The width test before this one ends at 600, so the full size is restored here.
        m_window->resize(1200, 800);
        QQuickItem *toggle = findItem(m_window, "themeToggle");
        click(toggle);
        QTRY_COMPARE_WITH_TIMEOUT(QSettings().value("quelvio.themeMode").toString(), QString("dark"), settleMs);
        click(findItem(m_window, "railEntry0"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "mediaTile_0")), settleMs);
        QTest::qWait(300);
        save("library-dark");
        click(toggle);
        QTRY_COMPARE_WITH_TIMEOUT(QSettings().value("quelvio.themeMode").toString(), QString("system"), settleMs);
        click(toggle);
        QTRY_COMPARE_WITH_TIMEOUT(QSettings().value("quelvio.themeMode").toString(), QString("light"), settleMs);
    }

    // The library's grid is the timeline: day headings, the memories strip and the date scrubber.
    void timelineShowsMemoriesAndScrubber_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light-wide") << "light" << 1200;
        // 600 is the narrowest width that still has the navigation rail, whose entry the test
        // clicks.
        QTest::newRow("light-narrow") << "light" << 600;
        QTest::newRow("dark-wide") << "dark" << 1200;
        QTest::newRow("dark-narrow") << "dark" << 600;
    }

    void timelineShowsMemoriesAndScrubber()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        // With three modes, two presses reach any other: from dark to light the way is dark,
        // system, light. The limit of three ends the loop if the theme never arrives. Each press
        // is followed by a wait for the saved mode to change, or the next round would judge a
        // stale value and press once too often.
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
        // The scrubber's right edge must lie on the window's, at x 1200 or 600 depending on the
        // row.
        QTRY_COMPARE(scrubber->mapToScene(QPointF(scrubber->width(), 0)).x(), qreal(width));
        // Hovered again until the bubble shows: after a resize the strip may still be on its way.
        for (int attempt = 0; attempt < 20 && !shown(findItem(m_window, "monthBubble")); ++attempt) {
            const QPointF pointer = scrubber->mapToScene(QPointF(scrubber->width() / 2, scrubber->height() * 0.6));
            // Two moves ten pixels apart give a real change of position on each attempt, even when
            // the pointer already rests on the target. The target is worked out anew each time
            // because the strip may have moved.
            QTest::mouseMove(m_window, pointer.toPoint() - QPoint(0, 10));
            QTest::mouseMove(m_window, pointer.toPoint());
            QTest::qWait(100);
        }
        // The loop gives up silently after 20 waits of 100 ms, about two seconds, so the bubble is
        // checked once more here.
        QVERIFY(shown(findItem(m_window, "monthBubble")));
        save("timeline-" + QString::fromLatin1(QTest::currentDataTag()));
        // The pointer is parked in the corner so that its hovering does not carry over into the
        // next row.
        QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
    }

    // A test of its own, because a failed check returns early from a row above and would skip a
    // clean-up written at its end. The later tests count on the light theme and the full size.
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

    // The sample library is stored nowhere: a drop, like the add button, asks for a login instead.
    void aDropOnTheSampleLibraryAsksForALogin()
    {
        QTemporaryDir dir;
        // The file stays empty: the drop is answered with a request to log in, so only its name
        // and its existence are needed. The temporary folder goes when the test ends.
        QFile photo(dir.filePath("beach.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.close();
        const QPointF content = sceneArea(findItem(m_window, "browserContent")).center();
        QuelvioTest::dragFilesIn(m_window, content, {QUrl::fromLocalFile(photo.fileName())});
        QuelvioTest::dropFiles(m_window, content, {QUrl::fromLocalFile(photo.fileName())});
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "importMessageText")), settleMs);
        QCOMPARE(m_window->findChild<QObject *>("importMessageDialog")->property("title").toString(), QString("Log in to add photos and videos"));
        QVERIFY(findItem(m_window, "importMessageText")->property("text").toString().endsWith("Log in to add photos and videos in your own Pod."));
        save("import-demo-refused");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(findItem(m_window, "importMessageText")), settleMs);

        // The add button must lead to the same message as the drop, so the same item is waited
        // for.
        click(findItem(m_window, "addMediaButton"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "importMessageText")), settleMs);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(findItem(m_window, "importMessageText")), settleMs);
    }

    void aboutBoxOpensAndCloses()
    {
        click(findItem(m_window, "aboutButton"));
        QQuickItem *version = nullptr;
        // The lookup sits inside the condition so that it is repeated at each try; afterwards the
        // variable holds the item that was finally found shown.
        QTRY_VERIFY_WITH_TIMEOUT(shown(version = findItem(m_window, "aboutVersion")), settleMs);
        QCOMPARE(version->property("text").toString(), "Version " + QCoreApplication::applicationVersion());
        // Reaches the dialog through the QML context of the version text, by the id "dialog".
        // Renaming that id in the QML breaks this lookup.
        QObject *about = qmlContext(version)->objectForName("dialog");
        QVERIFY(about);
        // A popup reports opened only when its opening transition is over, and stays visible until
        // the closing one has ended. The picture and the end of the test wait for these two.
        QTRY_VERIFY_WITH_TIMEOUT(about->property("opened").toBool(), settleMs);
        save("about");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!about->property("visible").toBool(), settleMs);
    }

    // In the smallest window the about box fits, and its last line, the link, scrolls into view.
    void aboutBoxScrollsInTheSmallestWindow()
    {
        m_window->resize(560, 640);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(560, 640), settleMs);
        click(findItem(m_window, "aboutButton"));
        QObject *dialog = m_window->findChild<QObject *>("aboutDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), settleMs);
        const QRectF window(0, 0, 560, 640);
        // Compares the whole popup with the window, not just its content, so that its frame and
        // padding have to fit as well.
        QVERIFY(window.contains(sceneArea(popupItem(dialog))));
        auto *flickable = findItem(m_window, "aboutScroller")->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        // The furthest the content can scroll: content 700 high in a view of 500 gives 200. A
        // result of zero or less would let the test pass without any scrolling, so the next line
        // rules that out.
        const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
        QVERIFY2(end > 0, "everything fits: nothing to scroll");
        flickable->setProperty("contentY", end);
        QQuickItem *link = findItem(m_window, "aboutLink");
        // The view itself stays where it is while its content scrolls, so its area is taken once
        // and only the link's is worked out again at each try.
        const QRectF shownPart = sceneArea(flickable);
        QTRY_VERIFY_WITH_TIMEOUT(shownPart.contains(sceneArea(link)), settleMs);
        save("about-560");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), settleMs);
        m_window->resize(1200, 800);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(1200, 800), settleMs);
    }

    void dialogsDimTheWindow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    // Behind an open dialog the window is darker than before, in either theme.
    void dialogsDimTheWindow()
    {
        QFETCH(QString, mode);
        useTheme(mode);
        QTest::qWait(400); // the colours change over 200 ms
        // Beside the dialog, on the section's background.
        const QPoint spot(150, 700);
        const QColor before = m_window->grabWindow().pixelColor(spot);
        click(findItem(m_window, "aboutButton"));
        QObject *dialog = m_window->findChild<QObject *>("aboutDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), settleMs);
        QTest::qWait(300);
        const QColor after = m_window->grabWindow().pixelColor(spot);
        save("about-" + mode);
        // Lightness must fall by more than a quarter: from 240 to below 180 in a light theme, from
        // 40 to below 30 in a dark one. A proportion works for both, where a fixed difference
        // would not.
        QVERIFY2(after.lightness() < before.lightness() * 0.75,
                 qPrintable(QString("%1 became %2").arg(before.name(), after.name())));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), settleMs);
        useTheme("light");
    }

    void profileMenuFitsItsEntries()
    {
        click(findItem(m_window, "profileButton"));
        QQuickItem *note = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(note = findItem(m_window, "profileDemoNote")), settleMs);
        QTest::qWait(300); // the menu grows in
        for (const char *name : {"profileWho", "profileDemoNote", "profileAuthAction"}) {
            QQuickItem *entry = findItem(m_window, name);
            QVERIFY2(shown(entry), name);
            // An entry narrower than its implicit width would have its text cut or squeezed, so
            // the menu must be at least as wide as the widest of these.
            QVERIFY2(entry->width() >= entry->implicitWidth(), name);
        }
        save("profile-menu");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(note), settleMs);
    }

    // The tooltip controls share is opaque and opens clear of its control.
    void sharedTooltipIsOpaqueAndClearOfItsControl()
    {
        QQuickItem *grid = findItem(m_window, "viewMode_grid");
        QTRY_VERIFY_WITH_TIMEOUT(clickable(grid), settleMs);
        QObject *attached = nullptr;
        // The attached tooltip object is a plain QObject child of the control. Its class is not
        // public, so it is recognised by its class name.
        for (QObject *child : grid->children()) {
            if (child->inherits("QQuickToolTipAttached"))
                attached = child;
        }
        QVERIFY(attached);
        // The attached object hands out the tooltip that controls share, so this is the popup
        // itself and not something belonging to the grid button.
        QObject *tip = attached->property("toolTip").value<QObject *>();
        QVERIFY(tip);
        QTest::mouseMove(m_window, sceneArea(grid).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), settleMs);
        auto *background = tip->property("background").value<QQuickItem *>();
        QVERIFY(background);
        QCOMPARE(background->opacity(), 1.0);
        QVERIFY(!sceneArea(background).intersects(sceneArea(grid)));
        save("shared-tooltip");
        QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
        QTRY_VERIFY_WITH_TIMEOUT(!tip->property("visible").toBool(), settleMs);
    }

    // A rail entry's tooltip opens beside it, not over the entries below.
    void railTooltipSitsBesideItsEntry()
    {
        QQuickItem *entry = findItem(m_window, "railEntry2");
        QTRY_VERIFY_WITH_TIMEOUT(clickable(entry), settleMs);
        // Unlike the grid button, a rail entry has a tooltip of its own as a child, which
        // tooltipOf finds.
        QObject *tip = tooltipOf(entry);
        QVERIFY(tip);
        QTest::mouseMove(m_window, sceneArea(entry).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), settleMs);
        // Both areas are taken while the tooltip is open. The pointer then leaves before they are
        // compared, so a failed check does not leave the tooltip standing over the next test.
        const QRectF tipArea = sceneArea(tip->property("background").value<QQuickItem *>());
        const QRectF entryArea = sceneArea(entry);
        save("rail-tooltip");
        QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
        // The tooltip may start at the entry's right edge or up to 16 further on: with an entry
        // ending at x 80, anything from 80 to 96 passes. The check after this one asks that the
        // two share some height.
        QVERIFY2(tipArea.left() >= entryArea.right() && tipArea.left() - entryArea.right() <= 16,
                 qPrintable(QString("tooltip at x %1, entry ends at %2").arg(tipArea.left()).arg(entryArea.right())));
        QVERIFY(tipArea.top() < entryArea.bottom() && tipArea.bottom() > entryArea.top());
    }

    // A selected tile is tinted and ticked; its heart answers the mouse without keeping the focus,
    // so Space opens the preview rather than changing a favourite behind the user's back.
    void selectedTileIsTickedAndTinted()
    {
        click(findItem(m_window, "railEntry0"));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(tile = findItem(m_window, "mediaTile_0")), settleMs);
        click(tile);
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("selected").toBool(), settleMs);
        QVERIFY(shown(findIn(tile, "selectionCheck")));
        QVERIFY(shown(findIn(tile, "selectionTint")));
        save("library-selected");

        const bool favourite = tile->property("favourite").toBool();
        click(findIn(tile, "tileHeart"));
        QTRY_COMPARE_WITH_TIMEOUT(tile->property("favourite").toBool(), !favourite, settleMs);
        // If the heart kept the focus after the click, Space would press it again instead of
        // reaching the tile.
        QVERIFY(m_window->activeFocusItem() != findIn(tile, "tileHeart"));
        QTest::keyClick(m_window, Qt::Key_Space);
        QObject *preview = findItem(m_window, "mediaBrowser")->findChild<QObject *>("previewDialog");
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("opened").toBool(), settleMs);
        // Still the value the click gave it, so Space opened the preview and left the favourite
        // alone. The last click of the test puts the first value back.
        QCOMPARE(tile->property("favourite").toBool(), !favourite);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->property("visible").toBool(), settleMs);
        click(findIn(tile, "tileHeart"));
        QTRY_COMPARE_WITH_TIMEOUT(tile->property("favourite").toBool(), favourite, settleMs);
    }

    // Every stop of the Tab key is a control in view, and the ring is drawn around it.
    void tabbingShowsTheFocusRing()
    {
        // A set, because thirty presses may come round to the same control more than once and it
        // should count only once.
        QSet<QQuickItem *> stops;
        for (int step = 0; step < 30; ++step) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            QQuickItem *focused = m_window->activeFocusItem();
            QVERIFY(focused);
            // The window's content item is not a control and gets no ring, so a step that ends on
            // it is passed over.
            if (focused == m_window->contentItem())
                continue;
            const QString who = QString("%1 \"%2\"").arg(focused->metaObject()->className(), focused->objectName());
            QVERIFY2(clickable(focused), qPrintable(who + " has the focus but is not in view"));
            QQuickItem *ring = focusRing();
            QVERIFY(ring);
            // The ring follows the focus with some delay, so its place is waited for. It has to
            // enclose the whole control.
            QTRY_VERIFY2_WITH_TIMEOUT(shown(ring) && sceneArea(ring).contains(sceneArea(focused)), qPrintable(who), settleMs);
            if (stops.isEmpty())
                save("focus-ring");
            stops.insert(focused);
        }
        // At least eight different controls are asked for, which fails if the focus is caught
        // going round between a few.
        QVERIFY2(stops.size() >= 8, qPrintable(QString::number(stops.size())));
    }

    // Without a browser a link offers its address to copy.
    void linkWithoutBrowserOffersItsAddress()
    {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir nothing;
        // With an empty folder as the search path and no browser named in the environment, no
        // program can be found to open the link.
        qputenv("PATH", nothing.path().toUtf8());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        click(findItem(m_window, "versionLabel"));
        // Put back straight after the click and before the first check, since a failed check would
        // leave the test and keep the empty path for those that follow.
        qputenv("PATH", path);
        QObject *dialog = m_window->findChild<QObject *>("unopenedLinkDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), settleMs);
        const QString address = findItem(m_window, "addressText")->property("text").toString();
        QVERIFY2(address.startsWith("http"), qPrintable(address));
        save("link-unopened");
        click(findItem(m_window, "addressCopy"));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), address, settleMs);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), settleMs);
    }

    void loginPageLeadsBackToTheLibrary_data()
    {
        QTest::addColumn<bool>("fromBanner");
        QTest::addColumn<bool>("byEscape");
        // The two rows pair a way in with a way out, so both entrances and both exits are used
        // without running all four combinations.
        QTest::newRow("banner, close button") << true << false;
        QTest::newRow("profile menu, Escape") << false << true;
    }

    // The login page asked for from inside the application can be left for the library again.
    void loginPageLeadsBackToTheLibrary()
    {
        QFETCH(bool, fromBanner);
        QFETCH(bool, byEscape);
        if (fromBanner) {
            click(findItem(m_window, "demoLoginButton"));
        } else {
            click(findItem(m_window, "profileButton"));
            QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "profileAuthAction")), settleMs);
            click(findItem(m_window, "profileAuthAction"));
        }
        QQuickItem *close = nullptr;
        // The close button is looked up only once the login panel is shown, and again at each try,
        // so the variable ends up with a button that can be clicked.
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "loginPanel")) && clickable(close = findItem(m_window, "loginCloseButton")),
                                 settleMs);
        // The main screen must be gone and not merely covered. Items found in it earlier no longer
        // exist, so later steps look theirs up again.
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(m_window, "appScaffold"), settleMs);
        save(fromBanner ? "login-page" : "login-page-from-profile");
        if (byEscape)
            QTest::keyClick(m_window, Qt::Key_Escape);
        else
            click(close);
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "demoBanner")) && !findItem(m_window, "loginPanel"), settleMs);
    }

    // Names in Chinese, Japanese and Korean show in a font that has their characters, not as boxes.
    void cjkTextHasAFont_data()
    {
        QTest::addColumn<int>("system");
        // The writing system travels through the table as an int and is cast back in the test.
        QTest::newRow("Chinese") << int(QFontDatabase::SimplifiedChinese);
        QTest::newRow("Japanese") << int(QFontDatabase::Japanese);
        QTest::newRow("Korean") << int(QFontDatabase::Korean);
    }

    void cjkTextHasAFont()
    {
        QFETCH(int, system);
        // Asks the font database and draws nothing: one family that supports the writing system is
        // enough to pass.
        QVERIFY(!QFontDatabase::families(QFontDatabase::WritingSystem(system)).isEmpty());
    }

    // Last: Ctrl+Q asks the engine to quit, which ends the application.
    void ctrlQQuits()
    {
        // The spy is made before the key is pressed, or the signal could be missed. Exactly one
        // request to quit is expected.
        QSignalSpy quitting(&m_engine, &QQmlEngine::quit);
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(quitting.count(), 1);
    }

private:
    // The item a popup draws in, for where it lies in the window.
    static QQuickItem *popupItem(QObject *popup)
    {
        // A popup's content item lies inside the item that also carries its padding and
        // background, so the parent gives the full outline. Without a content item the result is
        // null.
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        return content ? content->parentItem() : nullptr;
    }

    QQuickItem *focusRing() const
    {
        // Looked for first among the items of the scene and then among the window's objects, so it
        // is found even when it is not in the visual tree that findItem walks.
        QQuickItem *ring = findItem(m_window, "focusRing");
        return ring ? ring : m_window->findChild<QQuickItem *>("focusRing");
    }

    // Looks only at direct children and returns the first tooltip, or null when the control has
    // none of its own.
    static QObject *tooltipOf(QQuickItem *control)
    {
        for (QObject *child : control->children()) {
            if (child->inherits("QQuickToolTip"))
                return child;
        }
        return nullptr;
    }

    // Cycles the theme with the app bar's toggle until the mode asked for is the one saved.
    void useTheme(const QString &mode)
    {
        for (int tries = 0; tries < 3 && QSettings().value("quelvio.themeMode").toString() != mode; ++tries) {
            const QString was = QSettings().value("quelvio.themeMode").toString();
            click(findItem(m_window, "themeToggle"));
            QTRY_VERIFY_WITH_TIMEOUT(QSettings().value("quelvio.themeMode").toString() != was, settleMs);
        }
        // Reports a mode that was not reached after three presses. The failure returns only from
        // this helper, so the calling test still goes on.
        QCOMPARE(QSettings().value("quelvio.themeMode").toString(), mode);
    }

    void click(QQuickItem *item) { QuelvioTest::clickWhenSettled(m_window, item, settleMs); }

    // Writes the picture under the given name, so a name used twice keeps only the later one. A
    // failed grab or write marks the test as failed, but the caller continues.
    void save(const QString &name)
    {
        QTest::qWait(200); // let asynchronous pictures arrive
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QString(QUELVIO_SCREENSHOTS) + "/" + name + ".png"));
    }

    // Made once the test runner has put its own message handler in place, so that both see them.
    std::optional<QuelvioTest::QmlWarnings> m_warnings;
    QStringList m_startUpWarnings;
    // Declared before the engine and so destroyed after it.
    QLibrary m_library{QUELVIO_APP_LIBRARY};
    QQmlApplicationEngine m_engine;
    // Belongs to the engine as one of its root objects and is not deleted here.
    QQuickWindow *m_window = nullptr;
};

// Creates the application object first and the test object after it, which the engine held as a
// member depends on.
QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
