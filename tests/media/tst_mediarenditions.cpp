// Renditions in the real pod, behind the fault proxy: where they land, how they are read back,
// and how they follow their items through copies, deletions and the move to random names.
#include "FaultInjection.h"
#include "MediaTestLibrary.h"
#include "library/DemoLibrary.h"
#include "media/MediaRenditions.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodResources.h"
#include "storage/PodMediaService.h"
#include "core/QuelvioError.h"

#include <QtTest/QtTest>

using QuelvioTest::Fault;
// QFETCH and addColumn carry their values in a QVariant, which needs the type declared to Qt.
Q_DECLARE_METATYPE(QuelvioTest::Fault)
using QuelvioTest::runTask;

namespace {

const QString securityKey = "rendition key";
// The 32 hex digits that serve as a random stored name in these tests. It names files and encrypts
// nothing; the security key above is what unlocks the pod.
const QString key = "00112233445566778899aabbccddeeff";

using MediaTestLibrary::openStorage;

// Builds an item from its path alone, without asking the pod, so a test can also describe an item
// that was never stored. Whether it counts as encrypted follows from the stored name: "beach.jpg"
// does not, a name ending in ".enc.ttl" does.
MediaItem itemAt(const PodMediaService &storage, const QString &path, const QString &name = "photo.jpg")
{
    MediaItem::Fields fields;
    fields.name = name;
    fields.path = path;
    fields.storedName = path.mid(path.lastIndexOf('/') + 1);
    fields.url = storage.folderUrl(path.left(path.lastIndexOf('/'))) + fields.storedName;
    fields.encrypted = MediaItem::isEncryptedStoredName(fields.storedName);
    return MediaItem(std::move(fields));
}

// The tag goes into both pictures and into the camera make, so a test can tell which save a
// rendition came from. Without a large picture the result is like that of a GIF.
PhotoRenditions renditions(const QByteArray &tag, bool withLarge = true)
{
    PhotoMetadata metadata;
    metadata.width = 4032;
    metadata.height = 3024;
    metadata.cameraMake = QString::fromUtf8(tag);
    return {"small " + tag, withLarge ? std::optional<QByteArray>("large " + tag) : std::nullopt, metadata};
}

QStringList renditionFiles(PodMediaService &storage)
{
    const QString url = storage.folderUrl(storage.rootPath() + "/.thumbnails");
    // The folder does not exist until something is written to it; an empty list lets tests compare
    // without treating that as a special case.
    if (!runTask(storage.folderExists(url)))
        return {};
    QStringList names = runTask(PodResources::getResourcesInContainer(storage.session(), url)).fileNames();
    // Sorted so that the exact comparisons below do not depend on the order in which the server
    // lists files.
    names.sort();
    return names;
}

// Writes a rendition file as earlier versions did: plain base64 text, encrypted with the folder's key.
void writeRaw(PodMediaService &storage, const QString &fileName, const QString &text)
{
    PodFiles::WriteOptions options;
    options.createAcl = false;
    options.overwrite = true;
    options.pathType = PathType::relativeToPod;
    options.inheritKeyFrom = storage.rootPath() + "/.thumbnails";
    runTask(PodFiles::writePod(storage.session(), storage.rootPath() + "/.thumbnails/" + fileName, text, options));
}

// Gives the file name stem of a path-named rendition: the item's path below the library root in
// URL-safe base64 without padding, since a slash cannot stand in a file name. For example
// "trip/beach.jpg" becomes "dHJpcC9iZWFjaC5qcGc".
QString stemOf(const QString &relative)
{
    return QString::fromLatin1(relative.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// Renditions are kept in one flat folder, .thumbnails, under one of two names. An item whose
// stored name is a random key gives its renditions that key, wherever the item lies; any other
// item gives them its encoded path. Reading falls back from the first form to the second until
// retirePathNamed() ends that. The tests save through one storage and often read through another
// with a session of its own, so that what is checked comes from the pod.
class TestMediaRenditions : public QObject {
    Q_OBJECT
private slots:
    // The folder name is set once before any test, as the library's paths depend on it.
    void initTestCase() { setAppDirName("quelvio"); }
    // The switch holds for the whole process. Two tests turn it on, and without this reset the
    // tests after them would no longer find path-named renditions.
    void cleanup() { MediaRenditions::retirePathNamed(false); }

    void keyNamedRenditionsRoundTrip()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("renditions", securityKey);
        auto storage = openStorage(user);
        // The item lies two folders deep, yet the listing below shows names made of the key alone:
        // its folder leaves no trace in them.
        const QString path = storage->rootPath() + "/2024/may/" + key + ".jpg.enc.ttl";
        runTask(MediaRenditions::savePhoto(storage, path, renditions("A")));
        QCOMPARE(renditionFiles(*storage), QStringList({key + ".large.enc.ttl", key + ".small.enc.ttl"}));

        // Stored encrypted: the server never sees the picture or the metadata.
        const QByteArray stored = runTask(PodResources::getResource(storage->session(), user.dataUrl(".thumbnails/" + key + ".small.enc.ttl")));
        QVERIFY(!stored.contains("\"width\":4032"));
        QVERIFY(!stored.contains("cameraMake"));
        // The file holds the picture as base64, so searching for the raw bytes alone would prove
        // nothing.
        QVERIFY(!stored.contains(QByteArray("small A").toBase64()));
        // Decrypted, the files hold exactly the stored formats.
        QCOMPARE(runTask(PodFiles::readPod(storage->session(), storage->rootPath() + "/.thumbnails/" + key + ".small.enc.ttl", PathType::relativeToPod)),
                 QString("{\"version\":1,\"image\":\"c21hbGwgQQ==\",\"metadata\":{\"width\":4032,\"height\":3024,\"cameraMake\":\"A\"}}"));
        // The large file is the bare base64 of the picture; unlike the small one it has no JSON
        // around it, no version and no metadata.
        QCOMPARE(runTask(PodFiles::readPod(storage->session(), storage->rootPath() + "/.thumbnails/" + key + ".large.enc.ttl", PathType::relativeToPod)),
                 QString("bGFyZ2UgQQ=="));

        // Another run of the application reads them with the folder's key.
        auto other = openStorage(user);
        const std::optional<SmallRendition> small = runTask(MediaRenditions::readSmall(other, itemAt(*other, path)));
        QVERIFY(small);
        QCOMPARE(small->picture, QByteArray("small A"));
        // The metadata must survive the way through JSON unchanged, including the fields that were
        // left unset.
        QCOMPARE(small->metadata, std::optional<PhotoMetadata>(renditions("A").metadata));
        QCOMPARE(runTask(MediaRenditions::readLarge(other, itemAt(*other, path))), std::optional<QByteArray>("large A"));

        // A video's small rendition holds no metadata; a GIF gets no large rendition.
        const QString video = storage->rootPath() + "/ffeeddccbbaa99887766554433221100.mp4.enc.ttl";
        runTask(MediaRenditions::saveVideo(storage, video, "frame"));
        const std::optional<SmallRendition> frame = runTask(MediaRenditions::readSmall(other, itemAt(*other, video, "clip.mp4")));
        QCOMPARE(frame->picture, QByteArray("frame"));
        QVERIFY(!frame->metadata);
        const QString gif = storage->rootPath() + "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.gif.enc.ttl";
        runTask(MediaRenditions::savePhoto(storage, gif, renditions("G", false)));
        QVERIFY(!renditionFiles(*storage).contains("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.large.enc.ttl"));
        // With no large rendition the answer is empty; the small one is not handed out in its
        // place.
        QVERIFY(!runTask(MediaRenditions::readLarge(other, itemAt(*other, gif, "a.gif"))));
    }

    void readFallbacks()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("renditions", securityKey);
        auto storage = openStorage(user);
        const QString root = storage->rootPath();
        // A path-named item of the earlier scheme in a subfolder.
        const QString plain = root + "/trip/beach.jpg";
        runTask(MediaRenditions::savePhoto(storage, plain, renditions("P")));
        // The stem encodes the path relative to the library root, so the folder "trip" is part of
        // it and the root is not.
        QVERIFY(renditionFiles(*storage).contains(stemOf("trip/beach.jpg") + ".small.enc.ttl"));
        QCOMPARE(runTask(MediaRenditions::readSmall(storage, itemAt(*storage, plain)))->picture, QByteArray("small P"));

        // A video with only an earlier ".jpg.enc.ttl" thumbnail in plain base64.
        const QString video = root + "/clip.mp4";
        // This form ends in ".jpg.enc.ttl" instead of ".small.enc.ttl" and holds a bare picture,
        // which is why no metadata can come back below.
        writeRaw(*storage, stemOf("clip.mp4") + ".jpg.enc.ttl", QString::fromLatin1(QByteArray("old frame").toBase64()));
        const std::optional<SmallRendition> legacy = runTask(MediaRenditions::readSmall(storage, itemAt(*storage, video, "clip.mp4")));
        QCOMPARE(legacy->picture, QByteArray("old frame"));
        QVERIFY(!legacy->metadata);
        // A photo never looks for video thumbnails.
        QVERIFY(!runTask(MediaRenditions::readSmall(storage, itemAt(*storage, root + "/clip.jpg"))));

        // A key-named item that still has a path-named rendition from before the upgrade.
        const QString renamed = root + "/" + key + ".jpg.enc.ttl";
        // The stem encodes the whole stored name, ".jpg.enc.ttl" included, and the file adds its
        // own ending after it. No key-named file exists here, so the read can succeed through the
        // fallback alone.
        writeRaw(*storage, stemOf(key + ".jpg.enc.ttl") + ".large.enc.ttl", QString::fromLatin1(QByteArray("old large").toBase64()));
        QCOMPARE(runTask(MediaRenditions::readLarge(storage, itemAt(*storage, renamed))), std::optional<QByteArray>("old large"));
        MediaRenditions::retirePathNamed();
        // The file is still in the pod; it is the lookup under the path name that has stopped.
        QVERIFY(!runTask(MediaRenditions::readLarge(storage, itemAt(*storage, renamed))));

        // Other people's items and the demonstration library have none, and nothing is asked.
        MediaItem::Fields shared;
        shared.name = "theirs.jpg";
        // This path has a small rendition, saved at the start of this test, so the empty answer
        // can come from nothing but sharedBy.
        shared.path = plain;
        shared.url = itemAt(*storage, plain).url();
        shared.sharedBy = "https://example.org/profile/card#me";
        QVERIFY(!runTask(MediaRenditions::readSmall(storage, MediaItem(shared))));
        QVERIFY(!runTask(MediaRenditions::readSmall(storage, DemoLibrary::items().first())));
    }

    void copyAndForget()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("renditions", securityKey);
        auto storage = openStorage(user);
        const QString root = storage->rootPath();
        const QString keyed = root + "/" + key + ".jpg.enc.ttl";
        runTask(MediaRenditions::savePhoto(storage, keyed, renditions("K")));
        const QStringList before = renditionFiles(*storage);

        // The same key in another folder: the renditions are already the right ones.
        runTask(MediaRenditions::copy(storage, keyed, root + "/moved/" + key + ".jpg.enc.ttl"));
        QCOMPARE(renditionFiles(*storage), before);

        // A legacy-only video copies its thumbnail into the target's small rendition.
        writeRaw(*storage, stemOf("old.mp4") + ".jpg.enc.ttl", QString::fromLatin1(QByteArray("frame").toBase64()));
        // The target is key-named while its source is path-named, so the copy has to change the
        // name as well as the format.
        const QString copiedVideo = root + "/11111111111111111111111111111111.mp4.enc.ttl";
        runTask(MediaRenditions::copy(storage, root + "/old.mp4", copiedVideo));
        QCOMPARE(runTask(MediaRenditions::readSmall(storage, itemAt(*storage, copiedVideo, "old.mp4")))->picture, QByteArray("frame"));
        QVERIFY(!renditionFiles(*storage).contains("11111111111111111111111111111111.large.enc.ttl"));

        // Deleting a folder: path-named renditions below it and key-named ones of the listed files go.
        runTask(MediaRenditions::savePhoto(storage, root + "/trip/a.jpg", renditions("A")));
        runTask(MediaRenditions::savePhoto(storage, root + "/trip/deeper/b.jpg", renditions("B", false)));
        // "tripod.jpg" begins with the same letters as the folder "trip" but lies beside it; its
        // rendition must survive the deletion.
        runTask(MediaRenditions::savePhoto(storage, root + "/tripod.jpg", renditions("T", false)));
        MediaItem::Fields folder;
        folder.name = "trip";
        folder.path = root + "/trip";
        folder.isFolder = true;
        // A key-named rendition does not tell which folder its item was in, so the caller has to
        // list the stored files below the deleted folder. Path-named ones are found from the
        // folder's path, at any depth. Here that removes both files of the key, both of a.jpg and
        // the one of deeper/b.jpg.
        runTask(MediaRenditions::forget(storage, {MediaItem(folder)}, {root + "/trip/" + key + ".jpg.enc.ttl"}));
        QCOMPARE(renditionFiles(*storage), QStringList({"11111111111111111111111111111111.small.enc.ttl",
                                                        stemOf("old.mp4") + ".jpg.enc.ttl", stemOf("tripod.jpg") + ".small.enc.ttl"}));
    }

