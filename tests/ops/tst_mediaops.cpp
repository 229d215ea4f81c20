// Renaming, moving, duplicating, deleting and downloading media in the real pod server: the names,
// hearts and albums follow, faults leave one whole copy, and a quelvio-pod child killed at each
// write of a rename or a move leaves what the next start settles.
#include "FaultInjection.h"
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "albums/Albums.h"
#include "albums/Favourites.h"
#include "core/SignInState.h"
#include "ops/MoveJournal.h"
#include "ops/PodMediaOps.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"
#include "storage/StorageErrors.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace std::chrono_literals;
using QuelvioTest::Fault;
using QuelvioTest::runTask;

Q_DECLARE_METATYPE(QuelvioTest::Fault)

namespace {

const QString securityKey = "ops key";

std::shared_ptr<PodMediaService> openStorage(const GrantTestPods::User &user)
{
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    runTask(KeyManager::of(session).setSecurityKey(securityKey));
    return PodMediaService::create(session);
}

QByteArray photoBytes(const QString &name)
{
    return "not really a JPEG but bytes of " + name.toUtf8() + QByteArray(2000, 'x');
}

// Stores a file as the import does; its item as the folder lists it.
MediaItem put(const std::shared_ptr<PodMediaService> &media, const QString &folder, const QString &name)
{
    const QString path = runTask(media->newStoredPath(folder, name));
    runTask(media->names().set(path, name, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)));
    runTask(media->writeMedia(path, photoBytes(name), name));
    for (const MediaItem &item : runTask(media->listFolder(folder))) {
        if (item.path() == path)
            return item;
    }
    qFatal("the stored file is not listed");
}

MediaItem folderIn(const std::shared_ptr<PodMediaService> &media, const QString &parent, const QString &name)
{
    const QString path = parent + u'/' + RandomNames::randomKey();
    runTask(media->ensureFolder(media->folderUrl(path)));
    runTask(media->names().set(path, name));
    for (const MediaItem &item : runTask(media->listFolder(parent))) {
        if (item.path() == path)
            return item;
    }
    qFatal("the folder is not listed");
}

// What a fresh start lists in the folder, by display name.
QMap<QString, MediaItem> listed(const GrantTestPods::User &user, const QString &folder)
{
    auto media = openStorage(user);
    QMap<QString, MediaItem> byName;
    for (const MediaItem &item : runTask(media->listFolder(folder)))
        byName.insert(media->names().nameOf(item.path()) ? item.name() : "unnamed " + item.storedName(), item);
    return byName;
}

QString escaped(const QString &text)
{
    return QRegularExpression::escape(text);
}

} // namespace

class TestMediaOps : public QObject {
    Q_OBJECT
    QTemporaryDir m_profiles;
    // One account for the rows that are independent of each other.
    GrantTestPods::User m_user;
    std::shared_ptr<PodMediaService> m_media;

    QString root() const { return m_media->rootPath(); }

    // quelvio-pod with the arguments, killed once the rule has caught a request; false when it
    // caught none or the tool did not end.
    bool killToolAtHit(const QStringList &arguments, QuelvioTest::FaultProxy &proxy, int rule)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUELVIO_SECURITY_KEY", securityKey);
        tool.setProcessEnvironment(environment);
        tool.start(QUELVIO_POD_TOOL, QStringList{"--profile", QuelvioTest::writeToolProfile(m_user.account, m_profiles.path())} + arguments);
        const bool caught = proxy.waitForHit(rule, 1, 60s);
        tool.kill();
        return tool.waitForFinished(10'000) && caught;
    }

private slots:
    void initTestCase()
    {
        setAppDirName("quelvio");
        SignInState::instance().setSignedIn(true);
        m_user = GrantTestPods::createUser("ops", securityKey);
        m_media = openStorage(m_user);
    }

