/*
 * Drives the state behind a media browser page without any QML: each test builds the models,
 * creates a page on them, waits until loading ends, then taps, turns pages, reloads or opens
 * folders. Signed out, a page shows the demonstration library; tests that need a listing of their
 * own sign in and give the media index a scripted source before the page exists. Listings are
 * coroutines whose results can arrive through the event loop, so checks come after a QTRY_VERIFY
 * or QCoro::waitFor. Settings and the sign-in state outlive a single test and are reset around
 * each one.
 */
#include "core/Pause.h"
#include "albums/Albums.h"
#include "albums/Favourites.h"
#include "albums/SharedWithMe.h"
#include "browser/MediaBrowserState.h"
#include "core/QuelvioError.h"
#include "core/SignInState.h"
#include "library/MediaIndex.h"
#include "shell/ModelSet.h"
#include "shell/ViewPrefs.h"

#include <QtCore/QSettings>
#include "ScriptedLibrary.h"

#include <QtTest/QtTest>

namespace {

// The name is the last path segment, so "data/a.jpg" is named "a.jpg". The URL is built from the
// whole path and is what the selection checks compare.
MediaItem photo(const QString &path)
{
    return MediaItem({.name = path.section('/', -1), .path = path, .url = "http://localhost/" + path});
}

// Only the URL gets a trailing slash. With one on the path, section('/', -1) would return an empty
// name.
MediaItem folder(const QString &path)
{
    return MediaItem({.name = path.section('/', -1), .path = path, .url = "http://localhost/" + path + "/", .isFolder = true});
}

// A browser page on its own, as the screen would create it.
std::unique_ptr<MediaBrowserState> pageFor(ModelSet &models, LibrarySection::Section section)
{
    // No QML engine creates the page, so componentComplete() is called by hand, after the models
    // and section are set. The page gets a plain pointer to the models: callers declare the
    // ModelSet first so that it is destroyed last.
    auto state = std::make_unique<MediaBrowserState>();
    state->setModels(&models);
    state->setSection(section);
    state->componentComplete();
    return state;
}

} // namespace

