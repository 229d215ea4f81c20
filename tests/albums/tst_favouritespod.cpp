// Favourites in the pod: the document as other installations read it, hearts toggled in
// selections, and writes under faults: memory and pod agree, and a failed write takes back its
// own change only.
#include "AlbumTestPods.h"
#include "FaultInjection.h"
#include "albums/AlbumDocuments.h"
#include "albums/Favourites.h"
#include "core/SignInState.h"

#include <QtTest/QtTest>

using namespace AlbumTestPods;
using QuelvioTest::Fault;
using QuelvioTest::runTask;
using Paths = QSet<QString>;

namespace {

// The paths as the favourites hold them; photo("a.jpg") has to give the same string for the
// comparisons to work.
const QString a = "quelvio/data/a.jpg";
const QString b = "quelvio/data/b.jpg";
const QString c = "quelvio/data/c.jpg";

// Returns after the load has ended, whether or not it succeeded. Callers that care check loaded().
std::unique_ptr<Favourites> loadedFavourites(const std::shared_ptr<PodMediaService> &storage)
{
    auto favourites = std::make_unique<Favourites>();
    favourites->setStorage(storage);
    runTask(favourites->load());
    return favourites;
}

// Reads through a separate instance, so the pod answers and not the tested object's memory. A
// failed read looks the same as no hearts here: both give an empty set. The paths are returned by
// value because the instance is gone after this line.
Paths readBack(const GrantTestPods::User &user)
{
    return loadedFavourites(openStorage(user))->paths();
}

} // namespace

// Favourites live in a single document, so changes from several devices or from quick toggles meet
// in the same file. The tests check paths() for the screen and readBack() for the pod.
class TestFavouritesPod : public QObject {
    Q_OBJECT
private slots:
    // Run once before the tests. The directory name has to match the first segment of the expected
    // paths.
    void initTestCase()
    {
        setAppDirName("quelvio");
        SignInState::instance().setSignedIn(true);
    }

    void heartsAreStoredAsOtherInstallationsReadThem()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("hearts", securityKey);
        const auto storage = openStorage(user);
        const auto favourites = loadedFavourites(storage);
        QVERIFY(favourites->loaded());
        QVERIFY(runTask(favourites->toggleAll({photo("b.jpg")})));
        // A mixed selection becomes all favourites; toggled again, none.
        QVERIFY(runTask(favourites->toggleAll({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")})));
        QCOMPARE(readBack(user), (Paths{a, b, c}));
        // Compares the stored text with the encoder's result, so that a change of format is
        // noticed even if reading it back still works.
        QCOMPARE(storedText(storage, "favourites.json"), std::optional<QString>(AlbumDocuments::encodeFavourites({a, b, c})));
        QCOMPARE(favourites->fileUrl(), user.dataUrl("favourites.json.enc.ttl"));
        // Both photos have a heart, so both lose it: {a, b, c} becomes {b}. One photo without a
        // heart would have made the call add hearts.
        QVERIFY(runTask(favourites->toggleAll({photo("a.jpg"), photo("c.jpg")})));
        QCOMPARE(readBack(user), Paths{b});
        // Folders carry no heart: nothing to write.
        QVERIFY(runTask(favourites->toggleAll({MediaItem({.name = "f", .path = "quelvio/data/f", .isFolder = true})})));
        // The path leads out of the data folder, so the toggle is refused. Unlike the folder
        // above, which is passed over with success, this returns false.
        QVERIFY(!runTask(favourites->toggleAll({photo("../encryption/key.jpg")})));
        QCOMPARE(favourites->paths(), Paths{b});

        // b.jpg matches both moves, the folder and its own path. The exact one wins, so it ends at
        // new/b.jpg and not at old/b.jpg.
        QVERIFY(runTask(favourites->retarget({{"quelvio/data", "quelvio/data/old"}, {b, "quelvio/data/new/b.jpg"}})));
        QCOMPARE(readBack(user), Paths{"quelvio/data/new/b.jpg"});
        // Naming the folder is enough to drop the heart of the photo inside it.
        QVERIFY(runTask(favourites->forget({"quelvio/data/new"})));
        QCOMPARE(readBack(user), Paths{});
    }

    // A list without the surrounding object is accepted too. Entries that do not fit are passed
    // over one by one: the number 7 is no path, and x.jpg lies in the albums folder, so a.jpg
    // remains.
    void aBareListOfPathsIsRead()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("hearts", securityKey);
        const auto storage = openStorage(user);
        runTask(EncryptedJsonFile("favourites.json", true).write(storage->session(), storage->keys(), "[\"quelvio/data/a.jpg\", 7, \"quelvio/data/albums/x.jpg\"]"));
        QCOMPARE(readBack(user), Paths{a});
    }

    // Two devices give hearts at the same time, and a third one before its first read has ended:
    // every heart is kept, in the pod and on each screen.
    void heartsFromSeveralDevicesAreAllKept()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("hearts", securityKey);
        const auto first = loadedFavourites(openStorage(user));
        const auto second = loadedFavourites(openStorage(user));
        QVERIFY(runTask(first->toggleAll({photo("a.jpg")})));
        // This instance was loaded before a.jpg got its heart. Writing its own memory would leave
        // {b}, so the toggle has to build on the document as the pod holds it now.
        QVERIFY2(runTask(second->toggleAll({photo("b.jpg")})), qPrintable(second->error()));
        QCOMPARE(readBack(user), (Paths{a, b}));
        QCOMPARE(second->paths(), (Paths{a, b}));

        QuelvioTest::FaultProxy proxy;
        // Delays reads of the document, so that the heart for c.jpg is given while the load,
        // started below without waiting, has no answer yet.
        proxy.addRule("GET", QUrl(user.dataUrl("favourites.json.enc.ttl")), Fault::delay(std::chrono::seconds(2)));
        Favourites third;
        third.setStorage(openStorage(user));
        QCoro::Task<> loading = third.load();
        QVERIFY(runTask(third.toggleAll({photo("c.jpg")})));
        runTask(std::move(loading));
        QCOMPARE(third.paths(), (Paths{a, b, c}));
        QCOMPARE(readBack(user), (Paths{a, b, c}));
    }

    // The rows for writesUnderFaults, paired with it by name. They cover writes that do not
    // arrive, arrive in part, or arrive without the client learning of it.
    void writesUnderFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("refused") << Fault::respond(500);
        QTest::newRow("applied, answer lost") << Fault::applyThenDrop();
        QTest::newRow("applied, then hangs past the time-out") << Fault::applyThenHang();
        QTest::newRow("hangs past the time-out") << Fault::hang();
        QTest::newRow("cut off, the server keeps half") << Fault::cutBody(Fault::Cut::half);
        QTest::newRow("cut off after a statement") << Fault::cutBody(Fault::Cut::statement);
    }