    // Renaming keeps the bytes, the capture date, the heart and the album; the former stored
    // file is gone and nothing is left pending. A name taken in the folder is refused.
    void renameCarriesHeartsAlbumsAndDates()
    {
        auto media = openStorage(m_user);
        const MediaItem folder = folderIn(media, root(), "rename");
        const MediaItem photo = put(media, folder.path(), "Beach.jpg");
        put(media, folder.path(), "Taken.jpg");
        Favourites favourites;
        Albums albums;
        favourites.setStorage(media);
        albums.setStorage(media);
        runTask(albums.load());
        QVERIFY(runTask(albums.create("Summer")));
        QVERIFY(runTask(albums.add("Summer", {photo})));
        QVERIFY(runTask(favourites.toggleAll({photo})));
        PodMediaOps ops(media, MediaFollowers::of(&favourites, &albums));

        try {
            runTask(ops.rename(photo, "Taken.jpg"));
            QFAIL("a taken name was accepted");
        } catch (const PodMediaException &refused) {
            QCOMPARE(refused.message(), "Something called \"Taken.jpg\" already exists in this folder.");
        }
        const QMap<QString, QString> moves = runTask(ops.rename(photo, "Sunset.jpg"));
        QCOMPARE(moves.keys(), QStringList{photo.path()});
        const QString moved = moves.value(photo.path());
        QVERIFY(moved != photo.path());
        QVERIFY(RandomNames::isRandomStoredName(moved.section(u'/', -1)));

        const QMap<QString, MediaItem> after = listed(m_user, folder.path());
        QCOMPARE(after.keys(), (QStringList{"Sunset.jpg", "Taken.jpg"}));
        QCOMPARE(after["Sunset.jpg"].path(), moved);
        QCOMPARE(after["Sunset.jpg"].taken(), photo.taken());
        auto fresh = openStorage(m_user);
        const PodMediaService::Media read = runTask(fresh->readMedia(after["Sunset.jpg"]));
        QCOMPARE(read.bytes, photoBytes("Beach.jpg"));
        QCOMPARE(read.name, std::optional<QString>("Sunset.jpg"));
        Favourites heartsRead;
        Albums albumsRead;
        heartsRead.setStorage(fresh);
        albumsRead.setStorage(fresh);
        runTask(heartsRead.load());
        runTask(albumsRead.load());
        QVERIFY(heartsRead.containsPath(moved));
        QVERIFY(!heartsRead.containsPath(photo.path()));
        QCOMPARE(albumsRead.members("Summer"), QSet<QString>{moved});
        runTask(fresh->names().ensureLoaded());
        QCOMPARE(fresh->names().nameOf(photo.path()), std::nullopt);
        QCOMPARE(runTask(MoveJournal(fresh->session(), fresh->keys()).pending()), QList<PendingMove>());

        // A folder under a random name keeps its path.
        QCOMPARE(runTask(ops.rename(folder, "renamed")), (QMap<QString, QString>()));
        QCOMPARE(listed(m_user, root()).value("renamed").path(), folder.path());
    }

    // A folder moves with what is in it, below folders too; hearts and albums follow. What the
    // listing holds that is no media stays in the former folder, which then is not deleted whole.
    void moveFolderKeepsWhatItCannotCopy()
    {
        auto media = openStorage(m_user);
        const MediaItem target = folderIn(media, root(), "target");
        const MediaItem folder = folderIn(media, root(), "trip");
        const MediaItem inner = folderIn(media, folder.path(), "day one");
        const MediaItem photo = put(media, folder.path(), "a.jpg");
        const MediaItem deeper = put(media, inner.path(), "b.jpg");
        // Something of no known kind: listed by the server, never a library item.
        runTask(PodResources::createResource(m_user.session, m_user.url(folder.path() + "/notes.txt"), "keep me",
                                             ResourceContentType::binary));
        Favourites favourites;
        favourites.setStorage(media);
        QVERIFY(runTask(favourites.toggleAll({deeper})));
        PodMediaOps ops(media, MediaFollowers::of(&favourites, nullptr));

        const QMap<QString, QString> moves = runTask(ops.moves().moveFolder(folder, target.path(), folder.name()));
        const QString movedFolder = moves.value(folder.path());
        QVERIFY(movedFolder.startsWith(target.path() + u'/'));
        QCOMPARE(listed(m_user, movedFolder).keys(), (QStringList{"a.jpg", "day one"}));
        const QString movedDeeper = moves.value(deeper.path());
        auto fresh = openStorage(m_user);
        QCOMPARE(runTask(fresh->readBytes(listed(m_user, movedFolder + "/" + inner.storedName()).value("b.jpg"))), photoBytes("b.jpg"));
        QCOMPARE(runTask(fresh->readBytes(listed(m_user, movedFolder).value("a.jpg"))), photoBytes("a.jpg"));
        Favourites heartsRead;
        heartsRead.setStorage(fresh);
        runTask(heartsRead.load());
        QVERIFY(heartsRead.containsPath(movedDeeper));
        // The former folder stays with only what was not copied.
        QCOMPARE(runTask(PodResources::getResourcesInContainer(m_user.session, m_user.url(folder.path() + "/"))).fileNames(),
                 QStringList{"notes.txt"});
        QVERIFY(!listed(m_user, folder.path()).contains("a.jpg"));
        Q_UNUSED(photo);
    }

