// Import into the real pod server: a mixed batch as the library then lists it, and every write of
// an import under faults, in this process and in a quelvio-pod child killed between two writes.
#include "FaultInjection.h"
#include "GrantTestPods.h"
#include "LoggedMessages.h"
#include "PodTestServer.h"
#include "import/MediaImporter.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "storage/ImportDebris.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QtTest>
#include <sys/stat.h>

using namespace std::chrono_literals;
using QuelvioTest::Fault;
using QuelvioTest::runTask;

Q_DECLARE_METATYPE(QuelvioTest::Fault)
Q_DECLARE_METATYPE(QuelvioTest::Fault::Cut)

namespace {

const QString securityKey = "import key";
const QDateTime changedAt(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC);

std::shared_ptr<PodMediaService> openStorage(const GrantTestPods::User &user)
{
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    runTask(KeyManager::of(session).setSecurityKey(securityKey));
    return PodMediaService::create(session);
}

// Local files to import, each in a folder of its own so that names can repeat.
class LocalFiles {
public:
    ImportEntry photo(const QString &name, const QColor &colour, const char *format = "JPEG")
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colour);
        QPainter(&image).fillRect(0, 0, 40, 40, Qt::white);
        const QString path = place(name);
        if (!image.save(path, format))
            qFatal("could not write %s", qPrintable(path));
        return entry(name, path);
    }
    ImportEntry copy(const QString &fixture, const QString &name)
    {
        const QString path = place(name);
        QFile::copy(QStringLiteral(QUELVIO_MEDIA_FIXTURES "/") + fixture, path);
        return entry(name, path);
    }
    ImportEntry text(const QString &name)
    {
        QFile file(place(name));
        file.open(QIODevice::WriteOnly);
        file.write("not a picture");
        file.close();
        return entry(name, file.fileName());
    }
    ImportEntry fifo(const QString &name)
    {
        const QString path = place(name);
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("could not make the pipe %s", qPrintable(path));
        return {name, path};
    }
    ImportEntry link(const QString &name, const QString &target)
    {
        const QString path = place(name);
        if (!QFile::link(target, path))
            qFatal("could not link %s", qPrintable(path));
        return {name, path};
    }
    [[nodiscard]] QString root() const { return m_dir.path(); }

