/*
 * Moves media between the library and the pod: it lists a folder as items, opens stored envelopes,
 * and writes bytes or local files back as envelopes. Contents up to
 * EnvelopeStreams::streamingThreshold are held whole and go through PodFiles::readPod and
 * writePod, while larger ones pass through a stream in pieces. Reading also feeds the names
 * tables, since an envelope can carry the display name that a random stored name does not show.
 * The calls are coroutines, and those that hold a shared_from_this() pointer keep the service and
 * its tables in existence until they end.
 */
#include "storage/PodMediaService.h"

#include "core/Detach.h"
#include "core/Log.h"
#include "library/DemoLibrary.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "storage/EnvelopeStreams.h"
#include "storage/FolderListing.h"
#include "storage/MediaEnvelope.h"
#include "storage/MediaNames.h"
#include "storage/NameRules.h"
#include "storage/PodKeys.h"
#include "storage/RandomNames.h"
#include "storage/SharedNames.h"
#include "storage/StorageErrors.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <qcoro/qcorofuture.h>


// The constructor is private, which rules out std::make_shared. The object has to belong to a
// shared_ptr because the coroutines call shared_from_this(), which throws std::bad_weak_ptr
// otherwise.
std::shared_ptr<PodMediaService> PodMediaService::create(PodSessionPtr session)
{
    return std::shared_ptr<PodMediaService>(new PodMediaService(std::move(session)));
}

// Members are built in the order the header declares them: m_keys must come before the two names
// tables, which are given a reference to it, and it is destroyed after them. The initializers use
// m_session because the parameter has already been moved from.
PodMediaService::PodMediaService(PodSessionPtr session)
    : m_session(std::move(session)),
      m_keys(std::make_unique<PodKeys>(m_session)),
      m_names(std::make_unique<MediaNames>(m_session, *m_keys)),
      m_sharedNames(std::make_unique<SharedNames>(m_session, *m_keys))
{
}

// Defined here because std::unique_ptr needs the complete types of PodKeys, MediaNames and
// SharedNames to delete them, and the header only forward-declares them.
PodMediaService::~PodMediaService() = default;

QString PodMediaService::rootPath() const
{
    return getDataDirPath();
}

QString PodMediaService::owner() const
{
    return m_session->webId();
}

QString PodMediaService::folderUrl(const QString &path) const
{
    return getDirUrl(path, m_session->webId());
}

// The action has to fit into the middle of a sentence: 404 with "listing the folder" gives "The
// resource was not found while listing the folder."
QString PodMediaService::statusMessage(int status, const QString &action)
{
    if (status == 401 || status == 403)
        return QStringLiteral("You do not have permission for %1 on this Pod.").arg(action);
    if (status == 404)
        return QStringLiteral("The resource was not found while %1.").arg(action);
    return QStringLiteral("The server returned status %1 while %2.").arg(QString::number(status), action);
}

// Only status 200 counts as success, so even another 2xx answer throws. No member is used after
// the wait, so this coroutine does not hold the service itself.
QCoro::Task<QByteArray> PodMediaService::authenticatedGet(QString url, QByteArray accept, QString action)
{
    QCoro::Task<PodResponse> getting = m_session->send({"GET", QUrl(url), {{"Accept", accept}}, {}});
    PodResponse response = co_await getting;
    if (response.status != 200)
        throw PodMediaException(statusMessage(response.status, action));
    co_return std::move(response.body);
}

QCoro::Task<QList<MediaItem>> PodMediaService::listFolder(QString path, QList<MediaKind> kinds)
{
    // Keeps the service in existence across the waits, since m_names is used after the listing has
    // arrived.
    auto self = shared_from_this();
    const QString url = folderUrl(path);
    QCoro::Task<QByteArray> listing = authenticatedGet(url, "text/turtle", QStringLiteral("listing the folder"));
    const QByteArray turtle = co_await listing;
    // The names have to be loaded before the items are made: itemsOf gets the tables as an
    // argument, evaluated here before the worker starts.
    QCoro::Task<> loadingNames = m_names->ensureLoaded();
    co_await loadingNames;
    // A folder of thousands of files takes a noticeable time to read into items: off the UI thread.
    QFuture<QList<MediaItem>> reading =
        QtConcurrent::run(FolderListing::itemsOf, QString::fromUtf8(turtle), ListedFolder{path, url, path == rootPath()}, m_names->tables(), kinds);
    co_return co_await reading;
}