    // A child that cannot be read fails the move: the original folder is whole, no copy is left
    // beside it, and nothing stays pending.
    void aFailedFolderMoveLeavesTheOriginal()
    {
        auto media = openStorage(m_user);
        const MediaItem target = folderIn(media, root(), "failed target");
        const MediaItem folder = folderIn(media, root(), "unreadable");
        const MediaItem good = put(media, folder.path(), "good.jpg");
        const MediaItem bad = put(media, folder.path(), "bad.jpg");
        QuelvioTest::FaultProxy proxy;
        proxy.addRule("GET", QUrl(bad.url()), Fault::respond(500));
        PodMediaOps ops(media);
        QVERIFY_THROWS_EXCEPTION(QuelvioError, runTask(ops.moves().moveFolder(folder, target.path(), folder.name())));
        proxy.clear();
        QVERIFY(listed(m_user, target.path()).isEmpty());
        const QMap<QString, MediaItem> kept = listed(m_user, folder.path());
        QCOMPARE(kept.keys(), (QStringList{"bad.jpg", "good.jpg"}));
        auto fresh = openStorage(m_user);
        QCOMPARE(runTask(fresh->readBytes(kept["good.jpg"])), photoBytes("good.jpg"));
        QCOMPARE(runTask(fresh->readBytes(kept["bad.jpg"])), photoBytes("bad.jpg"));
        QCOMPARE(runTask(MoveJournal(fresh->session(), fresh->keys()).pending()), QList<PendingMove>());
        Q_UNUSED(good);
    }

    // Moving into a folder gives a name free there; the folder the item is in, a folder's own
    // insides and a folder Quelvio keeps for itself are refused, and the item stays where it was.
    void moveIntoTakesAFreeNameAndRefusesItsOwnPlaces()
    {
        auto media = openStorage(m_user);
        const MediaItem from = folderIn(media, root(), "move from");
        const MediaItem to = folderIn(media, root(), "move to");
        const MediaItem photo = put(media, from.path(), "same.jpg");
        put(media, to.path(), "same.jpg");
        const MediaItem inner = folderIn(media, from.path(), "inner");
        PodMediaOps ops(media);

        const struct {
            MediaItem item;
            QString folder;
            QString refusal;
        } refused[] = {
            {photo, from.path(), "\"same.jpg\" is already in that folder."},
            {from, from.path(), "\"move from\" cannot be moved into itself."},
            {from, inner.path(), "\"move from\" cannot be moved into itself."},
            {photo, root() + "/albums", "is a folder Quelvio keeps for itself"},
            {photo, root() + "/.renditions", "is a folder Quelvio keeps for itself"},
        };
        for (const auto &row : refused) {
            try {
                runTask(ops.moveInto(row.item, row.folder));
                QFAIL(qPrintable("moved into " + row.folder));
            } catch (const QuelvioError &error) {
                QVERIFY2(error.message().contains(row.refusal), qPrintable(error.message()));
            }
        }
        QCOMPARE(listed(m_user, from.path()).keys(), (QStringList{"inner", "same.jpg"}));

        const QMap<QString, QString> moves = runTask(ops.moveInto(photo, to.path() + "/"));
        const QMap<QString, MediaItem> there = listed(m_user, to.path());
        QCOMPARE(there.keys(), (QStringList{"same (2).jpg", "same.jpg"}));
        QCOMPARE(moves.value(photo.path()), there.value("same (2).jpg").path());
        QCOMPARE(runTask(openStorage(m_user)->readBytes(there.value("same (2).jpg"))), photoBytes("same.jpg"));
        QCOMPARE(listed(m_user, from.path()).keys(), QStringList{"inner"});
    }