    void refilingByPath()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("renditions", securityKey);
        auto storage = openStorage(user);
        const QString root = storage->rootPath();
        const QString random = root + "/sub/" + key + ".png.enc.ttl";
        // Four path-named files are set up: a small and a large one for a random name, an old
        // video thumbnail for another random name, and one for "plain.jpg", which has no key to be
        // refiled under.
        writeRaw(*storage, stemOf("sub/" + key + ".png.enc.ttl") + ".small.enc.ttl", MediaRenditions::encodeSmall("s", std::nullopt));
        writeRaw(*storage, stemOf("sub/" + key + ".png.enc.ttl") + ".large.enc.ttl", QString::fromLatin1(QByteArray("l").toBase64()));
        writeRaw(*storage, stemOf("v/" + key.left(31) + "9.mp4.enc.ttl") + ".jpg.enc.ttl", QString::fromLatin1(QByteArray("v").toBase64()));
        writeRaw(*storage, stemOf("plain.jpg") + ".small.enc.ttl", MediaRenditions::encodeSmall("p", std::nullopt));

        // Three files move to key names here and the result is still 0, so it does not count the
        // files refiled. With false as the second argument the rendition of "plain.jpg" stays
        // where it is.
        QCOMPARE(runTask(MediaRenditions::refileByPath(storage, false)), 0);
        QCOMPARE(renditionFiles(*storage), QStringList({key.left(31) + "9.small.enc.ttl", key + ".large.enc.ttl", key + ".small.enc.ttl",
                                                        stemOf("plain.jpg") + ".small.enc.ttl"}));
        // Turns the fallback off first, so that the two reads below can succeed only through the
        // new key names.
        MediaRenditions::retirePathNamed();
        QCOMPARE(runTask(MediaRenditions::readSmall(storage, itemAt(*storage, random)))->picture, QByteArray("s"));
        QCOMPARE(runTask(MediaRenditions::readLarge(storage, itemAt(*storage, random))), std::optional<QByteArray>("l"));