QCoro::Task<PodMediaService::Media> PodMediaService::readMedia(MediaItem item)
{
    if (DemoLibrary::isDemoItem(item))
        co_return Media{DemoLibrary::read(item), std::nullopt};
    auto self = shared_from_this();
    // A file that is not encrypted has no envelope, so its bytes are returned as served and no
    // name is learned from it.
    if (!item.encrypted()) {
        QCoro::Task<QByteArray> reading = authenticatedGet(item.url(), "*/*", QStringLiteral("reading the file"));
        co_return Media{co_await reading, std::nullopt};
    }
    // A shared file is addressed by its full URL, the user's own file by its path within the pod;
    // where and pathType must change together.
    const bool shared = item.sharedBy().has_value();
    const QString where = shared ? item.url() : item.path();
    const PathType pathType = shared ? PathType::absoluteUrl : PathType::relativeToPod;
    MediaEnvelope::Contents contents;
    try {
        // An item of unknown size counts as 0 and is read whole, as is one exactly at the
        // threshold.
        if (item.size().value_or(0) > EnvelopeStreams::streamingThreshold) {
            // Decoded as it arrives: the stored text of a large video is never held whole.
            EnvelopeStreams::Sink sink;
            QCoro::Task<> reading = PodFiles::readStream(m_session, where, &sink, pathType);
            co_await reading;
            contents = sink.finish();
        } else {
            QCoro::Task<QString> reading = PodFiles::readPod(m_session, where, pathType);
            const QString text = co_await reading;
            contents = MediaEnvelope::decode(text.toUtf8());
        }
    } catch (const MediaEnvelopeException &) {
        // Only a format error is reworded here; failures of the download or the keys pass through
        // to the caller unchanged.
        throw PodMediaException(QStringLiteral("The contents of \"%1\" are not in the format Quelvio stores media in.").arg(item.name()));
    }
    // A name from an envelope was written by whoever stored the file: only a valid one is kept.
    if (contents.name && NameRules::validateName(*contents.name, true))
        contents.name.reset();
    if (contents.name)
        rememberName(item, *contents.name);
    co_return Media{std::move(contents.bytes), contents.name};
}

// For a shared file the envelope's name replaces the one known so far. For the user's own file it
// only fills a gap: a name already in the table wins. The table is updated in a detached task, so
// the read that found the name does not wait for it.
void PodMediaService::rememberName(const MediaItem &item, const QString &name)
{
    if (item.sharedBy()) {
        m_sharedNames->learn(item.url(), name);
        return;
    }
    if (m_names->isLoaded() && m_names->nameOf(item.path()))
        return;
    auto self = shared_from_this();
    // The lambda captures nothing and takes its values as parameters on purpose. Parameters are
    // copied into the coroutine's frame, whereas captures would stay in the local lambda object,
    // which is gone once rememberName returns while the task may still be waiting.
    auto restoring = [](std::shared_ptr<PodMediaService> service, QString path, QString name) -> QCoro::Task<> {
        try {
            QCoro::Task<> loading = service->names().ensureLoaded();
            co_await loading;
            // Asked again because the table may not have been loaded at the first check, or may
            // have gained a name during the wait.
            if (service->names().nameOf(path))
                co_return;
            QCoro::Task<> setting = service->names().set(path, name);
            co_await setting;
        } catch (const std::exception &failure) {
            // A name that cannot be restored is only logged: the media itself has been read, and
            // the next read of the file tries again.
            QUELVIO_LOG << "could not restore a name: " << failure.what();
        }
    };
    detach(restoring(self, item.path(), name), "restoring a name");
}

// Goes through readMedia, so the name in the envelope is still remembered although only the bytes
// are returned.
QCoro::Task<QByteArray> PodMediaService::readBytes(MediaItem item)
{
    QCoro::Task<Media> reading = readMedia(std::move(item));
    Media media = co_await reading;
    co_return std::move(media.bytes);
}

QCoro::Task<> PodMediaService::writeMedia(QString path, QByteArray bytes, QString name, bool overwrite)
{
    auto self = shared_from_this();
    if (bytes.size() > EnvelopeStreams::streamingThreshold) {
        // Encoded and encrypted a piece at a time as the upload reads it.
        QCoro::Task<> writing = writeEnvelopeStream(path, name, [bytes]() -> std::unique_ptr<QIODevice> {
            // Each call makes a new device that starts at position 0, so the contents can be read
            // from the beginning again. The captured copy of bytes shares its data with the
            // original through Qt's implicit sharing.
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(bytes);
            buffer->open(QIODevice::ReadOnly);
            return buffer;
        }, bytes.size(), overwrite);
        co_await writing;
        co_return;
    }
    PodFiles::WriteOptions options;
    options.overwrite = overwrite;
    options.pathType = PathType::relativeToPod;
    QCoro::Task<> writing = PodFiles::writePod(m_session, path, QString::fromUtf8(MediaEnvelope::encode(name, bytes)), options);
    co_await writing;
}

