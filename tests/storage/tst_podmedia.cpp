// Media storage on the real pod server behind the fault proxy: listings with stored names, the
// names table under faults and under two installations, envelopes, legacy documents.
#include "FaultInjection.h"
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "storage/EnvelopeStreams.h"
#include "storage/MediaNames.h"
#include "storage/PodKeys.h"
#include "storage/PodMediaService.h"
#include "storage/StorageErrors.h"

#include <QtTest/QtTest>

using QuelvioTest::Fault;
using QuelvioTest::runTask;

namespace {

// Runs the media storage against a real server and checks mostly what a later run of the
// application would find there. Each test that needs storage makes its own user and opens sessions
// on that user's engine. A second storage opened for the same user starts without the first one's
// memory, so what it shows has come from the server. Where a fault is wanted, a proxy rule is set
// before the calls and cleared before the server's state is looked at. runTask waits for a
// coroutine and passes on its exception.
const QString securityKey = "media key";
const QList<MediaKind> photosAndVideos{MediaKind::photo, MediaKind::video};

// The user's storage as one run of the application has it: a session of its own, keys unlocked.
std::shared_ptr<PodMediaService> openStorage(const GrantTestPods::User &user)
{
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    // With stored keys out of use the session stays locked until setSecurityKey succeeds. The
    // tests of locked storage stop after this step and never give the key, or give it later.
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    runTask(KeyManager::of(session).setSecurityKey(securityKey));
    return PodMediaService::create(session);
}

// Stores one file under a fresh path and returns that path, by which the names table and the
// written file are both addressed; it therefore has to be drawn first. An empty folder means the
// library's root. The fixed date, 1 May 2024 at 10:00, is what taken() is later compared with.
QString store(PodMediaService &media, const QString &name, const QByteArray &bytes, const QString &folder = {})
{
    const QString path = runTask(media.newStoredPath(folder.isEmpty() ? media.rootPath() : folder, name));
    runTask(media.names().set(path, name, QDateTime(QDate(2024, 5, 1), QTime(10, 0))));
    // The name goes into the envelope as well as the names table, so the file can still tell its
    // name when the table has no entry for it.
    runTask(media.writeMedia(path, bytes, name));
    return path;
}

} // namespace

class TestPodMedia : public QObject {
    Q_OBJECT
private slots:
    // The paths expected below begin with quelvio/, so the folder name is set before a test builds
    // one.
    void initTestCase() { setAppDirName("quelvio"); }