    void duplicatesAreNamedAfterTheOriginal()
    {
        auto media = openStorage(m_user);
        const MediaItem folder = folderIn(media, root(), "copies");
        const MediaItem beach = put(media, folder.path(), "Beach.jpg");
        PodMediaOps ops(media);
        runTask(ops.duplicateAll({beach}));
        runTask(ops.duplicateAll({beach}));
        const QMap<QString, MediaItem> after = listed(m_user, folder.path());
        QCOMPARE(after.keys(), (QStringList{"Beach.jpg", "Beach_copy.jpg", "Beach_copy_1.jpg"}));
        auto fresh = openStorage(m_user);
        for (const MediaItem &item : after)
            QCOMPARE(runTask(fresh->readBytes(item)), photoBytes("Beach.jpg"));
        QCOMPARE(after["Beach_copy.jpg"].taken(), beach.taken());
    }

    // A server failure whose text says "404" is a failure; a file already gone counts as deleted.
    // What was deleted loses its name, its heart and its key in one write each.
    void deleteReportsFailuresByTheirStatus()
    {
        auto media = openStorage(m_user);
        const MediaItem folder = folderIn(media, root(), "deleting");
        const MediaItem kept = put(media, folder.path(), "kept 404.jpg");
        const MediaItem gone = put(media, folder.path(), "gone.jpg");
        const MediaItem missing = put(media, folder.path(), "missing.jpg");
        const MediaItem inside = folderIn(media, folder.path(), "inside");
        const MediaItem insidePhoto = put(media, inside.path(), "deep.jpg");
        runTask(PodResources::deleteResource(m_user.session, missing.url(), ResourceContentType::any));
        Favourites favourites;
        favourites.setStorage(media);
        QVERIFY(runTask(favourites.toggleAll({gone, kept})));
        QuelvioTest::FaultProxy proxy;
        proxy.addRule("DELETE", QUrl(kept.url()), Fault::respond(500, {}, "Error 404: not found"));
        const int keyWrites = proxy.addPatternRule("PUT", '^' + escaped(QUrl(m_user.url(getIndKeyPath())).path()) + '$', Fault());
        // Other tests write their own names tables at the same time: only this pod's count.
        const int nameWrites = proxy.addPatternRule("PUT", '^' + escaped(QUrl(m_user.account.podRoot).path()) + ".*/names\\.json\\.enc\\.ttl$", Fault());
        PodMediaOps ops(media, MediaFollowers::of(&favourites, nullptr));
        const BatchDeleteResult result = runTask(ops.deleteAll(folder.path(), {kept, gone, missing, inside}));
        QCOMPARE(result.failures().size(), 1);
        QCOMPARE(result.failures().first().first, kept.storedName());
        QCOMPARE(proxy.seen(keyWrites).size(), 1);
        QCOMPARE(proxy.seen(nameWrites).size(), 1);
        proxy.clear();

        const QMap<QString, MediaItem> after = listed(m_user, folder.path());
        QCOMPARE(after.keys(), QStringList{"kept 404.jpg"});
        auto fresh = openStorage(m_user);
        QCOMPARE(runTask(fresh->readBytes(after.first())), photoBytes("kept 404.jpg"));
        runTask(fresh->names().ensureLoaded());
        QCOMPARE(fresh->names().nameOf(gone.path()), std::nullopt);
        QCOMPARE(fresh->names().nameOf(insidePhoto.path()), std::nullopt);
        QVERIFY(!runTask(KeyManager::of(fresh->session()).getIndividualKey(insidePhoto.url())));
        QVERIFY(!runTask(KeyManager::of(fresh->session()).getIndividualKey(gone.url())));
        Favourites heartsRead;
        heartsRead.setStorage(fresh);
        runTask(heartsRead.load());
        QVERIFY(!heartsRead.containsPath(gone.path()));
        QVERIFY(heartsRead.containsPath(kept.path()));
    }