    void writesUnderFaults()
    {
        QFETCH(Fault, fault);
        // The rows share one account, each starting without favourites.
        if (!m_faultsUser)
            m_faultsUser = GrantTestPods::createUser("hearts", securityKey);
        const GrantTestPods::User &user = *m_faultsUser;
        // Without this a.jpg could still have its heart from the row before, and the first toggle
        // would take it away instead of giving it.
        GrantTestPods::removeFile(user, user.dataUrl("favourites.json.enc.ttl"));
        const auto storage = openStorage(user);
        storage->session()->http().setTimeoutCap(2000);
        const auto favourites = loadedFavourites(storage);
        QVERIFY(runTask(favourites->toggleAll({photo("a.jpg")})));
        bool saved = false;
        {
            QuelvioTest::FaultProxy proxy;
            // Hits the first PUT after a.jpg has been stored. Later requests pass, so the write
            // may recover by trying again, and the test accepts both outcomes.
            const int rule = proxy.addRule("PUT", QUrl(favourites->fileUrl()), fault.nth(1));
            saved = runTask(favourites->toggleAll({photo("b.jpg")}), std::chrono::seconds(30));
            // The server may still be at work when the write has given up.
            QVERIFY(proxy.waitForHit(rule, 1, std::chrono::seconds(30)));
        }
        // The returned result decides which set is expected: {a, b} if the write counts as saved,
        // {a} if not. The pod has to hold the same set.
        QCOMPARE(favourites->paths(), (saved ? Paths{a, b} : Paths{a}));
        QCOMPARE(saved, favourites->error().isEmpty());
        QCOMPARE(readBack(user), favourites->paths());
    }

    void aFailedWriteTakesBackOnlyItsOwnChange()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("hearts", securityKey);
        const auto favourites = loadedFavourites(openStorage(user));
        QVERIFY(runTask(favourites->toggleAll({photo("a.jpg")})));
        QuelvioTest::FaultProxy proxy;
        proxy.addRule("PUT", QUrl(favourites->fileUrl()), Fault::respond(500).nth(1));
        // Both toggles are started before either is awaited, so the second is requested while the
        // first write, the one that will be refused, is still open.
        QCoro::Task<bool> failing = favourites->toggleAll({photo("b.jpg")});
        QCoro::Task<bool> following = favourites->toggleAll({photo("c.jpg")});
        QVERIFY(!runTask(std::move(failing)));
        QVERIFY(runTask(std::move(following)));
        // Taking back b.jpg leaves the heart for c.jpg, which was given later and saved.
        QCOMPARE(favourites->paths(), (Paths{a, c}));
        // The later success has cleared the message of the earlier failure.
        QCOMPARE(favourites->error(), QString());
        QCOMPARE(readBack(user), (Paths{a, c}));
    }

    void theNextUserStartsWithoutThePreviousHearts()
    {
        const GrantTestPods::User first = GrantTestPods::createUser("hearts", securityKey);
        const GrantTestPods::User second = GrantTestPods::createUser("hearts", securityKey);
        Favourites favourites;
        favourites.setStorage(openStorage(first));
        runTask(favourites.load());
        QVERIFY(runTask(favourites.toggleAll({photo("a.jpg")})));
        favourites.forgetUser();
        QVERIFY(favourites.paths().isEmpty());
        QVERIFY(!favourites.loaded());

        const auto storage = openStorage(second);
        favourites.setStorage(storage);
        QuelvioTest::FaultProxy proxy;
        // The address is asked for after the storage was changed, so the rule applies to the
        // second user's document and not to the first one's.
        proxy.addRule("GET", QUrl(favourites.fileUrl()), Fault::respond(500).times(10));
        runTask(favourites.load());
        QVERIFY(!favourites.loaded());
        QVERIFY(favourites.paths().isEmpty());
        // Nothing is written over hearts that could not be read.
        QVERIFY(!runTask(favourites.toggleAll({photo("b.jpg")})));
        QCOMPARE(favourites.error(), QString("Your security key is needed to open favourites.json."));
        QVERIFY(favourites.paths().isEmpty());
    }

private:
    // Created by the first fault row and shared by the later ones, which clear the document
    // instead of creating a new account.
    std::optional<GrantTestPods::User> m_faultsUser;
};

QTEST_GUILESS_MAIN(TestFavouritesPod)
#include "tst_favouritespod.moc"