QCoro::Task<> PodMediaService::writeMediaFile(QString path, QString localPath, QString name)
{
    auto self = shared_from_this();
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw PodMediaException(QStringLiteral("The file could not be read: %1.").arg(file.errorString()));
    const qint64 size = file.size();
    // The limit matches the one in writeMedia, which streams only above the threshold, so contents
    // passed on from here are written whole. With exactly the threshold's size, both functions
    // choose the whole write.
    if (size <= EnvelopeStreams::streamingThreshold) {
        QCoro::Task<> writing = writeMedia(path, file.read(size), name);
        co_await writing;
        co_return;
    }
    // This handle served to check that the file opens and to learn its size; the upload opens its
    // own. The local file must therefore stay in place until the upload ends.
    file.close();
    QCoro::Task<> writing = writeEnvelopeStream(path, name, [localPath]() -> std::unique_ptr<QIODevice> {
        // Opened afresh for every attempt; one that cannot be read gives no bytes and fails the upload.
        auto reopened = std::make_unique<QFile>(localPath);
        reopened->open(QIODevice::ReadOnly);
        return reopened;
    }, size, false);
    co_await writing;
}

// The length of the upload is worked out from name and size before any content is read, so size
// must be the exact number of bytes the devices from content deliver.
QCoro::Task<> PodMediaService::writeEnvelopeStream(QString path, QString name, ContentDevice content, qint64 size, bool overwrite)
{
    auto self = shared_from_this();
    PodFiles::WriteOptions options;
    options.overwrite = overwrite;
    options.pathType = PathType::relativeToPod;
    // Each call builds a new Source on a new device, so no read position carries over from one to
    // the next. The values are captured by copy because the source is handed on to writeStream.
    PodFiles::ContentSource source = [name, content, size] { return std::make_unique<EnvelopeStreams::Source>(name, content(), size); };
    QCoro::Task<> writing = PodFiles::writeStream(m_session, path, std::move(source), EnvelopeStreams::encodedSize(name, size), options);
    co_await writing;
}

// The address needs its final "/" because that is what marks a folder in a pod: ".../photos" is
// checked as ".../photos/". A false result covers an undecided check too, so it does not prove
// that the folder is absent; ensureFolder tells the two apart.
QCoro::Task<bool> PodMediaService::folderExists(QString url)
{
    if (!url.endsWith(u'/'))
        url += u'/';
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(m_session, url, false);
    co_return co_await checking == ResourceStatus::exist;
}

QCoro::Task<bool> PodMediaService::fileExists(QString url)
{
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(m_session, url, true);
    co_return co_await checking == ResourceStatus::exist;
}

QCoro::Task<> PodMediaService::ensureFolder(QString url)
{
    auto self = shared_from_this();
    if (!url.endsWith(u'/'))
        url += u'/';
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(m_session, url, false);
    const ResourceStatus status = co_await checking;
    if (status == ResourceStatus::exist)
        co_return;
    // Anything but a definite "not there" leaves the folder alone: the server would make a
    // randomly named sibling of one that exists.
    if (status != ResourceStatus::notExist)
        throw PodMediaException(QStringLiteral("Could not tell whether the folder exists, so it was not created."));
    QCoro::Task<> creating = PodResources::createDir(m_session, url);
    co_await creating;
}

// Draws random names until the server reports one as not existing. The check uses the full
// address, where folderUrl supplies the "/", but the result is a path under folder, as writeMedia
// expects. Nothing is created here, so the path is known to be free only at the time of the check.
QCoro::Task<QString> PodMediaService::newStoredPath(QString folder, QString name)
{
    auto self = shared_from_this();
    const QString url = folderUrl(folder);
    for (;;) {
        const QString candidate = RandomNames::storedMediaName(name);
        QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(m_session, url + candidate, true, true);
        const ResourceStatus status = co_await checking;
        if (status == ResourceStatus::notExist)
            co_return folder + u'/' + candidate;
        // Only a name that is taken leads to another draw. An undecided answer ends the loop with
        // an error, since otherwise an unreachable server could keep it running without end.
        if (status != ResourceStatus::exist)
            throw PodMediaException(QStringLiteral("Could not tell whether a new file name is free in this folder."));
    }
}