    // A name anyone could have written lands as a safe file inside the chosen folder, and a file
    // the user already has is never replaced.
    void downloadsKeepToTheChosenFolder()
    {
        auto media = openStorage(m_user);
        const MediaItem folder = folderIn(media, root(), "download");
        const MediaItem photo = put(media, folder.path(), "safe.jpg");
        runTask(media->names().set(photo.path(), QString::fromUtf16(u"../../evil\u202Egpj.exe")));
        PodMediaOps ops(media);
        QTemporaryDir local;
        const QString into = local.filePath("into");
        const QStringList written = runTask(ops.downloadFolder(folder, into));
        QCOMPARE(written, QStringList{into + "/file.._.._evilgpj.exe.jpg"});
        QFile saved(written.first());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), photoBytes("safe.jpg"));
        saved.close();

        QFile existing(local.filePath("mine.jpg"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the user's own");
        existing.close();
        const MediaItem again = listed(m_user, folder.path()).first();
        QVERIFY_THROWS_EXCEPTION(PodMediaException, runTask(ops.download(again, existing.fileName())));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), "the user's own");
        QCOMPARE(runTask(ops.downloadFolder(folder, into)), QStringList{into + "/file.._.._evilgpj.exe (2).jpg"});
    }

    // quelvio-pod is killed while one write of a rename or a move hangs, before or after the
    // server took it in. The next start settles the move either way: the photo is listed once,
    // named, with its bytes, and nothing is left pending or orphaned.
    void theProcessDiesAtEachWrite_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("nth");
        struct Step {
            const char *name;
            QByteArray method;
            QString pattern; // "former", "new" or a pattern below the data folder
            int nth;
        };
        const QList<Step> steps{
            {"recording the move", "PUT", "/moves\\.json\\.enc\\.ttl$", 1},
            {"the names", "PUT", "/names\\.json\\.enc\\.ttl$", 1},
            {"the new envelope", "PUT", "new", 1},
            {"deleting the former", "DELETE", "former", 1},
            {"dropping the record", "PUT", "/moves\\.json\\.enc\\.ttl$", 2},
        };
        for (const char *command : {"rename", "mv"}) {
            for (const Step &step : steps) {
                QTest::addRow("%s, %s, before it is stored", command, step.name) << command << step.method << step.pattern << -step.nth;
                QTest::addRow("%s, %s, after it is stored", command, step.name) << command << step.method << step.pattern << step.nth;
            }
        }
    }

    void theProcessDiesAtEachWrite()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, method);
        QFETCH(QString, step);
        QFETCH(int, nth);
        auto media = openStorage(m_user);
        const MediaItem folder = folderIn(media, root(), "killed");
        const MediaItem target = folderIn(media, root(), "killed target");
        const MediaItem photo = put(media, folder.path(), "one.jpg");
        const bool applied = nth > 0;
        const Fault fault = (applied ? Fault::applyThenHang() : Fault::hang()).nth(qAbs(nth));
        const QString podPath = QUrl(m_user.account.podRoot).path();
        QString pattern;
        if (step == "former")
            pattern = '^' + escaped(QUrl(photo.url()).path()) + '$';
        else if (step == "new")
            pattern = '^' + escaped(podPath) + "quelvio/data/.*[0-9a-f]{32}\\.jpg\\.enc\\.ttl$";
        else
            pattern = '^' + escaped(podPath) + "quelvio/data" + step;
        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addPatternRule(method, pattern, fault);
        const QStringList arguments = command == "rename" ? QStringList{"rename", photo.path(), "two.jpg"}
                                                          : QStringList{"mv", photo.path(), target.path()};
        QVERIFY(killToolAtHit(arguments, proxy, rule));
        proxy.clear();

        auto fresh = openStorage(m_user);
        PodMediaOps next(fresh);
        QCOMPARE(runTask(next.moves().settle()), 0);
        QCOMPARE(runTask(MoveJournal(fresh->session(), fresh->keys()).pending()), QList<PendingMove>());
        QMap<QString, MediaItem> everywhere = listed(m_user, folder.path());
        for (const auto &[name, item] : listed(m_user, target.path()).asKeyValueRange())
            everywhere.insert("moved " + name, item);
        QCOMPARE(everywhere.size(), 1);
        const QString shown = everywhere.firstKey();
        QVERIFY2(QStringList({"one.jpg", "two.jpg", "moved one.jpg"}).contains(shown), qPrintable(shown));
        QCOMPARE(runTask(fresh->readBytes(everywhere.first())), photoBytes("one.jpg"));
        // No name is left for a path that holds no file.
        runTask(fresh->names().ensureLoaded());
        for (const QString &path : fresh->names().tables().names.keys()) {
            if (path.startsWith(folder.path() + '/') || path.startsWith(target.path() + '/'))
                QCOMPARE(path, everywhere.first().path());
        }
        if (everywhere.first().path() != photo.path())
            QVERIFY(!runTask(KeyManager::of(fresh->session()).getIndividualKey(photo.url())));
    }
};

QTEST_GUILESS_MAIN(TestMediaOps)
#include "tst_mediaops.moc"
