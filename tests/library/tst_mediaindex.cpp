/*
 * Drives MediaIndex through whole refreshes against a scripted pod and a fake source of shared
 * items. Each test sets the sign-in state, gives the index a lister, waits for refresh() and then
 * reads items, error and flags. The listers count or record their calls, which is how the tests
 * tell a new walk from a reused result. The sign-in state is one object for the whole process, so
 * it is reset after each test.
 */
#include "core/Pause.h"
#include "core/QuelvioError.h"
#include "core/SignInState.h"
#include "library/MediaIndex.h"

#include "ScriptedLibrary.h"

#include <QtTest/QtTest>

namespace {

// Items shared with the user, as the sharing model would hand them over.
class FakeShared : public SharedItemsSource {
public:
    QList<MediaItem> items;
    // Counts calls of load(), so a test can tell whether a refresh asked the shared source at all.
    int loads = 0;
    QList<MediaItem> sharedItems() const override { return items; }
    QCoro::Task<> load(bool) override
    {
        ++loads;
        co_return;
    }
};

MediaItem folder(const QString &path)
{
    // The name is the part after the last slash, and the URL ends in a slash as a container's
    // does.
    return MediaItem({.name = path.section('/', -1), .path = path, .url = "http://localhost/" + path + "/", .isFolder = true});
}

MediaItem photo(const QString &path)
{
    return MediaItem({.name = path.section('/', -1), .path = path, .url = "http://localhost/" + path});
}

// A pod whose folder `path` holds one photo and the subfolders `children(path)` gives.
FolderLister treeLister(std::function<QStringList(const QString &)> children, QStringList *listed = nullptr)
{
    // The captures live in the lambda object and not in the coroutine's frame, so the lister must
    // outlive every task it has started. The path is taken by value and therefore is copied into
    // the frame.
    return [children, listed](QString path) -> QCoro::Task<QList<MediaItem>> {
        if (listed)
            listed->append(path);
        // One photo for each listed folder makes the number of items equal the number of folders
        // read.
        QList<MediaItem> items{photo(path + "/p.jpg")};
        for (const QString &child : children(path))
            items.append(folder(child));
        co_return items;
    };
}

} // namespace