class TestBrowserState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // This must run before the first init(): a default QSettings finds its store by these two
        // names, and init() clears that store.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("QuelvioTest");
        QCoreApplication::setApplicationName("tst_browserstate");
    }

    void init() { QSettings().clear(); }
    // Qt Test calls this after a failed test too, so a test that signed in cannot leave the next
    // one without the demonstration library.
    void cleanup() { SignInState::instance().setSignedIn(false); }

    void everySectionShowsTheDemonstrationLibrary_data()
    {
        QTest::addColumn<LibrarySection::Section>("section");
        QTest::addColumn<int>("total");
        // The demonstration library holds 25 items. Favourites and Videos narrow them to 4 and 1,
        // Albums starts with all of them, and People and Maps list nothing yet must still finish
        // loading.
        QTest::newRow("library") << LibrarySection::Library << 25;
        QTest::newRow("favourites") << LibrarySection::Favourites << 4;
        QTest::newRow("albums") << LibrarySection::Albums << 25;
        QTest::newRow("videos") << LibrarySection::Videos << 1;
        QTest::newRow("people") << LibrarySection::People << 0;
        QTest::newRow("maps") << LibrarySection::Maps << 0;
    }

    void everySectionShowsTheDemonstrationLibrary()
    {
        QFETCH(LibrarySection::Section, section);
        ModelSet models;
        models.loadFrameModels();
        auto state = pageFor(models, section);
        QTRY_VERIFY(!state->loadingShown());
        QVERIFY(state->demo());
        QCOMPARE(state->rootPath(), QString("demo"));
        QTEST(state->total(), "total");
        QVERIFY(state->errorShown().isEmpty());
    }

    void pagesFollowThePreferences()
    {
        ModelSet models;
        models.viewPrefs()->setViewMode(MediaViewMode::list);
        auto state = pageFor(models, LibrarySection::Library);
        QTRY_VERIFY(!state->loadingShown());
        QVERIFY(state->paged());
        // 25 items at 20 to a page make two pages, of 20 and 5.
        QCOMPARE(state->pageCount(), 2);
        QCOMPARE(state->pageItems()->count(), 20);
        // Pages count from zero, so 5 is far past the end and the last page, 1, is shown with the
        // remaining 25 - 20 = 5 items.
        state->setPage(5);
        QCOMPARE(state->shownPage(), 1);
        QCOMPARE(state->pageItems()->count(), 5);

        // No reload or wait follows: the page reacts to the changed preference at once, and the
        // timeline shows all 25 items instead of a page.
        models.viewPrefs()->setViewMode(MediaViewMode::grid);
        QVERIFY(state->usesTimeline());
        QVERIFY(!state->paged());
        QCOMPARE(state->pageItems()->count(), 25);
        // Newest day first in the timeline.
        QCOMPARE(state->sortedList().first().name(), QString("Ha Long Bay, Vietnam.jpg"));
    }

    void tapSelectsTogglesAndExtends()
    {
        ModelSet models;
        models.viewPrefs()->setViewMode(MediaViewMode::list);
        auto state = pageFor(models, LibrarySection::Library);
        QTRY_VERIFY(!state->loadingShown());
        // tap() takes an index on the shown page while the selection holds URLs; this copy
        // translates between the two.
        const QList<MediaItem> page = state->pageItems()->items();

        // Without multi-select, a tap replaces the selection instead of adding to it.
        state->tap(2, false);
        QCOMPARE(state->selection(), QSet<QString>{page[2].url()});
        state->tap(4, false);
        QCOMPARE(state->selection(), QSet<QString>{page[4].url()});
        state->tap(4, false); // the only selected item deselects
        QVERIFY(state->selection().isEmpty());

        state->setMultiSelect(true);
        state->tap(1, false);
        state->tap(3, false);
        // The anchor is 3, from the tap before, so the range adds 3, 4 and 5; item 1, selected
        // earlier, stays.
        state->tap(5, true); // range from the anchor, which stays put
        QCOMPARE(state->selection(), QSet<QString>({page[1].url(), page[3].url(), page[4].url(), page[5].url()}));
        QCOMPARE(state->anchorIndex(), 3);
        state->tap(1, false);
        QVERIFY(!state->isSelected(page[1].url()));

        state->setMultiSelect(false); // shrinks to the item tapped last, which is no longer selected
        QVERIFY(state->selection().isEmpty());
    }

    void reloadDropsSelectedItemsThatAreGone()
    {
        SignInState::instance().setSignedIn(true);
        ModelSet models;
        QList<MediaItem> listing{photo("data/a.jpg"), photo("data/b.jpg"), folder("data/trips")};
        // The listing is captured by reference, so removing an entry further down changes what the
        // next reload returns. The path is taken by value so that it lives in the coroutine's own
        // frame.
        models.mediaIndex()->setSource(scriptedLibrary("data", [&listing](QString path) -> QCoro::Task<QList<MediaItem>> {
                                                QList<MediaItem> items;
                                                for (const MediaItem &item : listing) {
                                                    if (item.parentPath() == path)
                                                        items.append(item);
                                                }
                                                co_return items;
                                            }));
        models.viewPrefs()->setViewMode(MediaViewMode::list);
        auto state = pageFor(models, LibrarySection::Library);
        QTRY_VERIFY(!state->loadingShown());
        QCOMPARE(state->total(), 3);
        QCOMPARE(state->sortedList().first().name(), QString("trips"));

        state->setMultiSelect(true);
        // Index 0 is the folder, which sorts first, so taps 1 and 2 select the two files.
        state->tap(1, false);
        state->tap(2, false);
        QCOMPARE(state->selectedCount(), 2);

        listing.removeAt(0);
        QCoro::waitFor(state->reload());
        QCOMPARE(state->selection(), QSet<QString>{"http://localhost/data/b.jpg"});
    }

    void foldersAndBreadcrumbs()
    {
        SignInState::instance().setSignedIn(true);
        ModelSet models;
        models.mediaIndex()->setSource(scriptedLibrary("quelvio/data", [](QString path) -> QCoro::Task<QList<MediaItem>> {
                                                co_return QList<MediaItem>{photo(path + "/x.jpg")};
                                            }));
        auto state = pageFor(models, LibrarySection::Library);
        QTRY_VERIFY(!state->loadingShown());
        QVERIFY(state->breadcrumbSegments().isEmpty());
        state->tap(0, false);
        state->setPage(3);

        state->openFolder("quelvio/data/Summer%202024/beach");
        QCOMPARE(state->shownPage(), 0);
        QVERIFY(state->selection().isEmpty());
        // Segments stay percent-encoded because paths are built from them; only the labels are
        // decoded for display.
        QCOMPARE(state->breadcrumbSegments(), QStringList({"Summer%202024", "beach"}));
        QCOMPARE(state->breadcrumbLabels(), QStringList({"Summer 2024", "beach"}));

        // The level counts the segments kept below the root, so 1 leaves just the first.
        state->openLevel(1);
        QCOMPARE(state->currentPath(), QString("quelvio/data/Summer%202024"));
        // "quelvio/database" begins with the same characters as the root "quelvio/data" but is not
        // inside it. A plain prefix comparison would produce a bogus "base" segment.
        state->openFolder("quelvio/database");
        QVERIFY(state->breadcrumbSegments().isEmpty());
    }

    // Folder A answers after folder B, which was opened after it: B stays on screen.
    void aSlowListingNeverOverwritesTheFolderOpenedSince()
    {
        SignInState::instance().setSignedIn(true);
        ModelSet models;
        bool slowAnswered = false;
        models.mediaIndex()->setSource(scriptedLibrary("data", [&slowAnswered](QString path) -> QCoro::Task<QList<MediaItem>> {
                                                const bool slow = path.endsWith("slow");
                                                QCoro::Task<> waiting = pause(slow ? 300 : 10);
                                                co_await waiting;
                                                // Once true the flag stays true, whichever folder
                                                // answers later. It is set just before the slow
                                                // listing returns its items.
                                                slowAnswered = slowAnswered || slow;
                                                co_return QList<MediaItem>{photo(path + "/x.jpg")};
                                            }));
        auto state = pageFor(models, LibrarySection::Library);
        QTRY_VERIFY(!state->loadingShown());
        state->openFolder("data/slow");
        state->openFolder("data/quick");
        // Loading ends with the quick answer after about 10 ms, although the slow listing is still
        // waiting out its 300 ms.
        QTRY_VERIFY(!state->loadingShown());
        QCOMPARE(state->items().first().path(), QString("data/quick/x.jpg"));
        // The late answer has been handed over by now, in the same turn of the event loop.
        QTRY_VERIFY(slowAnswered);
        QCOMPARE(state->items().first().path(), QString("data/quick/x.jpg"));
    }

    void listingFailureKeepsItemsAndShowsTheError()
    {
        SignInState::instance().setSignedIn(true);
        ModelSet models;
        bool fail = false;
        models.mediaIndex()->setSource(scriptedLibrary("data", [&fail](QString path) -> QCoro::Task<QList<MediaItem>> {
                                                if (fail)
                                                    throw QuelvioError("The pod could not be reached.");
                                                co_return QList<MediaItem>{photo(path + "/x.jpg")};
                                            }));
        auto state = pageFor(models, LibrarySection::Library);
        QTRY_VERIFY(!state->loadingShown());
        fail = true;
        // The source's exception must end inside reload(), which turns it into the error text; if
        // it escaped, waitFor would rethrow it here.
        QCoro::waitFor(state->reload(true));
        QCOMPARE(state->errorShown(), QString("QuelvioError: The pod could not be reached."));
        QCOMPARE(state->items().size(), 1);
    }
};

// A core application without a GUI is enough, since only an event loop is needed. The moc include
// has to follow because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBrowserState)
#include "tst_browserstate.moc"
