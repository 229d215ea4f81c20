#pragma once

// What the tests of imports into the test pod server share: the user's storage, local files to
// import, what the library lists and files afterwards, and quelvio-pod children to kill.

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

namespace ImportTest {


inline const QString securityKey = "import key";
inline const QDateTime changedAt(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC);

inline std::shared_ptr<PodMediaService> openStorage(const GrantTestPods::User &user)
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

inline QByteArray bytesOf(const ImportEntry &entry)
{
    QFile file(entry.localPath);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// What a fresh run of the application lists in the library's root, by display name; a file
// listed without a name in the table shows as "unnamed" and its stored name.
inline QMap<QString, MediaItem> listed(const GrantTestPods::User &user)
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
inline QStringList displayNames(const GrantTestPods::User &user)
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
inline QImage smallPicture(const GrantTestPods::User &user, const MediaItem &item, const char *level = "small")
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

inline bool closeTo(const QColor &seen, const QColor &expected)
{
    return qAbs(seen.red() - expected.red()) < 24 && qAbs(seen.green() - expected.green()) < 24 && qAbs(seen.blue() - expected.blue()) < 24;
}

inline QStringList namesOf(const QList<std::pair<QString, QString>> &pairs)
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

inline Filed filedIn(const std::shared_ptr<PodMediaService> &media)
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

inline QStringList pathsOf(const QMap<QString, MediaItem> &items)
{
    QStringList paths;
    for (const MediaItem &item : items)
        paths.append(item.path());
    paths.sort();
    return paths;
}

inline QString escaped(const QString &text)
{
    return QRegularExpression::escape(text);
}

// Starts quelvio-pod's import of the folder as the user.
inline void startImport(QProcess &tool, const GrantTestPods::User &user, const QString &folder, const QString &profiles)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUELVIO_SECURITY_KEY", securityKey);
    tool.setProcessEnvironment(environment);
    tool.start(QUELVIO_POD_TOOL, {"--profile", QuelvioTest::writeToolProfile(user.account, profiles), "import", folder});
}

// Runs quelvio-pod's import of the folder as the user and kills it once the rule has caught a
// request; false when the rule caught none or the tool did not end.
inline bool killImportAtHit(const GrantTestPods::User &user, const QString &folder, const QString &profiles, QuelvioTest::FaultProxy &proxy, int rule)
{
    QProcess tool;
    startImport(tool, user, folder, profiles);
    const bool caught = proxy.waitForHit(rule, 1, 60s);
    tool.kill();
    return tool.waitForFinished(10'000) && caught;
}

} // namespace ImportTest