    // The keys go with the session: a key mistyped in a change locks them here too, and nothing
    // waits for them past a sign-out, so nothing of the former user is kept alive by waiting.
    void theKeysGoWithTheSession()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        runTask(media->keys().prime());
        QVERIFY(media->keys().isUnlocked());
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException,
                                 runTask(KeyManager::of(media->session()).changeSecurityKey("not the key", "a new key")));
        QVERIFY(!media->keys().isUnlocked());
        runTask(KeyManager::of(media->session()).setSecurityKey(securityKey));
        // The right key lifts the lock left by the failed change, so this wait ends instead of
        // hanging.
        runTask(media->keys().unlocked());
        QVERIFY(media->keys().isUnlocked());

        const PodSessionPtr locked = AuthDataManager::openSession(user.session->engine());
        KeyManager::of(locked).setStoredKeyUse(KeyManager::StoredKeyUse::none);
        std::shared_ptr<PodMediaService> waiting = PodMediaService::create(locked);
        // A weak pointer watches the storage without keeping it alive. The owning pointer is moved
        // into the coroutine below; a copy left in this slot would keep the storage alive and the
        // last check would fail.
        const std::weak_ptr<PodMediaService> former = waiting;
        // The storage is a parameter and not a capture: parameters live in the coroutine's own
        // frame, while captures would go with the temporary lambda as soon as this statement ends.
        // The task starts at once, so it is already waiting for the keys when the session ends.
        QCoro::Task<> waitingForKeys = [](std::shared_ptr<PodMediaService> storage) -> QCoro::Task<> {
            QCoro::Task<> unlocking = storage->keys().unlocked();
            co_await unlocking;
        }(std::move(waiting));
        locked->end();
        // The end of the session comes out of the wait as an exception. It unwinds the coroutine,
        // which drops the last reference to the storage.
        QVERIFY_THROWS_EXCEPTION(SessionEndedError, runTask(std::move(waitingForKeys)));
        QVERIFY(former.expired());
    }

    void listsStoredFilesWithTheirNamesAndDates()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        const QString photo = store(*media, "Beach.JPG", "jpeg bytes");
        runTask(media->ensureFolder(media->folderUrl(media->rootPath() + "/trip")));
        // This folder is there only so that the root listing has something to leave out.
        runTask(media->ensureFolder(media->folderUrl(media->rootPath() + "/albums")));
        store(*media, "Clip.mov", "video bytes", media->rootPath() + "/trip");
        // The stored name gives away nothing but the kind: the readable part is replaced by 32 hex
        // digits and the extension is put in lower case, so Beach.JPG ends in .jpg.enc.ttl.
        QVERIFY(QRegularExpression("^quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$").match(photo).hasMatch());

        // Another run of the application sees the same library.
        auto other = openStorage(user);
        const QList<MediaItem> root = runTask(other->listFolder(other->rootPath(), photosAndVideos));
        QStringList shown;
        for (const MediaItem &item : root)
            shown << item.name() + (item.isFolder() ? "/" : "");
        // The order is not under test here, so the names are sorted before they are compared.
        shown.sort();
        // The albums folder, the names document and hidden files are not the library's media.
        QCOMPARE(shown, QStringList({"Beach.JPG", "trip/"}));
        // The comparison above has proved that a file is in the list, so the iterator can be
        // dereferenced without a check.
        const MediaItem beach = *std::find_if(root.begin(), root.end(), [](const MediaItem &item) { return !item.isFolder(); });
        QCOMPARE(beach.path(), photo);
        QVERIFY(beach.encrypted());
        QCOMPARE(beach.taken(), std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(10, 0))));
        QVERIFY(beach.size() && *beach.size() > 0);
        QCOMPARE(runTask(other->readBytes(beach)), QByteArray("jpeg bytes"));
        // The folder holds a video alone: asking for photos gives nothing, asking for videos gives
        // the one clip.
        const QList<MediaItem> trip = runTask(other->listFolder(other->rootPath() + "/trip", {MediaKind::photo}));
        QVERIFY(trip.isEmpty());
        QCOMPARE(runTask(other->listFolder(other->rootPath() + "/trip", {MediaKind::video})).size(), 1);
    }

    void anEnvelopeRestoresALostName()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        const QString path = runTask(media->newStoredPath(media->rootPath(), "Lost.png"));
        // The file is written without a call to set, so its name stands in the envelope and
        // nowhere else.
        runTask(media->writeMedia(path, "png", "Lost.png"));
        // An unrelated entry gives the next run a names table to load, one that lacks the file in
        // question.
        runTask(media->names().set(media->rootPath() + "/placeholder", "x"));
        auto other = openStorage(user);
        MediaItem item = runTask(other->listFolder(other->rootPath(), photosAndVideos)).first();
        // A listing does not open the files, so the name is still unknown here; readMedia below
        // opens the envelope and finds it.
        QVERIFY(item.name() != "Lost.png");
        const PodMediaService::Media read = runTask(other->readMedia(item));
        QCOMPARE(read.name, std::optional<QString>("Lost.png"));
        // Polled, because the recovered name may reach the table only after readMedia has
        // returned. The fresh storage on the next line then shows that a listing alone is enough
        // from now on.
        QTRY_COMPARE(other->names().nameOf(path), std::optional<QString>("Lost.png"));
        QCOMPARE(runTask(openStorage(user)->listFolder(media->rootPath(), photosAndVideos)).first().name(), QString("Lost.png"));
    }

    // The slashes and the line feed break the rules for names. The name is dropped as if there
    // were none, but the bytes still come back: a bad name does not make the file unreadable.
    void aNameInAnEnvelopeThatBreaksTheRulesIsNotKept()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        const QString path = runTask(media->newStoredPath(media->rootPath(), "a.jpg"));
        runTask(media->writeMedia(path, "jpeg", "../../evil\n.jpg"));
        auto other = openStorage(user);
        const PodMediaService::Media read = runTask(other->readMedia(runTask(other->listFolder(other->rootPath(), photosAndVideos)).first()));
        QVERIFY(!read.name);
        QCOMPARE(read.bytes, QByteArray("jpeg"));
    }

    // A video too large to hold many copies of goes up and comes back a piece at a time.
    void largeMediaRoundTrips()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        // Sized just past the threshold, so that the streamed path is taken, with an odd remainder
        // so that the last piece is not a full one.
        QByteArray video(int(EnvelopeStreams::streamingThreshold) + 12345, Qt::Uninitialized);
        // The shifted index makes neighbouring blocks of 512 bytes differ: byte 0 is 0 and byte
        // 512 is 1. The low byte of the index alone would repeat every 256 bytes and could hide a
        // misplaced piece.
        for (qsizetype i = 0; i < video.size(); ++i)
            video[i] = char(i ^ (i >> 9));
        const QString path = store(*media, "Long take.mp4", video);
        auto other = openStorage(user);
        const MediaItem item = runTask(other->listFolder(other->rootPath(), photosAndVideos)).first();
        QVERIFY(*item.size() > EnvelopeStreams::streamingThreshold);
        const PodMediaService::Media read = runTask(other->readMedia(item), std::chrono::seconds(60));
        QCOMPARE(read.name, std::optional<QString>("Long take.mp4"));
        QVERIFY(read.bytes == video);
        // Stored as any envelope is: the whole-file reader opens it too.
        QVERIFY(runTask(PodFiles::readPod(other->session(), path, PathType::relativeToPod), std::chrono::seconds(60)).startsWith(R"({"format":"quelvio-media")"));
    }

    // A names table that could not be read is never taken for an empty one and written back.
    void aFailedReadOfTheNamesLeavesThemAlone()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        const QString path = store(*media, "Keep.jpg", "bytes");
        // Kept exactly as it lies on the server, to be compared byte for byte after the failures.
        const QByteArray before = runTask(PodResources::getResource(user.session, user.dataUrl("names.json.enc.ttl")));

        QuelvioTest::FaultProxy proxy;
        // Only reads of this address fail. A mistaken write would still get through and show up in
        // the comparison at the end. The high count keeps the fault in place for both calls,
        // repeats included.
        proxy.addRule("GET", QUrl(user.dataUrl("names.json.enc.ttl")), Fault::respond(500).times(100));
        auto other = openStorage(user);
        QVERIFY_THROWS_EXCEPTION(QuelvioError, runTask(other->listFolder(other->rootPath())));
        // A change needs the present table first, so it fails along with the read instead of
        // starting from an empty one.
        QVERIFY_THROWS_EXCEPTION(QuelvioError, runTask(other->names().set(path + "-other", "Other.jpg")));
        proxy.clear();
        QCOMPARE(runTask(PodResources::getResource(user.session, user.dataUrl("names.json.enc.ttl"))), before);
        QCOMPARE(runTask(openStorage(user)->listFolder(media->rootPath(), photosAndVideos)).first().name(), QString("Keep.jpg"));
    }

    void aDamagedNamesTableRefusesChanges()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        // Written through the unlocked session, so the document decrypts properly and only its
        // contents are wrong. That separates damage from a missing key or a failed request.
        runTask(PodFiles::writePod(media->session(), "quelvio/data/names.json.enc.ttl", "not json at all",
                                   {.createAcl = false, .overwrite = true, .pathType = PathType::relativeToPod}));
        const QByteArray before = runTask(PodResources::getResource(user.session, user.dataUrl("names.json.enc.ttl")));
        auto other = openStorage(user);
        // Caught by hand rather than with the macro, because the message matters too: it has to
        // say that the table is damaged.
        try {
            runTask(other->listFolder(other->rootPath()));
            QFAIL("a damaged table was listed as empty");
        } catch (const PodMediaException &failure) {
            QVERIFY(failure.message().contains("damaged"));
        }
        QVERIFY_THROWS_EXCEPTION(PodMediaException, runTask(other->names().set("quelvio/data/x.jpg.enc.ttl", "X.jpg")));
        QCOMPARE(runTask(PodResources::getResource(user.session, user.dataUrl("names.json.enc.ttl"))), before);
    }

    // Two installations of one user, each with the table loaded, rename different files.
    void twoInstallationsKeepEachOthersNames()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto first = openStorage(user);
        auto second = openStorage(user);
        runTask(first->names().ensureLoaded());
        // Both tables are loaded before either changes, so from here on each installation holds a
        // copy that knows nothing of the other's names.
        runTask(second->names().ensureLoaded());
        runTask(first->names().set("quelvio/data/a.jpg.enc.ttl", "First.jpg"));
        runTask(second->names().set("quelvio/data/b.jpg.enc.ttl", "Second.jpg"));
        // The first installation has not loaded the table again since the second one wrote. Had it
        // written only what it remembers, First.jpg and Third.jpg would stay and Second.jpg would
        // be lost.
        runTask(first->names().set("quelvio/data/c.jpg.enc.ttl", "Third.jpg"));
        auto reader = openStorage(user);
        runTask(reader->names().ensureLoaded());
        QCOMPARE(reader->names().nameOf("quelvio/data/a.jpg.enc.ttl"), std::optional<QString>("First.jpg"));
        QCOMPARE(reader->names().nameOf("quelvio/data/b.jpg.enc.ttl"), std::optional<QString>("Second.jpg"));
        QCOMPARE(reader->names().nameOf("quelvio/data/c.jpg.enc.ttl"), std::optional<QString>("Third.jpg"));
    }

    // The changes of the names table as another installation reads them back.
    void namesTableChanges()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        MediaNames &names = media->names();
        const QDateTime may(QDate(2024, 5, 1), QTime(10, 0));
        // The three paths prepare the last step: a is a folder, a/b.jpg.enc.ttl lies inside it,
        // and ab merely begins with the same letters.
        runTask(names.setAll({{"quelvio/data/a", "A"}, {"quelvio/data/a/b.jpg.enc.ttl", "B.jpg"}, {"quelvio/data/ab", "AB"}}));
        runTask(names.setDates({{"quelvio/data/a/b.jpg.enc.ttl", may}}));
        // A date already there stays; a move takes the date along.
        runTask(names.setDates({{"quelvio/data/a/b.jpg.enc.ttl", may.addYears(1)}}));
        // The second map leads from old path to new. The entry under a/ disappears and
        // c.jpg.enc.ttl takes over its date, although no date is set for the new path.
        runTask(names.setAll({{"quelvio/data/c.jpg.enc.ttl", "B.jpg"}}, {{"quelvio/data/a/b.jpg.enc.ttl", "quelvio/data/c.jpg.enc.ttl"}}));
        // Setting what is stored already writes nothing.
        const QByteArray before = runTask(PodResources::getResource(user.session, user.dataUrl("names.json.enc.ttl")));
        runTask(names.set("quelvio/data/ab", "AB"));
        QCOMPARE(runTask(PodResources::getResource(user.session, user.dataUrl("names.json.enc.ttl"))), before);
        // Forgetting a folder forgets what lies inside it, not its namesakes.
        runTask(names.forget({"quelvio/data/a"}));

        auto other = openStorage(user);
        runTask(other->names().ensureLoaded());
        // What is left is ab, which is no part of folder a, and c.jpg.enc.ttl, which had moved out
        // before the folder was forgotten.
        QCOMPARE(other->names().tables().names, (QMap<QString, QString>{{"quelvio/data/ab", "AB"}, {"quelvio/data/c.jpg.enc.ttl", "B.jpg"}}));
        // The year is 2024 and not 2025: the later date was refused, and the earlier one moved
        // along.
        QCOMPARE(other->names().takenOf("quelvio/data/c.jpg.enc.ttl"), std::optional<QDateTime>(may));
        QVERIFY(!other->names().takenOf("quelvio/data/a/b.jpg.enc.ttl"));
    }

    // Loading is enough to replace the plain document: the names are read, the encrypted document
    // appears and the plain one is gone, without a name being set.
    void aLegacyDocumentIsEncryptedOnRead()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        runTask(PodResources::createResource(user.session, user.dataUrl("names.json"),
                                             R"({"version":1,"names":{"quelvio/data/old.jpg":"Old.jpg"}})", ResourceContentType::auto_));
        auto media = openStorage(user);
        runTask(media->names().ensureLoaded());
        QCOMPARE(media->names().nameOf("quelvio/data/old.jpg"), std::optional<QString>("Old.jpg"));
        QCOMPARE(runTask(PodResources::checkResourceStatus(user.session, user.dataUrl("names.json.enc.ttl"))), ResourceStatus::exist);
        QCOMPARE(runTask(PodResources::checkResourceStatus(user.session, user.dataUrl("names.json"))), ResourceStatus::notExist);
    }

    void keysLockedMeansTheKeyIsAskedFor()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        // Stored by a storage with its keys unlocked, so that the locked one below finds an
        // encrypted names table it cannot open.
        store(*openStorage(user), "a.jpg", "x");
        const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
        KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
        auto locked = PodMediaService::create(session);
        QVERIFY(runTask(locked->names().needsKey()));
        try {
            runTask(locked->names().set("quelvio/data/x", "X"));
            QFAIL("changed names without the key");
        } catch (const SecurityKeyNeeded &failure) {
            QCOMPARE(failure.message(), QString("Your security key is needed to open names.json."));
        }
        // Once the key is given, a waiter goes on.
        bool unlocked = false;
        // The references stay valid because the keys and the flag belong to this slot, which
        // outlives the task. Nothing is captured, as the coroutine may use only what is in its own
        // frame.
        auto waiting = [](PodKeys &keys, bool &done) -> QCoro::Task<> {
            co_await keys.unlocked();
            done = true;
        };
        // The task runs at once up to its first wait, so it is truly waiting before the key is
        // given.
        QCoro::Task<> wait = waiting(locked->keys(), unlocked);
        runTask(KeyManager::of(session).setSecurityKey(securityKey));
        runTask(locked->keys().prime());
        // Polled, since the waiter may go on only once the event loop has run.
        QTRY_VERIFY(unlocked);
        locked->keys().reset();
        QVERIFY(!locked->keys().isUnlocked());
    }

    // Only a definite 404 makes a folder: after a refused check the server would make a sibling.
    void aFolderIsMadeOnlyWhenDefinitelyMissing()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        const QString url = media->folderUrl(media->rootPath() + "/new");
        QuelvioTest::FaultProxy proxy;
        proxy.addRule("", QUrl(url), Fault::respond(500).times(100));
        QVERIFY_THROWS_EXCEPTION(QuelvioError, runTask(media->ensureFolder(url)));
        proxy.clear();
        // Asked without the proxy rule: the failed call has not made the folder behind the error.
        QVERIFY(!runTask(media->folderExists(url)));
        runTask(media->ensureFolder(url));
        // The second call finds the folder and leaves it alone, so ensureFolder can be repeated.
        runTask(media->ensureFolder(url));
        QVERIFY(runTask(media->folderExists(url)));
    }

    // A write the server refuses leaves no key behind for a file that does not exist.
    void aRefusedWriteLeavesNoKeyBehind()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("media", securityKey);
        auto media = openStorage(user);
        // With its endings the file name has 312 characters, which the real server refuses by
        // itself; no proxy rule is needed.
        const QString path = media->rootPath() + "/" + QString(300, 'a') + ".jpg.enc.ttl";
        QVERIFY_THROWS_EXCEPTION(QuelvioError, runTask(media->writeMedia(path, "x", "long.jpg")));
        const QString keys = runTask(PodFiles::readPod(media->session(), getIndKeyPath(), PathType::relativeToPod));
        QVERIFY2(!keys.contains(QString(300, 'a')), "an entry for the file not written is left");
        // A new session starts with no keys in memory, so its answer shows what is stored and not
        // what the failed session remembers.
        QVERIFY(!runTask(KeyManager::of(openStorage(user)->session()).getIndividualKey(user.url(path))));
    }
};

QTEST_GUILESS_MAIN(TestPodMedia)
#include "tst_podmedia.moc"