class TestMediaIndex : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test, also a failed one, so a signed-in state cannot leak into the
    // demonstration test.
    void cleanup() { SignInState::instance().setSignedIn(false); }

    void demonstrationWhenNobodyIsSignedIn()
    {
        FakeShared shared;
        MediaIndex index(&shared);
        QVERIFY(index.stale());
        QCoro::waitFor(index.refresh());
        QVERIFY(index.demonstration());
        QCOMPARE(index.items().size(), 25);
        QCOMPARE(index.videos().size(), 1);
        QCOMPARE(index.photos().size(), 24);
        QVERIFY(index.refreshedAt());
        QVERIFY(!index.loading() && !index.stale() && index.error().isEmpty());

        // Fresh and not stale: only the shared items are looked at again.
        QCoro::waitFor(index.refresh());
        // The counter spans both refreshes, so exactly one of them loaded the shared source.
        QCOMPARE(shared.loads, 1);
    }

    void walksBreadthFirstAndStopsAt400Folders()
    {
        SignInState::instance().setSignedIn(true);
        FakeShared shared;
        MediaIndex index(&shared);
        QStringList listed;
        // The root holds 401 subfolders.
        index.setSource(scriptedLibrary("data", treeLister([](const QString &path) {
                                 QStringList children;
                                 // Only the root has children; without this check each subfolder
                                 // would again report 401 folders.
                                 if (path == "data") {
                                     for (int i = 0; i < 401; ++i)
                                         children << QString("data/f%1").arg(i);
                                 }
                                 return children;
                             }, &listed)));
        QCoro::waitFor(index.refresh());
        QVERIFY(index.error().isEmpty());
        QVERIFY(index.truncated());
        QCOMPARE(listed.size(), 400);
        QCOMPARE(listed.first(), QString("data"));
        // The root takes one of the 400 places, which leaves 399 for subfolders: f0 to f398. f399
        // and f400 stay unread, and that sets truncated() without counting as an error.
        QCOMPARE(listed.last(), QString("data/f398"));
        QCOMPARE(index.items().size(), 400);
        QVERIFY(!index.demonstration());
    }

    void readsTwelveLevelsDeepAndNoMore()
    {
        SignInState::instance().setSignedIn(true);
        FakeShared shared;
        MediaIndex index(&shared);
        QStringList listed;
        // Each folder holds one more folder, without end, so nothing but the depth limit can stop
        // this walk before the 400 folders are reached.
        index.setSource(scriptedLibrary("data", treeLister([](const QString &path) { return QStringList{path + "/d"}; }, &listed)));
        QCoro::waitFor(index.refresh());
        QVERIFY(index.truncated());
        QCOMPARE(listed.size(), 13); // the root and twelve levels below it
        QCOMPARE(listed.last().count("/d"), 12);
    }

    void sharedItemsFollowOwnItems()
    {
        SignInState::instance().setSignedIn(true);
        FakeShared shared;
        // A shared item has a full URL as its path, unlike the user's own items, whose paths start
        // at the library's root.
        shared.items = {photo("http://localhost/bob/shared.jpg")};
        MediaIndex index(&shared);
        index.setSource(scriptedLibrary("data", treeLister([](const QString &) { return QStringList(); })));
        QCoro::waitFor(index.refresh());
        QCOMPARE(index.items().size(), 2);
        QCOMPARE(index.items().last().path(), QString("http://localhost/bob/shared.jpg"));
    }

    void failedWalkKeepsItemsAndStaysStale()
    {
        SignInState::instance().setSignedIn(true);
        FakeShared shared;
        MediaIndex index(&shared);
        bool fail = false;
        // The flag is captured by reference, so the test can switch the same source between
        // failing and working without calling setSource() again.
        index.setSource(scriptedLibrary("data", [&fail](QString path) -> QCoro::Task<QList<MediaItem>> {
                                 if (fail)
                                     throw QuelvioError("The folder could not be listed.");
                                 co_return QList<MediaItem>{photo(path + "/p.jpg")};
                             }));
        QCoro::waitFor(index.refresh());
        QCOMPARE(index.items().size(), 1);

        fail = true;
        // Without this the index would still count as fresh and the failing lister would not be
        // called.
        index.invalidate();
        QCoro::waitFor(index.refresh());
        QCOMPARE(index.error(), QString("QuelvioError: The folder could not be listed."));
        QVERIFY(index.stale());
        // The photo of the first walk is still there: an error reports the failure but does not
        // empty the view.
        QCOMPARE(index.items().size(), 1);

        // An error makes the next refresh read again, even without force.
        fail = false;
        QCoro::waitFor(index.refresh());
        QVERIFY(index.error().isEmpty());
    }

    void signInChangeRereadsWithoutForce()
    {
        FakeShared shared;
        MediaIndex index(&shared);
        index.setSource(scriptedLibrary("data", treeLister([](const QString &) { return QStringList(); })));
        SignInState::instance().setSignedIn(true);
        QCoro::waitFor(index.refresh());
        QCOMPARE(index.items().size(), 1);

        // Neither invalidate() nor force is used here; the changed sign-in state alone must cause
        // the new read.
        SignInState::instance().setSignedIn(false);
        QCoro::waitFor(index.refresh());
        QVERIFY(index.demonstration());
        QCOMPARE(index.items().size(), 25);

        // Signing in again never lets a sample item pass for the user's own.
        SignInState::instance().setSignedIn(true);
        index.setSource(scriptedLibrary("data", [](QString) -> QCoro::Task<QList<MediaItem>> {
                                 throw QuelvioError("Offline.");
                                 // Never reached, but a lambda needs a co_return or co_await to be
                                 // a coroutine. Without one the exception would leave the call
                                 // itself instead of the awaited task.
                                 co_return QList<MediaItem>{};
                             }));
        QCoro::waitFor(index.refresh());
        // The failed walk would normally keep the former items, but those were the 25 samples, so
        // the list must be empty.
        QVERIFY(index.items().isEmpty());
    }

    // A refresh asked for while a walk runs waits for it, and a forced one (or an invalidation)
    // gets a walk of its own after it: an upload made meanwhile must show.
    void refreshWhileRunningWaitsAndWalksAgainWhenAsked()
    {
        SignInState::instance().setSignedIn(true);
        FakeShared shared;
        MediaIndex index(&shared);
        int listings = 0;
        index.setSource(scriptedLibrary("data", [&listings](QString path) -> QCoro::Task<QList<MediaItem>> {
                                 ++listings;
                                 // The pause keeps the walk open long enough for further refreshes
                                 // to arrive while it runs.
                                 QCoro::Task<> waiting = pause(50);
                                 co_await waiting;
                                 co_return QList<MediaItem>{photo(path + "/p.jpg")};
                             }));
        QCoro::Task<> first = index.refresh();
        // A task starts running when it is called, so the index is loading before anything is
        // awaited.
        QVERIFY(index.loading());
        QCoro::waitFor(index.refresh());
        QVERIFY(!index.loading());
        QCOMPARE(listings, 1);

        QCoro::Task<> second = index.refresh(true);
        QVERIFY(index.loading());
        // This and the forced refresh below both ask for a new walk while the second one runs;
        // they must be merged into one, giving 1 + 1 + 1 = 3 listings.
        index.invalidate();
        QCoro::waitFor(index.refresh(true));
        QVERIFY(!index.loading());
        QCOMPARE(listings, 3); // the walk that ran, and one more for both requests
        // Lets the earlier task finish before the index and the counter it uses go out of scope.
        QCoro::waitFor(second);
        QVERIFY(!index.stale());
    }

    void anotherUsersLibraryReplacesEverything()
    {
        SignInState::instance().setSignedIn(true);
        FakeShared shared;
        MediaIndex index(&shared);
        index.setSource(scriptedLibrary("data", [](QString path) -> QCoro::Task<QList<MediaItem>> {
            co_return QList<MediaItem>{photo(path + "/alice.jpg")};
        }, "http://localhost:3000/alice/profile/card#me"));
        QCoro::waitFor(index.refresh());
        QCOMPARE(index.items().size(), 1);

        index.setSource(scriptedLibrary("data", [](QString) -> QCoro::Task<QList<MediaItem>> {
            throw QuelvioError("Offline.");
            co_return QList<MediaItem>{};
        }, "http://localhost:3000/bob/profile/card#me"));
        // Checked before any refresh: setSource() with another user's address must drop the items
        // at once, although the library path is the same.
        QVERIFY(index.items().isEmpty());
        // Not even a failed walk of the next user's library brings the former one's back.
        QCoro::waitFor(index.refresh());
        QVERIFY(index.items().isEmpty());
        QVERIFY(!index.error().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMediaIndex)
#include "tst_mediaindex.moc"
