// Albums in the pod: documents as other installations read them, older and plain documents,
// and the write chain under faults: memory and pod agree afterwards, and a failed write takes
// back its own change only.
#include "AlbumTestPods.h"
#include "FaultInjection.h"
#include "albums/AlbumDocuments.h"
#include "albums/Albums.h"
#include "core/SignInState.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodResources.h"
#include "storage/StorageErrors.h"

#include <QtTest/QtTest>

using namespace AlbumTestPods;
using QuelvioTest::Fault;
using QuelvioTest::runTask;
using Paths = QSet<QString>;

namespace {

// The paths as an album holds and stores them. photo("a.jpg") from the test helpers has to give
// the same string, because members() and the stored documents are compared with these constants.
const QString a = "quelvio/data/a.jpg";
const QString b = "quelvio/data/b.jpg";
const QString c = "quelvio/data/c.jpg";

// Storage is set before the load, and the load is run to its end. Its outcome is not checked here,
// so a test that depends on it asks loaded() or error() itself.
std::unique_ptr<Albums> loadedAlbums(const std::shared_ptr<PodMediaService> &storage)
{
    auto albums = std::make_unique<Albums>();
    albums->setStorage(storage);
    runTask(albums->load());
    return albums;
}

// What another installation reads of the user's albums.
QHash<QString, Paths> readBack(const GrantTestPods::User &user)
{
    // A separate Albums on storage opened for this call, so that the answer comes from the pod and
    // not from what the tested instance has in memory.
    const auto albums = loadedAlbums(openStorage(user));
    QHash<QString, Paths> read;
    // An album without members is kept as a key with an empty set. {"Beach", {}} therefore means
    // that the album exists and is empty, which differs from a missing key.
    for (const QString &name : albums->names())
        read.insert(name, albums->members(name));
    return read;
}

// The names are those of the files in the container: encrypted documents appear with their ending,
// as in "Hearts.json.enc.ttl", while documentOf() gives the name without ".enc.ttl".
QStringList albumDocuments(const GrantTestPods::User &user)
{
    return runTask(PodResources::getResourcesInContainer(user.session, user.dataUrl("albums/"))).fileNames();
}

} // namespace