        // Without the false argument the same call also removes what could not be refiled, here
        // the rendition of "plain.jpg".
        QCOMPARE(runTask(MediaRenditions::refileByPath(storage)), 0);
        QVERIFY(!renditionFiles(*storage).contains(stemOf("plain.jpg") + ".small.enc.ttl"));
    }

    void backfillNeedsTheSecurityKey()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("renditions", securityKey);
        // Opened without the security key, so this session cannot encrypt what it would write.
        auto locked = openStorage(user, false);
        const QString path = locked->rootPath() + "/" + key + ".jpg.enc.ttl";
        MediaRenditions::backfill(locked, itemAt(*locked, path), renditions("L"));
        // backfill() returns nothing to wait for; its work runs in a queue, and a check made
        // before the queue has settled would pass too early.
        runTask(MediaRenditions::backfillsSettled());
        // Listed through an unlocked storage, so the empty result speaks for the pod and not for
        // the locked session.
        QVERIFY(renditionFiles(*openStorage(user)).isEmpty());

        auto storage = openStorage(user);
        MediaRenditions::backfill(storage, itemAt(*storage, path), renditions("U"));
        runTask(MediaRenditions::backfillsSettled());
        QCOMPARE(runTask(MediaRenditions::readSmall(storage, itemAt(*storage, path)))->picture, QByteArray("small U"));
    }

    // Every write of a rendition under faults: a failure reaches the caller (or the log, for
    // backfills), the queue goes on, and whatever the pod holds afterwards still opens.
    void writesUnderFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("refused") << Fault::respond(500).times(10);
        // The server carries out the write but the caller sees a failure, so the pod may hold the
        // new picture even though savePhoto() threw.
        QTest::newRow("applied, answer lost") << Fault::applyThenDrop();
        QTest::newRow("hangs past its time-out") << Fault::hang();
    }

    void writesUnderFaults()
    {
        QFETCH(Fault, fault);
        // The rows share one account: each starts by writing both renditions anew.
        if (!m_faultsUser)
            m_faultsUser = GrantTestPods::createUser("renditions", securityKey);
        const GrantTestPods::User &user = *m_faultsUser;
        auto storage = openStorage(user);
        const QString path = storage->rootPath() + "/" + key + ".jpg.enc.ttl";
        runTask(MediaRenditions::savePhoto(storage, path, renditions("Before")));
        // Shortens the time-outs so that the hanging row ends within the 90 seconds allowed below.
        // The cap is lifted again before the checks.
        storage->session()->http().setTimeoutCap(1500);
        {
            // The proxy lives in a block of its own: the faults end with it, and the checks
            // afterwards reach the server undisturbed.
            QuelvioTest::FaultProxy proxy;
            // Just the write of the large file is hit; the small one goes through, so a save can
            // end with the two files from different rounds.
            proxy.addRule("PUT", QUrl(user.dataUrl(".thumbnails/" + key + ".large.enc.ttl")), fault);
            try {
                runTask(MediaRenditions::savePhoto(storage, path, renditions("After")), std::chrono::seconds(90));
            } catch (const std::exception &) {
                // A refused or lost answer fails the write; the pod is checked below.
            }
            // Queued right after a write that may have failed. If that failure blocked the queue,
            // waiting for it to settle would run into the time limit.
            MediaRenditions::backfill(storage, itemAt(*storage, path), renditions("Queued"));
            runTask(MediaRenditions::backfillsSettled(), std::chrono::seconds(90));
        }
        storage->session()->http().setTimeoutCap(0);
        auto other = openStorage(user);
        const std::optional<SmallRendition> small = runTask(MediaRenditions::readSmall(other, itemAt(*other, path)));
        QVERIFY(small);
        // Which round won depends on the fault, so "Before", "After" and "Queued" are all
        // accepted. What matters is that the file decrypts and decodes to a complete beginning.
        QVERIFY(small->picture.startsWith("small "));
        const std::optional<QByteArray> large = runTask(MediaRenditions::readLarge(other, itemAt(*other, path)));
        QVERIFY(large && large->startsWith("large "));

        // Once the fault is gone the next write lands whole.
        runTask(MediaRenditions::savePhoto(storage, path, renditions("Again")));
        // The exact tag is required now, and read through a session that has already read the
        // older file, so an outdated answer would show.
        QCOMPARE(runTask(MediaRenditions::readLarge(other, itemAt(*other, path))), std::optional<QByteArray>("large Again"));
    }

    void aFailedFolderSetUpIsTriedAgain()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("renditions", securityKey);
        auto storage = openStorage(user);
        const QString path = storage->rootPath() + "/" + key + ".jpg.enc.ttl";
        {
            QuelvioTest::FaultProxy proxy;
            // The pattern ends at the folder's slash, so it hits requests for the folder itself
            // and not those for files in it. The count of 100 keeps the fault in place for the
            // whole save.
            proxy.addPatternRule("", "/\\.thumbnails/$", Fault::respond(500).times(100));
            QVERIFY_THROWS_EXCEPTION(QuelvioError, runTask(MediaRenditions::savePhoto(storage, path, renditions("X"))));
        }
        // Uses the same storage as the failed attempt: if it remembered the folder set-up as done
        // or as failed, this save could not succeed.
        runTask(MediaRenditions::savePhoto(storage, path, renditions("Y")));
        QCOMPARE(runTask(MediaRenditions::readSmall(openStorage(user), itemAt(*storage, path)))->picture, QByteArray("small Y"));
    }

private:
    // Filled by the first row of writesUnderFaults() and kept for the next ones, since one test
    // object runs all rows. It is optional because the other tests do not need the account.
    std::optional<GrantTestPods::User> m_faultsUser;
};

QTEST_GUILESS_MAIN(TestMediaRenditions)
#include "tst_mediarenditions.moc"