private:
    QString place(const QString &name)
    {
        const QString folder = m_dir.filePath(QString::number(m_count++));
        QDir().mkpath(folder);
        return folder + u'/' + name;
    }
    static ImportEntry entry(const QString &name, const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(changedAt, QFileDevice::FileModificationTime);
        return {name, path};
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

QByteArray bytesOf(const ImportEntry &entry)
{
    QFile file(entry.localPath);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// What a fresh run of the application lists in the library's root, by display name; a file
// listed without a name in the table shows as "unnamed" and its stored name.
QMap<QString, MediaItem> listed(const GrantTestPods::User &user)
{
    auto media = openStorage(user);
    QMap<QString, MediaItem> byName;
    for (const MediaItem &item : runTask(media->listFolder(media->rootPath(), {MediaKind::photo, MediaKind::video}))) {
        if (!item.isFolder())
            byName.insert(media->names().nameOf(item.path()) ? item.name() : "unnamed " + item.storedName(), item);
    }
    return byName;
}

// Every display name a fresh run of the application lists in the library's root, sorted: a name
// shows twice when two files have it.
QStringList displayNames(const GrantTestPods::User &user)
{
    auto media = openStorage(user);
    QStringList names;
    for (const MediaItem &item : runTask(media->listFolder(media->rootPath(), {MediaKind::photo, MediaKind::video}))) {
        if (!item.isFolder())
            names.append(item.name());
    }
    names.sort();
    return names;
}

// The picture of the item's small rendition, read as stored; a null image when it has none.
QImage smallPicture(const GrantTestPods::User &user, const MediaItem &item, const char *level = "small")
{
    const QString key = *RandomNames::randomKeyOf(item.storedName());
    const QString path = getDataDirPath() + "/.thumbnails/" + key + '.' + level + ".enc.ttl";
    if (runTask(PodResources::checkResourceStatus(user.session, user.url(path), true, true)) != ResourceStatus::exist)
        return {};
    const QString text = runTask(PodFiles::readPod(openStorage(user)->session(), path, PathType::relativeToPod));
    const QByteArray base64 = text.startsWith(u'{') ? QJsonDocument::fromJson(text.toUtf8()).object().value("image").toString().toLatin1()
                                                     : text.trimmed().toLatin1();
    return QImage::fromData(QByteArray::fromBase64(base64));
}

bool closeTo(const QColor &seen, const QColor &expected)
{
    return qAbs(seen.red() - expected.red()) < 24 && qAbs(seen.green() - expected.green()) < 24 && qAbs(seen.blue() - expected.blue()) < 24;
}

QStringList namesOf(const QList<std::pair<QString, QString>> &pairs)
{
    QStringList names;
    for (const auto &pair : pairs)
        names.append(pair.first);
    return names;
}

// The media files of the library's root that the names table names and the key file keys.
struct Filed {
    QStringList names;
    QStringList keys;
};

Filed filedIn(const std::shared_ptr<PodMediaService> &media)
{
    const auto isRootMedia = [&media](const QString &path) {
        return path.section(u'/', 0, -2) == media->rootPath() && RandomNames::isRandomStoredName(path.section(u'/', -1));
    };
    media->names().forgetLoaded();
    runTask(media->names().ensureLoaded());
    Filed filed{media->names().tables().names.keys(), runTask(KeyManager::of(media->session()).filedKeyPaths())};
    filed.names.removeIf([&](const QString &path) { return !isRootMedia(path); });
    filed.keys.removeIf([&](const QString &path) { return !isRootMedia(path); });
    filed.names.sort();
    filed.keys.sort();
    return filed;
}

QStringList pathsOf(const QMap<QString, MediaItem> &items)
{
    QStringList paths;
    for (const MediaItem &item : items)
        paths.append(item.path());
    paths.sort();
    return paths;
}

QString escaped(const QString &text)
{
    return QRegularExpression::escape(text);
}

// The sign-in of the user for quelvio-pod, written to a file in the folder; its path.
QString writeProfile(const GrantTestPods::User &user, const QString &folder)
{
    QFile profile(folder + "/profile-" + QString::number(qHash(user.webId())) + ".json");
    if (!profile.open(QIODevice::WriteOnly))
        qFatal("could not write %s", qPrintable(profile.fileName()));
    profile.write(QJsonDocument(QJsonObject{{"webId", user.webId()}, {"clientId", user.account.clientId}, {"clientSecret", user.account.clientSecret}})
                      .toJson());
    return profile.fileName();
}

// Starts quelvio-pod's import of the folder as the user.
void startImport(QProcess &tool, const GrantTestPods::User &user, const QString &folder, const QString &profiles)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUELVIO_SECURITY_KEY", securityKey);
    tool.setProcessEnvironment(environment);
    tool.start(QUELVIO_POD_TOOL, {"--profile", writeProfile(user, profiles), "import", folder});
}

// Runs quelvio-pod's import of the folder as the user and kills it once the rule has caught a
// request; false when the rule caught none or the tool did not end.
bool killImportAtHit(const GrantTestPods::User &user, const QString &folder, const QString &profiles, QuelvioTest::FaultProxy &proxy, int rule)
{
    QProcess tool;
    startImport(tool, user, folder, profiles);
    const bool caught = proxy.waitForHit(rule, 1, 60s);
    tool.kill();
    return tool.waitForFinished(10'000) && caught;
}

} // namespace

class TestMediaImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_profiles;
    // One library that rows add to, with what they imported.
    GrantTestPods::User m_library;
    LocalFiles m_files;
    QList<ImportEntry> m_imported;
private slots:
    void initTestCase() { setAppDirName("quelvio"); }

    void aMixedBatchIsListedWithNamesDatesAndThumbnails()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("import", securityKey);
        auto media = openStorage(user);
        LocalFiles files;
        MediaImporter first(media, media->rootPath());
        QCOMPARE(runTask(first.run({files.photo("beach.jpg", Qt::red)})).added.size(), 1);

        const ImportEntry green = files.photo("beach.jpg", QColor(0, 160, 0));
        const ImportEntry blue = files.photo("beach.jpg", QColor(0, 0, 200));
        const QList<ImportEntry> batch{green,
                                       files.text("notes.txt"),
                                       blue,
                                       files.photo("sea?side.png", QColor(200, 200, 0), "PNG"),
                                       files.copy("blue-second.mp4", "clip.mp4"),
                                       files.copy("camera-portrait.jpg", "portrait.jpg"),
                                       files.copy("sound-only.mp4", "sound.mp4")};
        MediaImporter importer(media, media->rootPath());
        QList<MediaImporter::Progress> progress;
        importer.onProgress([&progress](const MediaImporter::Progress &step) { progress.append(step); });
        const ImportReport report = runTask(importer.run(batch), 60s);

        QCOMPARE(report.failures, (QList<std::pair<QString, QString>>{{"notes.txt", "not a photo or video Quelvio supports"}}));
        QCOMPARE(report.renamings, (QList<std::pair<QString, QString>>{
                                       {"beach.jpg", "beach (2).jpg"}, {"beach.jpg", "beach (3).jpg"}, {"sea?side.png", "sea_side.png"}}));
        QCOMPARE(report.added.size(), 6);
        QCOMPARE(progress.last().finished, 7);
        QCOMPARE(progress.last().total, 7);

        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(),
                 QStringList({"beach (2).jpg", "beach (3).jpg", "beach.jpg", "clip.mp4", "portrait.jpg", "sea_side.png", "sound.mp4"}));
        // The date a photo was taken, else when the file was last changed.
        QCOMPARE(library["portrait.jpg"].taken()->toString(Qt::ISODate).left(19), QString("2021-05-03T14:22:10"));
        for (const MediaItem &item : library) {
            if (item.name() != "portrait.jpg")
                QCOMPARE(item.taken(), std::optional<QDateTime>(changedAt));
        }
        QCOMPARE(runTask(openStorage(user)->readBytes(library["beach (3).jpg"])), bytesOf(blue));

        QVERIFY(closeTo(smallPicture(user, library["beach (2).jpg"]).pixelColor(200, 150), QColor(0, 160, 0)));
        QCOMPARE(smallPicture(user, library["beach (3).jpg"], "large").size(), QSize(320, 240));
        QVERIFY(closeTo(smallPicture(user, library["clip.mp4"]).pixelColor(80, 60), QColor(0x33, 0x66, 0xcc)));
        QVERIFY(smallPicture(user, library["sound.mp4"]).isNull());
    }

    // A video is dated by its container where it says when it was recorded, with its zone; else by
    // the file.
    void aVideoIsDatedByItsContainer()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("videodate", securityKey);
        LocalFiles files;
        MediaImporter importer(openStorage(user), openStorage(user)->rootPath());
        const ImportReport report = runTask(importer.run({files.copy("dated-zone.mov", "party.mov"), files.copy("blue-second.mp4", "clip.mp4")}), 60s);
        QCOMPARE(report.added.size(), 2);
        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library["party.mov"].taken()->toString(Qt::ISODate), QString("2021-07-04T20:30:00+02:00"));
        QCOMPARE(library["clip.mp4"].taken(), std::optional<QDateTime>(changedAt));
    }

    // Files that are not what their names say are refused with the reason; a damaged file of the
    // right kind is kept, as it may be the only copy.
    void filesThatAreNotWhatTheirNameSaysAreRefused()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importkinds", securityKey);
        LocalFiles files;
        MediaImporter importer(openStorage(user), openStorage(user)->rootPath());
        const ImportEntry cut = files.copy("truncated.jpg", "cut.jpg");
        const ImportReport report = runTask(importer.run({files.copy("empty.jpg", "empty.jpg"), files.text("letter.jpg"),
                                                          files.copy("orientation-1.jpg", "clip.mp4"), cut, files.copy("huge-header.jpg", "huge.jpg")}),
                                            60s);
        QCOMPARE(report.failures, (QList<std::pair<QString, QString>>{
                                      {"empty.jpg", "the file is empty"},
                                      {"letter.jpg", "the file is not a JPEG picture, as its name says"},
                                      {"clip.mp4", "the file is not an MP4 or QuickTime video, as its name says"}}));
        QCOMPARE(listed(user).keys(), (QStringList{"cut.jpg", "huge.jpg"}));
        // Kept, and the report says that they have no picture and why.
        QCOMPARE(report.unreadable, (QList<std::pair<QString, QString>>{
                                        {"cut.jpg", "the picture is cut short; the end of the file is missing"},
                                        {"huge.jpg", "the picture claims 60000 × 60000 pixels, more than the 100 million Quelvio opens"}}));
        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(runTask(openStorage(user)->readBytes(library["cut.jpg"])), bytesOf(cut));
        QVERIFY(smallPicture(user, library["cut.jpg"]).isNull());
    }

    // A phone's HEIC and a WebP go in as photos: stored as they are, with small and large pictures,
    // the HEIC dated by its EXIF.
    void heicAndWebPGoInLikeAnyPhoto()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importformats", securityKey);
        LocalFiles files;
        const ImportEntry heic = files.copy("camera-portrait.heic", "IMG_0001.HEIC");
        MediaImporter importer(openStorage(user), openStorage(user)->rootPath());
        const ImportReport report = runTask(importer.run({heic, files.copy("quadrants.webp", "web.webp")}), 60s);
        QVERIFY(report.failures.isEmpty());
        QVERIFY(report.unreadable.isEmpty());
        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(), (QStringList{"IMG_0001.HEIC", "web.webp"}));
        QVERIFY(library["IMG_0001.HEIC"].storedName().endsWith(".heic.enc.ttl"));
        QCOMPARE(library["IMG_0001.HEIC"].taken()->toString(Qt::ISODate).left(19), QString("2021-05-03T14:22:10"));
        QCOMPARE(library["web.webp"].taken(), std::optional<QDateTime>(changedAt));
        QCOMPARE(runTask(openStorage(user)->readBytes(library["IMG_0001.HEIC"])), bytesOf(heic));
        QCOMPARE(smallPicture(user, library["IMG_0001.HEIC"]).size(), QSize(400, 300));
        QCOMPARE(smallPicture(user, library["IMG_0001.HEIC"], "large").size(), QSize(400, 300));
        const QImage web = smallPicture(user, library["web.webp"]);
        QCOMPARE(web.size(), QSize(64, 48));
        QVERIFY(closeTo(web.pixelColor(8, 8), Qt::red));
    }

    // Pipes, devices and folders under a photo's name are refused unread, links followed: a pipe
    // waits for a writer for ever and a device never ends. The rest of the batch goes in.
    void whatIsNoRegularFileIsRefusedUnread()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importspecial", securityKey);
        LocalFiles files;
        const QList<ImportEntry> batch{files.fifo("pipe.jpg"), files.link("zero.jpg", "/dev/zero"), files.link("random.mp4", "/dev/urandom"),
                                       files.link("folder.png", files.root()), files.photo("kept.jpg", Qt::red)};
        MediaImporter importer(openStorage(user), openStorage(user)->rootPath());
        const ImportReport report = runTask(importer.run(batch), 60s);
        const QString device = "it is not an ordinary file but a pipe, device or socket";
        QCOMPARE(report.failures, (QList<std::pair<QString, QString>>{
                                      {"pipe.jpg", device}, {"zero.jpg", device}, {"random.mp4", device}, {"folder.png", "it is a folder, not a file"}}));
        QCOMPARE(listed(user).keys(), QStringList{"kept.jpg"});
    }

    // Neither the importer nor quelvio-pod adds anything beside the keys or among the renditions;
    // both say why.
    void nothingGoesIntoFoldersQuelvioKeeps_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("keys") << "quelvio/encryption"
                              << "Photos and videos can only be added to quelvio/data or a folder inside it, not to \"quelvio/encryption\".";
        QTest::newRow("renditions") << "quelvio/data/.thumbnails"
                                    << "\"quelvio/data/.thumbnails\" is a folder Quelvio keeps for itself: photos and videos cannot be added to it.";
    }

    void nothingGoesIntoFoldersQuelvioKeeps()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        const GrantTestPods::User user = GrantTestPods::createUser("importreserved", securityKey);
        LocalFiles files;
        MediaImporter importer(openStorage(user), folder);
        const ImportReport report = runTask(importer.run({files.photo("sea.jpg", Qt::blue)}), 60s);
        QCOMPARE(report.failures, (QList<std::pair<QString, QString>>{{"sea.jpg", message}}));
        QVERIFY(report.added.isEmpty());

        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUELVIO_SECURITY_KEY", securityKey);
        tool.setProcessEnvironment(environment);
        tool.start(QUELVIO_POD_TOOL, {"--profile", writeProfile(user, m_profiles.path()), "import", files.photo("beach.jpg", Qt::red).localPath,
                                      "--to", folder});
        QVERIFY(tool.waitForFinished(60'000));
        QVERIFY(tool.exitCode() != 0);
        QVERIFY2(QString::fromUtf8(tool.readAllStandardError()).contains(message), qPrintable(message));
        QVERIFY(tool.readAllStandardOutput().isEmpty());
    }

    // A cancel stops after the file being stored: the rest leave nothing behind.
    void aCancelStopsAfterTheCurrentFile()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("import", securityKey);
        auto media = openStorage(user);
        LocalFiles files;
        MediaImporter importer(media, media->rootPath());
        importer.onProgress([&importer](const MediaImporter::Progress &step) {
            if (step.finished == 1)
                importer.cancel();
        });
        const ImportReport report = runTask(importer.run({files.photo("one.jpg", Qt::red), files.photo("two.jpg", Qt::green),
                                                          files.photo("three.jpg", Qt::blue)}));
        QCOMPARE(report.added.size(), 1);
        QCOMPARE(report.skipped, 2);
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(listed(user).keys(), QStringList{"one.jpg"});
        auto fresh = openStorage(user);
        runTask(fresh->names().ensureLoaded());
        QCOMPARE(fresh->names().tables().names.keys(), QStringList{report.added.first()});
    }

    // Each write of a batch fails in each way; whatever happens, the library lists exactly the
    // files the report says were added, each with its name and whole.
    void aFailureMidwayLeavesNothingHalfWritten_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("failed");
        const QString envelope = "/quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$";
        const QString keys = '/' + escaped(getIndKeyPath()) + '$';
        const QString names = "/quelvio/data/names\\.json\\.enc\\.ttl$";
        const QString renditions = "/quelvio/data/\\.thumbnails/";
        QTest::newRow("envelope refused") << QByteArray("PUT") << envelope << Fault::respond(500).nth(2) << QStringList{"two.jpg"};
        QTest::newRow("envelope applied, answer lost") << QByteArray("PUT") << envelope << Fault::applyThenDrop().nth(2).times(2)
                                                       << QStringList{"two.jpg"};
        QTest::newRow("envelope hangs") << QByteArray("PUT") << envelope << Fault::hang().nth(2) << QStringList{"two.jpg"};
        QTest::newRow("key file refused") << QByteArray("PUT") << keys << Fault::respond(500).times(100)
                                          << QStringList{"one.jpg", "two.jpg", "three.jpg"};
        QTest::newRow("names refused") << QByteArray("PUT") << names << Fault::respond(500).times(100)
                                       << QStringList{"one.jpg", "two.jpg", "three.jpg"};
        QTest::newRow("names applied, answer lost") << QByteArray("PUT") << names << Fault::applyThenDrop().nth(1) << QStringList{};
        QTest::newRow("renditions refused") << QByteArray("PUT") << renditions << Fault::respond(500).times(100) << QStringList{};
    }

    void aFailureMidwayLeavesNothingHalfWritten()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pattern);
        QFETCH(Fault, fault);
        QFETCH(QStringList, failed);
        const GrantTestPods::User user = GrantTestPods::createUser("importfault", securityKey);
        auto media = openStorage(user);
        media->session()->http().setTimeoutCap(3000);
        runTask(media->names().set(media->rootPath() + "/placeholder", "placeholder"));
        LocalFiles files;
        const QList<ImportEntry> batch{files.photo("one.jpg", Qt::red), files.photo("two.jpg", Qt::green), files.photo("three.jpg", Qt::blue)};

        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addPatternRule(method, '^' + escaped(QUrl(user.account.podRoot).path()) + pattern.mid(1), fault);
        MediaImporter importer(media, media->rootPath());
        const QuelvioTest::LoggedMessages log;
        const ImportReport report = runTask(importer.run(batch), 60s);
        QVERIFY(proxy.hits(rule) > 0);
        proxy.clear();
        // The names of the user's photos stay out of the log, whatever went wrong.
        for (const ImportEntry &entry : batch)
            QVERIFY2(log.seen().filter(entry.name).isEmpty(), qPrintable(log.seen().filter(entry.name).join('\n')));

        QCOMPARE(namesOf(report.failures), failed);
        QStringList added;
        for (const ImportEntry &entry : batch) {
            if (!failed.contains(entry.name))
                added.append(entry.name);
        }
        added.sort();
        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(), added);
        auto fresh = openStorage(user);
        for (const ImportEntry &entry : batch) {
            if (library.contains(entry.name))
                QCOMPARE(runTask(fresh->readBytes(library[entry.name])), bytesOf(entry));
        }
        // The names of files not added went again.
        runTask(fresh->names().ensureLoaded());
        QCOMPARE(fresh->names().tables().names.size(), added.size() + 1);
    }

    // The upload of the key file or of the names table is cut off and the server keeps part of
    // it, with the importer alive or killed right then: every photo imported before still opens
    // with its name, the batch's report tells the truth, and the next unlock leaves no copy behind.
    void earlierPhotosSurviveACutOffUpload_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Fault::Cut>("cut");
        QTest::addColumn<bool>("killed");
        const QList<std::pair<const char *, QString>> steps{
            {"key file", '/' + escaped(getIndKeyPath()) + '$'},
            {"names", "/quelvio/data/names\\.json\\.enc\\.ttl$"},
        };
        for (const auto &[step, pattern] : steps) {
            for (const bool killed : {false, true}) {
                const char *how = killed ? "killed" : "alive";
                QTest::addRow("%s, mid-statement, %s", step, how) << pattern << Fault::Cut::half << killed;
                QTest::addRow("%s, after a statement, %s", step, how) << pattern << Fault::Cut::statement << killed;
            }
        }
    }

    void earlierPhotosSurviveACutOffUpload()
    {
        QFETCH(QString, pattern);
        QFETCH(Fault::Cut, cut);
        QFETCH(bool, killed);
        if (!m_library.session) {
            m_library = GrantTestPods::createUser("importcut", securityKey);
            MediaImporter importer(openStorage(m_library), getDataDirPath());
            QList<ImportEntry> earlier;
            for (int i = 0; i < 8; ++i)
                earlier.append(m_files.photo(QStringLiteral("earlier%1.jpg").arg(i), QColor::fromHsv(i * 40, 200, 200)));
            const ImportReport report = runTask(importer.run(earlier), 60s);
            QCOMPARE(report.added.size(), earlier.size());
            m_imported = earlier;
        }
        const QString tag = QString::number(m_imported.size());
        const QList<ImportEntry> batch{m_files.photo("new" + tag + "a.jpg", Qt::red), m_files.photo("new" + tag + "b.jpg", Qt::green)};

        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addPatternRule("PUT", '^' + escaped(QUrl(m_library.account.podRoot).path()) + pattern.mid(1),
                                              Fault::cutBody(cut, killed).nth(1));
        QStringList added;
        if (killed) {
            QTemporaryDir folder;
            for (const ImportEntry &entry : batch)
                QFile::copy(entry.localPath, folder.filePath(entry.name));
            QVERIFY(killImportAtHit(m_library, folder.path(), m_profiles.path(), proxy, rule));
        } else {
            MediaImporter importer(openStorage(m_library), getDataDirPath());
            const ImportReport report = runTask(importer.run(batch), 60s);
            QVERIFY(proxy.hits(rule) > 0);
            for (const ImportEntry &entry : batch) {
                if (!namesOf(report.failures).contains(entry.name))
                    added.append(entry.name);
            }
        }
        proxy.clear();

        const QMap<QString, MediaItem> library = listed(m_library);
        auto fresh = openStorage(m_library);
        for (const ImportEntry &entry : m_imported) {
            QVERIFY2(library.contains(entry.name), qPrintable(entry.name + " is gone"));
            QCOMPARE(runTask(fresh->readBytes(library[entry.name])), bytesOf(entry));
        }
        for (const ImportEntry &entry : batch) {
            if (added.contains(entry.name) || (killed && library.contains(entry.name)))
                QCOMPARE(runTask(fresh->readBytes(library[entry.name])), bytesOf(entry));
            if (added.contains(entry.name))
                m_imported.append(entry);
        }
        QVERIFY2(!library.contains("unnamed"), "a stored photo lost its name");
        QCOMPARE(GrantTestPods::pendingRewrites(m_library), QStringList());
    }

    // quelvio-pod is killed while one request of its import hangs, before or after the server took
    // it in. The files go in name order, their keys and names first, then one envelope after the
    // other: the library lists exactly the files whose envelope was stored, each named and
    // readable, and no name is filed before the names table's own write.
    void theProcessDiesBetweenWrites_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("named");
        struct Step {
            const char *name;
            QString pattern;
            QStringList keptBefore;
            QStringList keptAfter;
            bool namedBefore;
        };
        const QList<Step> steps{
            {"key file", '/' + escaped(getIndKeyPath()) + '$', {}, {}, false},
            {"names", "/quelvio/data/names\\.json\\.enc\\.ttl$", {}, {}, false},
            {"second envelope", "/quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$", {"one.jpg"}, {"one.jpg", "three.jpg"}, true},
            {"renditions", "/quelvio/data/\\.thumbnails/[0-9a-f]{32}\\.small", {"one.jpg"}, {"one.jpg"}, true},
        };
        for (const Step &step : steps) {
            const bool second = QLatin1StringView(step.name) == QLatin1StringView("second envelope");
            const bool names = QLatin1StringView(step.name) == QLatin1StringView("names");
            QTest::addRow("%s: before it is stored", step.name)
                << step.pattern << (second ? Fault::hang().nth(2) : Fault::hang()) << step.keptBefore << step.namedBefore;
            QTest::addRow("%s: after it is stored", step.name)
                << step.pattern << (second ? Fault::applyThenHang().nth(2) : Fault::applyThenHang()) << step.keptAfter << (step.namedBefore || names);
        }
    }

    void theProcessDiesBetweenWrites()
    {
        QFETCH(QString, pattern);
        QFETCH(Fault, fault);
        QFETCH(QStringList, kept);
        QFETCH(bool, named);
        const GrantTestPods::User user = GrantTestPods::createUser("importkilled", securityKey);
        LocalFiles files;
        for (const auto &[name, colour] : {std::pair{"one.jpg", Qt::red}, {"two.jpg", Qt::green}, {"three.jpg", Qt::blue}})
            QFile::rename(files.photo(name, colour).localPath, files.root() + u'/' + name);

        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addPatternRule("PUT", '^' + escaped(QUrl(user.account.podRoot).path()) + pattern.mid(1), fault);
        QVERIFY(killImportAtHit(user, files.root(), m_profiles.path(), proxy, rule));
        proxy.clear();

        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(), kept);
        auto fresh = openStorage(user);
        for (const MediaItem &item : library)
            QCOMPARE(runTask(fresh->readBytes(item)), bytesOf({item.name(), files.root() + u'/' + item.name()}));
        if (!named) {
            runTask(fresh->names().ensureLoaded());
            QCOMPARE(fresh->names().tables().names, (QMap<QString, QString>()));
        }

        // The next start leaves a name and a key for exactly the files that are there.
        runTask(ImportDebris::sweepLibrary(fresh, 0));
        const Filed filed = filedIn(openStorage(user));
        QCOMPARE(filed.names, pathsOf(library));
        QCOMPARE(filed.keys, pathsOf(library));
        QCOMPARE(listed(user).keys(), kept);
    }

    // Importing the same files again after quelvio-pod was killed stores each photo once: what
    // the killed run stored whole is recognised by name and bytes and left as it is; a file of
    // the same name with other bytes is still added beside it.
    void importingAgainAfterAKillStoresEachPhotoOnce()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importagain", securityKey);
        LocalFiles files;
        QList<ImportEntry> batch;
        for (const auto &[name, colour] : {std::pair{"one.jpg", Qt::red}, {"three.jpg", Qt::blue}, {"two.jpg", Qt::green}}) {
            QFile::rename(files.photo(name, colour).localPath, files.root() + u'/' + name);
            batch.append({name, files.root() + u'/' + name});
        }
        {
            QuelvioTest::FaultProxy proxy;
            const int rule = proxy.addPatternRule("PUT", '^' + escaped(QUrl(user.account.podRoot).path()) + "quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$",
                                                  Fault::applyThenHang().nth(2));
            QVERIFY(killImportAtHit(user, files.root(), m_profiles.path(), proxy, rule));
        }
        QCOMPARE(listed(user).keys(), QStringList({"one.jpg", "three.jpg"}));

        const ImportEntry otherOne = files.photo("one.jpg", Qt::yellow);
        auto media = openStorage(user);
        MediaImporter importer(media, media->rootPath());
        const ImportReport report = runTask(importer.run(batch + QList<ImportEntry>{otherOne}), 60s);
        QCOMPARE(report.alreadyThere, QStringList({"one.jpg", "three.jpg"}));
        QCOMPARE(report.renamings, (QList<std::pair<QString, QString>>{{"one.jpg", "one (2).jpg"}}));
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(report.added.size(), 2);

        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(), QStringList({"one (2).jpg", "one.jpg", "three.jpg", "two.jpg"}));
        auto fresh = openStorage(user);
        QCOMPARE(runTask(fresh->readBytes(library["one.jpg"])), bytesOf(batch[0]));
        QCOMPARE(runTask(fresh->readBytes(library["one (2).jpg"])), bytesOf(otherOne));
        QCOMPARE(runTask(fresh->readBytes(library["two.jpg"])), bytesOf(batch[2]));
    }

    // Another installation imports files of the same names while this import is at work: it
    // lists the folder after this one did and writes its names first. This import gives its files
    // the next free names and removes each that holds the very bytes of the file under the name it
    // wanted; a removal refused keeps the copy under its own name, one whose answer is lost counts
    // as done. Never two items of one name, never a photo lost, no name or key without its file.
    void twoImportsAtOnceNameNoTwoItemsAlike_data()
    {
        QTest::addColumn<bool>("otherOneDiffers");
        QTest::addColumn<Fault>("removal");
        QTest::addColumn<QStringList>("library");
        QTest::addColumn<QStringList>("alreadyThere");
        QTest::addColumn<QStringList>("renamedTo");
        const QStringList once{"one.jpg", "three.jpg", "two.jpg"};
        QTest::newRow("same files") << false << Fault() << once << once << QStringList();
        QTest::newRow("one of other bytes") << true << Fault() << QStringList{"one (2).jpg", "one.jpg", "three.jpg", "two.jpg"}
                                            << QStringList{"three.jpg", "two.jpg"} << QStringList{"one (2).jpg"};
        const QStringList twice{"one (2).jpg", "one.jpg", "three (2).jpg", "three.jpg", "two (2).jpg", "two.jpg"};
        QTest::newRow("removal refused") << false << Fault::respond(403) << twice << QStringList() << QStringList{"one (2).jpg", "three (2).jpg", "two (2).jpg"};
        QTest::newRow("removal's answer lost") << false << Fault::applyThenDrop() << once << once << QStringList();
    }

    void twoImportsAtOnceNameNoTwoItemsAlike()
    {
        QFETCH(bool, otherOneDiffers);
        QFETCH(Fault, removal);
        QFETCH(QStringList, library);
        QFETCH(QStringList, alreadyThere);
        QFETCH(QStringList, renamedTo);
        const GrantTestPods::User user = GrantTestPods::createUser("importatonce", securityKey);
        LocalFiles files;
        const QList<ImportEntry> batch{files.photo("one.jpg", Qt::red), files.photo("three.jpg", Qt::blue), files.photo("two.jpg", Qt::green)};
        QList<ImportEntry> others = batch;
        if (otherOneDiffers)
            others[0] = files.photo("one.jpg", Qt::yellow);
        QuelvioTest::FaultProxy proxy;
        proxy.addPatternRule("DELETE", '^' + escaped(QUrl(user.account.podRoot).path()) + "quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$", removal);

        auto media = openStorage(user);
        auto otherMedia = openStorage(user);
        MediaImporter importer(media, media->rootPath());
        MediaImporter other(otherMedia, otherMedia->rootPath());
        std::optional<ImportReport> otherReport;
        // The other import runs whole once this one has listed the folder, before it names a file.
        importer.onProgress([&](const MediaImporter::Progress &progress) {
            if (progress.prepared == 1 && !otherReport)
                otherReport = runTask(other.run(others), 60s);
        });
        const ImportReport report = runTask(importer.run(batch), 60s);
        QVERIFY(otherReport);
        QCOMPARE(otherReport->added.size(), 3);
        QVERIFY(report.failures.isEmpty());
        QStringList there = report.alreadyThere;
        there.sort();
        QCOMPARE(there, alreadyThere);
        QStringList renamed;
        for (const auto &[name, given] : report.renamings)
            renamed.append(given);
        renamed.sort();
        QCOMPARE(renamed, renamedTo);

        QCOMPARE(displayNames(user), library);
        const QMap<QString, MediaItem> items = listed(user);
        auto fresh = openStorage(user);
        for (qsizetype index = 0; index < batch.size(); ++index) {
            QCOMPARE(runTask(fresh->readBytes(items[batch[index].name])), bytesOf(others[index]));
            const QString second = batch[index].name.chopped(4) + " (2).jpg";
            if (items.contains(second))
                QCOMPARE(runTask(fresh->readBytes(items[second])), bytesOf(batch[index]));
        }
        const Filed filed = filedIn(openStorage(user));
        QCOMPARE(filed.names, pathsOf(items));
        QCOMPARE(filed.keys, pathsOf(items));
    }

    // Two quelvio-pod imports of the same files started at once: however their requests
    // interleave, no two items share a name, every photo is there, and every name and key has its file.
    void twoToolImportsAtOnceNameNoTwoItemsAlike()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importtwice", securityKey);
        LocalFiles files;
        QList<QByteArray> photos;
        for (const auto &[name, colour] : {std::pair{"one.jpg", Qt::red}, {"two.jpg", Qt::green}, {"three.jpg", Qt::blue}}) {
            QFile::rename(files.photo(name, colour).localPath, files.root() + u'/' + name);
            photos.append(bytesOf({name, files.root() + u'/' + name}));
        }
        QProcess first;
        QProcess second;
        startImport(first, user, files.root(), m_profiles.path());
        startImport(second, user, files.root(), m_profiles.path());
        QVERIFY(first.waitForFinished(90'000));
        QVERIFY(second.waitForFinished(90'000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());

        const QStringList names = displayNames(user);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        const QMap<QString, MediaItem> items = listed(user);
        auto fresh = openStorage(user);
        QSet<QByteArray> stored;
        for (const MediaItem &item : items) {
            const QByteArray bytes = runTask(fresh->readBytes(item));
            QVERIFY2(photos.contains(bytes), qPrintable(item.name()));
            stored.insert(bytes);
        }
        QCOMPARE(stored.size(), photos.size());
        const Filed filed = filedIn(openStorage(user));
        QCOMPARE(filed.names, pathsOf(items));
        QCOMPARE(filed.keys, pathsOf(items));
    }

    // quelvio-pod is killed in the middle of the second envelope's upload, the server keeping
    // what arrived: the next start, or the next import into the folder, removes that envelope and
    // the names and keys of the files never stored, but only once they are older than the
    // threshold; before that nothing of it is touched.
    void debrisOfAKilledImportGoesOnceOldEnough_data()
    {
        QTest::addColumn<bool>("byImport");
        QTest::addColumn<bool>("old");
        QTest::newRow("next start, old") << false << true;
        QTest::newRow("next start, young") << false << false;
        QTest::newRow("next import, old") << true << true;
        QTest::newRow("next import, young") << true << false;
    }

    void debrisOfAKilledImportGoesOnceOldEnough()
    {
        QFETCH(bool, byImport);
        QFETCH(bool, old);
        const GrantTestPods::User user = GrantTestPods::createUser("importdebris", securityKey);
        LocalFiles files;
        for (const auto &[name, colour] : {std::pair{"one.jpg", Qt::red}, {"two.jpg", Qt::green}, {"three.jpg", Qt::blue}})
            QFile::rename(files.photo(name, colour).localPath, files.root() + u'/' + name);
        {
            QuelvioTest::FaultProxy proxy;
            const int rule = proxy.addPatternRule("PUT", '^' + escaped(QUrl(user.account.podRoot).path()) + "quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$",
                                                  Fault::cutBody(Fault::Cut::half, true).nth(2));
            QVERIFY(killImportAtHit(user, files.root(), m_profiles.path(), proxy, rule));
        }
        const Filed left = filedIn(openStorage(user));
        QCOMPARE(left.names.size(), 3);
        QCOMPARE(left.keys, left.names);
        const QStringList before = listed(user).keys();
        QVERIFY2(before.contains("one.jpg"), qPrintable(before.join(", ")));

        auto fresh = openStorage(user);
        const qint64 minAge = old ? 0 : ImportDebris::defaultMinAgeSecs;
        const ImportEntry four = files.photo("four.jpg", Qt::yellow);
        if (byImport) {
            MediaImporter importer(fresh, fresh->rootPath());
            importer.setDebrisMinAge(minAge);
            QCOMPARE(runTask(importer.run({four}), 60s).added.size(), 1);
        } else {
            runTask(ImportDebris::sweepLibrary(fresh, minAge));
        }

        const QMap<QString, MediaItem> library = listed(user);
        const Filed filed = filedIn(openStorage(user));
        if (!old) {
            QCOMPARE(filed.names.size(), byImport ? 4 : 3);
            QCOMPARE(filed.keys, filed.names);
            QCOMPARE(library.keys().size(), before.size() + (byImport ? 1 : 0));
            return;
        }
        QCOMPARE(library.keys(), byImport ? QStringList({"four.jpg", "one.jpg"}) : QStringList{"one.jpg"});
        QCOMPARE(filed.names, pathsOf(library));
        QCOMPARE(filed.keys, pathsOf(library));
        QCOMPARE(runTask(openStorage(user)->readBytes(library["one.jpg"])), bytesOf({"one.jpg", files.root() + "/one.jpg"}));
    }

    // A stored file whose size is not one this build writes, and whose key this installation
    // cannot find, may well be whole: it stays, and so does its name.
    void aFileWithoutAKeyFoundIsNeverTakenForDebris()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importdebris", securityKey);
        LocalFiles files;
        auto media = openStorage(user);
        MediaImporter importer(media, media->rootPath());
        QCOMPARE(runTask(importer.run({files.photo("kept.jpg", Qt::red)}), 60s).added.size(), 1);
        const MediaItem item = listed(user).value("kept.jpg");
        // Another writer's layout: the same file with one more line feed at its end.
        const QByteArray stored = runTask(PodResources::getResource(media->session(), item.url())) + '\n';
        runTask(PodResources::putResource(media->session(), item.url(), [stored] {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(stored);
            return std::unique_ptr<QIODevice>(std::move(buffer));
        }, stored.size(), ResourceContentType::turtleText));
        runTask(KeyManager::of(media->session()).removeIndividualKey(item.path()));

        const ImportDebris::Swept swept = runTask(ImportDebris::sweepLibrary(openStorage(user), 0));
        QVERIFY2(swept.envelopes.isEmpty(), qPrintable(swept.envelopes.join(", ")));
        QVERIFY(listed(user).contains("kept.jpg"));
        QCOMPARE(runTask(PodResources::getResource(media->session(), item.url())), stored);
    }
};

QTEST_GUILESS_MAIN(TestMediaImport)
#include "tst_mediaimport.moc"