// Tests usually compare twice: the tested instance for what the user sees, and readBack() for what
// the pod holds. Apart from the fault rows, each test creates its own user. The label given to
// createUser() need not be unique: aNewUserStartsWithoutThePreviousAlbums passes "albums" twice
// and relies on getting two users.
class TestAlbumsPod : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, before the tests. The directory name is the first segment of the
    // paths used throughout, and the sign-in state is one shared instance for the whole process.
    void initTestCase()
    {
        setAppDirName("quelvio");
        SignInState::instance().setSignedIn(true);
    }

    void albumsAreStoredAsOtherInstallationsReadThem()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto storage = openStorage(user);
        const auto albums = loadedAlbums(storage);
        QVERIFY(albums->loaded());
        QVERIFY(runTask(albums->create("Trip")));
        // A second creation under that name changes nothing.
        QVERIFY(runTask(albums->create("Trip")));
        // The folder is passed along with two photos: the call still succeeds, but just the photos
        // become members, as the stored text below shows.
        QVERIFY(runTask(albums->add("Trip", {photo("b.jpg"), photo("a.jpg"), MediaItem({.name = "f", .path = "quelvio/data/f", .isFolder = true})})));
        QVERIFY(runTask(albums->create("Beach")));

        const QString document = albums->documentOf("Trip");
        QVERIFY(AlbumDocuments::isRandomFile(document));
        // Comparing the stored text with the encoder's result checks the format itself. Reading it
        // back alone would also pass if writer and reader had changed together.
        QCOMPARE(storedText(storage, document), std::optional<QString>(AlbumDocuments::encodeAlbum("Trip", {a, b})));
        // The document name is relative to the data folder and begins with "albums/". The address
        // adds the ending of encrypted files.
        QCOMPARE(albums->fileUrlOf("Trip"), user.dataUrl(document + ".enc.ttl"));
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Trip", {a, b}}, {"Beach", {}}}));
        QCOMPARE(albumDocuments(user).size(), 2);
        // An unknown name is answered with an exception, not with an empty address. The cast to
        // void discards the result on purpose.
        QVERIFY_THROWS_EXCEPTION(PodMediaException, (void)albums->fileUrlOf("Nowhere"));

        QVERIFY(runTask(albums->remove("Trip", {photo("a.jpg")})));
        // Forgetting a folder also takes out the photos below it. After a is removed, {b} is left;
        // b lies in quelvio/data, so the album ends up empty but still exists.
        QVERIFY(runTask(albums->forget({"quelvio/data"})));
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Trip", {}}, {"Beach", {}}}));
    }

    // The album keeps its document, so its address, and the access list shared recipients have.
    void renamingRewritesTheAlbumsOwnDocument()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto storage = openStorage(user);
        const auto albums = loadedAlbums(storage);
        QVERIFY(runTask(albums->create("Trip")));
        QVERIFY(runTask(albums->add("Trip", {photo("a.jpg")})));
        const QString url = albums->fileUrlOf("Trip");
        // The access list is fetched as raw bytes before the renaming, so that the comparison
        // below notices a list that was written anew with different content.
        const QByteArray acl = runTask(PodResources::getResource(user.session, getResAclFile(url)));
        const QStringList before = albumDocuments(user);

        // The new name differs in case alone. Since names are compared without regard to case, the
        // check for duplicates must not count the album as its own rival.
        QVERIFY(runTask(albums->rename("Trip", "TRIP")));
        QCOMPARE(albums->names(), QStringList{"TRIP"});
        QCOMPARE(albums->fileUrlOf("TRIP"), url);
        QCOMPARE(albumDocuments(user), before);
        QCOMPARE(runTask(PodResources::getResource(user.session, getResAclFile(url))), acl);
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"TRIP", {a}}}));
        // Names the rules refuse, or another album has, are not taken.
        QVERIFY(runTask(albums->create("Other")));
        // "other" clashes with "Other" although the case differs, and the message quotes the name
        // as the existing album spells it.
        QVERIFY(!runTask(albums->rename("TRIP", "other")));
        QVERIFY(albums->error().contains("There is already an album called \"Other\"."));
        // This name is refused although no album has it: it is reserved, in whatever case, as the
        // skipped "FAVOURITES" document further down also shows.
        QVERIFY(!runTask(albums->create("favourites")));
        // The names come sorted: "Other" was created after "TRIP" was renamed but stands before
        // it. The refused names have left no trace.
        QCOMPARE(albums->names(), (QStringList{"Other", "TRIP"}));
    }

    void aFailedDeletionLeavesTheAlbumAsItWas()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto albums = loadedAlbums(openStorage(user));
        QVERIFY(runTask(albums->create("Trip")));
        QVERIFY(runTask(albums->add("Trip", {photo("a.jpg")})));
        const QString url = albums->fileUrlOf("Trip");
        {
            QuelvioTest::FaultProxy proxy;
            // The rule covers ten requests, so that a client that repeats a refused deletion is
            // refused again and does not succeed by trying once more.
            proxy.addRule("DELETE", QUrl(url), Fault::respond(500).times(10));
            QVERIFY(!runTask(albums->deleteAlbum("Trip")));
            QVERIFY(!albums->error().isEmpty());
            QCOMPARE(albums->members("Trip"), Paths{a});
        }
        // The proxy has gone out of scope here, so this read and the second deletion reach the
        // server undisturbed.
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Trip", {a}}}));
        QVERIFY(runTask(albums->deleteAlbum("Trip")));
        QVERIFY(albums->names().isEmpty());
        QVERIFY(albumDocuments(user).isEmpty());
        QVERIFY(readBack(user).isEmpty());
    }

    // Qt Test pairs this with writesUnderFaults by the "_data" ending and runs that test once for
    // each row. In the "applied" rows the pod has the change although the client gets no proper
    // answer; in the "cut off" rows part of the body reaches the server.
    void writesUnderFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("refused") << Fault::respond(500);
        QTest::newRow("applied, answer lost") << Fault::applyThenDrop();
        QTest::newRow("applied, then hangs past the time-out") << Fault::applyThenHang();
        QTest::newRow("hangs past the time-out") << Fault::hang();
        QTest::newRow("connection reset") << Fault::reset();
        QTest::newRow("cut off, the server keeps half") << Fault::cutBody(Fault::Cut::half);
        QTest::newRow("cut off after a statement") << Fault::cutBody(Fault::Cut::statement);
    }

    // Whatever the write's fate, what the album shows is what the pod holds, and the result says which.
    void writesUnderFaults()
    {
        QFETCH(Fault, fault);
        // The rows share one account, each starting without albums.
        if (!m_faultsUser)
            m_faultsUser = GrantTestPods::createUser("albums", securityKey);
        const GrantTestPods::User &user = *m_faultsUser;
        // Documents left by the row before would show up in readBack(), which is compared with
        // exactly one album.
        GrantTestPods::removeFiles(user, user.dataUrl("albums/"));
        const auto storage = openStorage(user);
        // Set before the first load, so that the cap holds for the requests of this test. The rows
        // that hang have to reach their time-out within the thirty seconds that runTask is given
        // below.
        storage->session()->http().setTimeoutCap(2000);
        const auto albums = loadedAlbums(storage);
        QVERIFY(runTask(albums->create("Trip")));
        QVERIFY(runTask(albums->add("Trip", {photo("a.jpg")})));
        bool saved = false;
        {
            QuelvioTest::FaultProxy proxy;
            // Added after a.jpg is stored, and limited to the first matching PUT. Later writes to
            // the same document pass, so a repeated write can still succeed, as can the one for
            // c.jpg at the end.
            const int rule = proxy.addRule("PUT", QUrl(albums->fileUrlOf("Trip")), fault.nth(1));
            saved = runTask(albums->add("Trip", {photo("b.jpg")}), std::chrono::seconds(30));
            // The server may still be at work when the write has given up.
            QVERIFY(proxy.waitForHit(rule, 1, std::chrono::seconds(30)));
        }
        // Either result is accepted, as long as it is honest: true requires {a, b} and false
        // requires {a}. The read from the pod below must then give the same set, so reporting a
        // failure while the pod keeps b.jpg does not pass.
        QCOMPARE(albums->members("Trip"), (saved ? Paths{a, b} : Paths{a}));
        QCOMPARE(saved, albums->error().isEmpty());
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Trip", albums->members("Trip")}}));
        // The chain goes on after a failure.
        QVERIFY(runTask(albums->add("Trip", {photo("c.jpg")})));
        // Depending on the row the album now holds {a, b, c} or {a, c}. What counts is that memory
        // and pod agree again.
        QCOMPARE(readBack(user).value("Trip"), albums->members("Trip"));
    }

    // Restoring a copy taken before the change would also take back the later change, whose
    // caller was told it succeeded.
    // Two devices change the same album at the same time, and a third creates one before its
    // first read has ended: every change is kept, in the pod and on each screen.
    void changesFromSeveralDevicesAreAllKept()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto first = loadedAlbums(openStorage(user));
        QVERIFY(runTask(first->create("Trip")));
        // Loaded while "Trip" is still empty, so this instance does not know of the photo that the
        // first one adds next.
        const auto second = loadedAlbums(openStorage(user));
        QVERIFY(runTask(first->add("Trip", {photo("a.jpg")})));
        // Writing from its own memory would store {b} and lose a.jpg. The change has to be applied
        // to what the pod holds now, which gives {a, b} there and on this screen.
        QVERIFY(runTask(second->add("Trip", {photo("b.jpg")})));
        QCOMPARE(second->members("Trip"), (Paths{a, b}));
        QVERIFY(runTask(first->remove("Trip", {photo("a.jpg")})));
        // The second instance still shows {a, b}, but the first has just removed a.jpg. Renaming
        // must carry over the pod's members, {b}, and not bring the removed photo back.
        QVERIFY(runTask(second->rename("Trip", "Journey")));
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Journey", {b}}}));

        QuelvioTest::FaultProxy proxy;
        // Holds back the listing of the albums folder, so that the creation below is requested
        // while the load is still waiting.
        proxy.addRule("GET", QUrl(user.dataUrl("albums/")), Fault::delay(std::chrono::seconds(2)));
        Albums third;
        third.setStorage(openStorage(user));
        // A QCoro task starts running when it is called, not when it is awaited. The load is
        // therefore under way before "Beach" is created, and its late result must not push that
        // album out.
        QCoro::Task<> loading = third.load();
        QVERIFY(runTask(third.create("Beach")));
        runTask(std::move(loading));
        QCOMPARE(third.names(), (QStringList{"Beach", "Journey"}));
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Journey", {b}}, {"Beach", {}}}));
    }

    void aFailedWriteTakesBackOnlyItsOwnChange()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto albums = loadedAlbums(openStorage(user));
        QVERIFY(runTask(albums->create("Trip")));
        QVERIFY(runTask(albums->create("Beach")));
        QVERIFY(runTask(albums->add("Trip", {photo("a.jpg")})));
        QuelvioTest::FaultProxy proxy;
        proxy.addRule("PUT", QUrl(albums->fileUrlOf("Trip")), Fault::respond(500).nth(1));
        // The three tasks are started without waiting for any of them, so that the writes queue up
        // behind one another.
        QCoro::Task<bool> failing = albums->add("Trip", {photo("b.jpg")});
        QCoro::Task<bool> following = albums->add("Trip", {photo("c.jpg")});
        QCoro::Task<bool> elsewhere = albums->add("Beach", {photo("b.jpg")});
        // Checked before a task is awaited: changes show in memory at once, ahead of their writes.
        QCOMPARE(albums->members("Trip"), (Paths{a, b, c}));
        QVERIFY(!runTask(std::move(failing)));
        QVERIFY(runTask(std::move(following)));
        QVERIFY(runTask(std::move(elsewhere)));
        // Of {a, b, c} just b.jpg is taken back. "Beach" has the same photo from its own
        // successful write and keeps it, so the undoing is bound to the album as well as to the
        // photo.
        QCOMPARE(albums->members("Trip"), (Paths{a, c}));
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Trip", {a, c}}, {"Beach", {b}}}));
    }

    void oneUnreadableDocumentHidesNoOtherAlbum()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto albums = loadedAlbums(openStorage(user));
        QVERIFY(runTask(albums->create("Trip")));
        QVERIFY(runTask(albums->create("Beach")));
        QuelvioTest::FaultProxy proxy;
        // Set after the first instance has created both albums, and for enough requests that
        // repeated reads of this document by the second instance fail too.
        proxy.addRule("GET", QUrl(albums->fileUrlOf("Trip")), Fault::respond(500).times(100));
        const auto other = loadedAlbums(openStorage(user));
        // One failed document does not make the load count as failed. A listing that cannot be
        // read does, as aNewUserStartsWithoutThePreviousAlbums shows.
        QVERIFY(other->loaded());
        QCOMPARE(other->names(), QStringList{"Beach"});
        // The album's name is inside the document that could not be read, so the message has to
        // identify the file. mid(7, 32) skips the 7 characters of "albums/" and takes the 32 that
        // follow.
        QVERIFY2(other->error().contains(QString(albums->documentOf("Trip")).mid(7, 32)), qPrintable(other->error()));
        QVERIFY(runTask(other->add("Beach", {photo("a.jpg")})));
        proxy.clear();
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Trip", {}}, {"Beach", {a}}}));
    }

    // Documents of older versions: named after their album, plain or encrypted, damaged, with
    // members that are no photos of the library.
    void olderDocumentsAreReadAndMovedToRandomNames()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto storage = openStorage(user);
        // The documents below are written directly, without Albums, so their folder has to be made
        // first.
        runTask(storage->ensureFolder(storage->folderUrl("quelvio/data/albums")));
        // Of the four items the first alone counts as a photo of the library: the second lies in
        // the albums folder, the third leaves the data folder through "..", and the fourth is a
        // text file.
        const QString plain = "{\"version\": 1, \"name\": \"Old Trip\", \"items\": [\"quelvio/data/a.jpg\", \"quelvio/data/albums/x.jpg\", \"quelvio/data/../encryption/k.jpg\", \"quelvio/data/notes.txt\"]}";
        // Stored unencrypted and without the ".enc.ttl" ending. The space in the file name is
        // percent-encoded because this is an address.
        runTask(PodResources::createResource(user.session, user.dataUrl("albums/") + "Old%20Trip.json", plain.toUtf8(), ResourceContentType::auto_));
        // A bare list carries no name, so the album is called after its file: "Summer".
        runTask(EncryptedJsonFile("albums/Summer.json", true).write(storage->session(), storage->keys(), "[\"quelvio/data/b.jpg\"]"));
        // The text breaks off inside the list and its name is blank. It still becomes an album,
        // named after the file and without members, and is not reported as an error.
        runTask(EncryptedJsonFile("albums/Damaged.json", true).write(storage->session(), storage->keys(), "{\"name\": \"   \", \"items\": ["));
        runTask(EncryptedJsonFile("albums/Hearts.json", true).write(storage->session(), storage->keys(), "{\"name\": \"FAVOURITES\", \"items\": [\"quelvio/data/c.jpg\"]}"));

        const auto albums = loadedAlbums(storage);
        QVERIFY2(albums->error().isEmpty(), qPrintable(albums->error()));
        QCOMPARE(albums->names(), (QStringList{"Damaged", "Old Trip", "Summer"}));
        QCOMPARE(albums->members("Old Trip"), Paths{a});
        QCOMPARE(albums->members("Summer"), Paths{b});
        QCOMPARE(albums->members("Damaged"), Paths{});
        // Members that are no photos of the library are refused, not written.
        QVERIFY(!runTask(albums->add("Summer", {photo("../../encryption/key.jpg")})));
        QCOMPARE(albums->members("Summer"), Paths{b});

        QStringList carried;
        // The callback gets the name and new address of an album and returns its problems; an
        // empty list means none. The lambda is a coroutine that uses its capture, so it has to
        // outlive the task: it does, as runTask finishes within this statement.
        const QStringList problems = runTask(albums->moveToRandomNames([&carried](QString name, QString url) -> QCoro::Task<QStringList> {
            carried.append(name + " " + url);
            co_return QStringList{};
        }));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(carried.size(), 3);
        for (const QString &name : albums->names()) {
            QVERIFY(AlbumDocuments::isRandomFile(albums->documentOf(name)));
            QVERIFY(carried.contains(name + " " + albums->fileUrlOf(name)));
        }
        QCOMPARE(storedText(storage, albums->documentOf("Old Trip")), std::optional<QString>(AlbumDocuments::encodeAlbum("Old Trip", {a})));
        // The old documents are gone, plain copy included; the skipped favourites one stays.
        QStringList left = albumDocuments(user);
        left.sort();
        // Three albums under random names plus the skipped document make four.
        QCOMPARE(left.size(), 4);
        QVERIFY(left.contains("Hearts.json.enc.ttl"));
        QCOMPARE(readBack(user), (QHash<QString, Paths>{{"Old Trip", {a}}, {"Summer", {b}}, {"Damaged", {}}}));
    }

    // A move cut short between writing the new document and removing the old one leaves both:
    // the next run shows the album once, from the new document, and clears the old one away.
    void aMoveCutShortIsFinishedNextTime()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto storage = openStorage(user);
        runTask(storage->ensureFolder(storage->folderUrl("quelvio/data/albums")));
        runTask(EncryptedJsonFile("albums/Trip.json", true).write(storage->session(), storage->keys(), AlbumDocuments::encodeAlbum("Trip", {a})));
        const auto albums = loadedAlbums(storage);
        {
            QuelvioTest::FaultProxy proxy;
            // Just the removal of the old document fails. The new one is written before that,
            // which produces the state of an interrupted move.
            proxy.addRule("DELETE", QUrl(user.dataUrl("albums/Trip.json.enc.ttl")), Fault::respond(500).times(10));
            const QStringList problems = runTask(albums->moveToRandomNames([](QString, QString) -> QCoro::Task<QStringList> { co_return QStringList{}; }));
            QCOMPARE(problems.size(), 1);
            QVERIFY(problems.first().startsWith("Trip: "));
        }
        // The old document and its replacement lie side by side, both describing "Trip".
        QCOMPARE(albumDocuments(user).size(), 2);
        const auto next = loadedAlbums(openStorage(user));
        QCOMPARE(next->names(), QStringList{"Trip"});
        QVERIFY(AlbumDocuments::isRandomFile(next->documentOf("Trip")));
        // The album already has its random name, so this run has just the leftover to clear: two
        // documents become one, without a problem to report.
        QVERIFY(runTask(next->moveToRandomNames([](QString, QString) -> QCoro::Task<QStringList> { co_return QStringList{}; })).isEmpty());
        QCOMPARE(albumDocuments(user).size(), 1);
    }

    void membersFollowMovedItemsAndFolders()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("albums", securityKey);
        const auto albums = loadedAlbums(openStorage(user));
        QVERIFY(runTask(albums->create("Trip")));
        QVERIFY(runTask(albums->add("Trip", {photo("2019/a.jpg"), photo("2019/b.jpg"), photo("ab.jpg")})));
        // Both moves match 2019/a.jpg, and the exact path wins over its folder: it becomes
        // archive/2019/renamed.jpg. b.jpg follows the folder to archive/2019/b.jpg, and ab.jpg
        // lies outside it and stays.
        QVERIFY(runTask(albums->retarget({{"quelvio/data/2019", "quelvio/data/archive/2019"},
                                          {"quelvio/data/2019/a.jpg", "quelvio/data/archive/2019/renamed.jpg"}})));
        const Paths expected{"quelvio/data/archive/2019/renamed.jpg", "quelvio/data/archive/2019/b.jpg", "quelvio/data/ab.jpg"};
        QCOMPARE(albums->members("Trip"), expected);
        QCOMPARE(readBack(user).value("Trip"), expected);
    }

    // The next user never sees the previous one's albums, not even when their own cannot be read.
    void aNewUserStartsWithoutThePreviousAlbums()
    {
        const GrantTestPods::User first = GrantTestPods::createUser("albums", securityKey);
        const GrantTestPods::User second = GrantTestPods::createUser("albums", securityKey);
        Albums albums;
        albums.setStorage(openStorage(first));
        runTask(albums.load());
        QVERIFY(runTask(albums.create("Private")));
        // Left unfinished on purpose, so that a change is still pending when the user is
        // forgotten.
        QCoro::Task<bool> pending = albums.add("Private", {photo("a.jpg")});
        albums.forgetUser();
        QVERIFY(albums.names().isEmpty());
        QVERIFY(!albums.loaded());
        QVERIFY(!albums.demo());
        // The pending change reports failure to its caller, and its end must not put the previous
        // user's album back into the list.
        QVERIFY(!runTask(std::move(pending)));
        QVERIFY(albums.names().isEmpty());

        const auto storage = openStorage(second);
        albums.setStorage(storage);
        QuelvioTest::FaultProxy proxy;
        // The listing itself fails here, not a single document, so nothing is known about this
        // user's albums and loaded() stays false.
        proxy.addRule("GET", QUrl(storage->folderUrl("quelvio/data/albums")), Fault::respond(500).times(10));
        runTask(albums.load());
        QVERIFY(!albums.loaded());
        QVERIFY(!albums.error().isEmpty());
        QVERIFY(albums.names().isEmpty());
        // Nothing is written for a user whose albums could not be read.
        QVERIFY(!runTask(albums.create("Mine")));
        QVERIFY(albums.names().isEmpty());
    }

private:
    // Filled by the first row and reused by the others, since Qt Test runs the rows on the same
    // object. It is optional because the user cannot be created before the tests run.
    std::optional<GrantTestPods::User> m_faultsUser;
};

QTEST_GUILESS_MAIN(TestAlbumsPod)
#include "tst_albumspod.moc"
