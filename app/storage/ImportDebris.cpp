#include "storage/ImportDebris.h"

#include "core/Log.h"
#include "pod/crypto/Crypto.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/EncryptedFileDecoder.h"
#include "pod/keys/EncryptedFileFrame.h"
#include "pod/keys/KeyFiles.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/transport/ServerClock.h"
#include "storage/EncryptedJsonFile.h"
#include "storage/EnvelopeStreams.h"
#include "storage/FolderListing.h"
#include "storage/LibraryFolders.h"
#include "storage/MediaEnvelope.h"
#include "storage/MediaNames.h"
#include "storage/PodKeys.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"

#include <QtCore/QBuffer>
#include <QtCore/QSet>
#include <algorithm>
#include <limits>

namespace {

// How long ago the server last changed the answer's resource, by its own clock; none when it does not say.
std::optional<qint64> ageOf(const PodResponse &response)
{
    const QDateTime changed = ServerClock::parseHttpDate(response.header("Last-Modified"));
    const QDateTime now = ServerClock::parseHttpDate(response.header("Date"));
    if (!changed.isValid() || !now.isValid())
        return std::nullopt;
    return changed.secsTo(now);
}

// A document that does not exist has nothing filed in it: as old as can be.
QCoro::Task<std::optional<qint64>> documentAge(PodSessionPtr session, QString url)
{
    QCoro::Task<PodResponse> asking = session->send({"HEAD", QUrl(url), {{"Cache-Control", "no-cache"}}, {}});
    const PodResponse response = co_await asking;
    if (response.status == 404)
        co_return std::numeric_limits<qint64>::max();
    if (response.status != 200)
        co_return std::nullopt;
    co_return ageOf(response);
}

struct Listed {
    QList<ListingEntry> entries;
    // The server's time of the listing.
    QDateTime now;
};

QCoro::Task<std::optional<Listed>> listWithTime(PodSessionPtr session, QString url)
{
    QCoro::Task<PodResponse> listing = session->send({"GET", QUrl(url), {{"Accept", "text/turtle"}, {"Cache-Control", "no-cache"}}, {}});
    const PodResponse response = co_await listing;
    const QDateTime now = ServerClock::parseHttpDate(response.header("Date"));
    if (response.status != 200 || !now.isValid())
        co_return std::nullopt;
    co_return Listed{FolderListing::parseContainerListing(QString::fromUtf8(response.body)), now};
}

// The media files the import names and keys: random stored names in a folder of the library.
bool isImportedMedia(const QString &path)
{
    const QString folder = path.section(u'/', 0, -2);
    return RandomNames::isRandomStoredName(path.section(u'/', -1)) && !LibraryFolders::importRefusal(folder);
}

// The import writes an envelope with the file's own key and a fresh IV: this frame, whatever the IV.
EncryptedFileFrame importedFrame(const QString &path, const QString &url)
{
    const KeyFiles::EncryptedFile file{path, QByteArray(Crypto::ivBytes, '\0').toBase64(), {}, {}};
    return EncryptedFileFrame::of(file, url);
}

// Whether a whole file of this frame can have the size: one per block of ciphertext does.
bool sizeFits(const EncryptedFileFrame &frame, qint64 size)
{
    const qint64 base64 = size - frame.head.size() - frame.tail.size();
    if (base64 < 4 || base64 % 4 != 0)
        return false;
    const qint64 blocks = base64 / 4 * 3 / Crypto::ivBytes;
    for (qint64 k = std::max<qint64>(1, blocks - 1); k <= blocks + 1; ++k) {
        if (frame.storedSize(k * Crypto::ivBytes - 1) == size)
            return true;
    }
    return false;
}

enum class Verdict { whole, damaged, unknown };

// The key of a stored file; none when this installation cannot find it or the look-up fails.
QCoro::Task<std::optional<QByteArray>> keyOf(PodSessionPtr session, QString url, QString inheritKeyFrom)
{
    try {
        QCoro::Task<std::optional<QByteArray>> finding = PodFiles::findFileKey(session, url, inheritKeyFrom);
        co_return co_await finding;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not look up the key of " << url << ": " << failure.what();
    }
    co_return std::nullopt;
}

// A file read whole, opened as a reader would. A key this installation cannot find says nothing
// of the file: it may be whole.
QCoro::Task<Verdict> openWhole(PodSessionPtr session, QString url, QByteArray stored)
{
    // No photo or video is empty: a file cut off before its first byte decodes to nothing.
    const auto verdictOn = [](const QByteArray &text) { return MediaEnvelope::decode(text).bytes.isEmpty() ? Verdict::damaged : Verdict::whole; };
    std::optional<KeyFiles::EncryptedFile> file;
    try {
        file = KeyFiles::readEncryptedFile(stored, url);
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "a stored file is cut off: " << url << ": " << failure.what();
        co_return Verdict::damaged;
    }
    if (!file)
        co_return verdictOn(stored);
    QCoro::Task<std::optional<QByteArray>> finding = keyOf(session, url, file->inheritKeyFrom);
    const std::optional<QByteArray> key = co_await finding;
    if (!key)
        co_return Verdict::unknown;
    try {
        co_return verdictOn(PodFiles::openFile(*key, std::move(*file)));
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "a stored file does not open: " << url << ": " << failure.what();
    }
    co_return Verdict::damaged;
}

// Reads a file whose size says it may have been cut off: one of a size held in memory whole is
// opened as a reader would; of a larger one the head tells its frame, and the size against
// that frame whether it is whole. A failure to read tells nothing.
QCoro::Task<Verdict> inspect(PodSessionPtr session, QString url, std::optional<qint64> listedSize)
{
    constexpr qint64 headBytes = 64 * 1024;
    std::optional<PodResources::ResourceStart> start;
    try {
        QCoro::Task<std::optional<PodResources::ResourceStart>> reading = PodResources::getResourceStart(session, url, headBytes);
        start = co_await reading;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not read the start of " << url << ": " << failure.what();
        co_return Verdict::unknown;
    }
    if (!start)
        co_return Verdict::unknown;
    const qint64 size = start->size >= 0 ? start->size : listedSize.value_or(0);
    if (start->size < 0 || size <= EnvelopeStreams::streamingThreshold) {
        QByteArray stored;
        try {
            QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
            stored = co_await reading;
        } catch (const SessionEndedError &) {
            throw;
        } catch (const std::exception &failure) {
            QUELVIO_WARN << "could not read " << url << ": " << failure.what();
            co_return Verdict::unknown;
        }
        QCoro::Task<Verdict> opening = openWhole(session, url, std::move(stored));
        co_return co_await opening;
    }
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EncryptedFileDecoder decoder(url, &sink);
    try {
        decoder.feed(start->bytes);
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "a stored file has a damaged head: " << url << ": " << failure.what();
        co_return Verdict::damaged;
    }
    // Another writer's layout, or a head longer than what was read: nothing certain.
    if (!decoder.needsKey())
        co_return Verdict::unknown;
    const EncryptedFileFrame frame = EncryptedFileFrame::of(decoder.header(), url);
    if (!start->bytes.startsWith(frame.head))
        co_return Verdict::unknown;
    co_return sizeFits(frame, size) ? Verdict::whole : Verdict::damaged;
}

// Pod-relative paths of imported media files, by their folder.
QMap<QString, QStringList> byFolder(const QStringList &paths)
{
    QMap<QString, QStringList> folders;
    for (const QString &path : paths) {
        if (isImportedMedia(path))
            folders[path.section(u'/', 0, -2)].append(path);
    }
    return folders;
}

QCoro::Task<ImportDebris::Swept> sweep(std::shared_ptr<PodMediaService> media, std::optional<QString> onlyFolder, qint64 minAgeSecs)
{
    ImportDebris::Swept swept;
    const PodSessionPtr session = media->session();
    QCoro::Task<> priming = media->keys().prime();
    co_await priming;
    if (!media->keys().isUnlocked())
        co_return swept;
    // Fresh: the decision is taken against what the pod holds now.
    media->names().forgetLoaded();
    QCoro::Task<> loading = media->names().ensureLoaded();
    co_await loading;
    if (!media->names().isLoaded())
        co_return swept;
    KeyManager &keys = KeyManager::of(session);
    QCoro::Task<QStringList> listingKeys = keys.filedKeyPaths();
    const QStringList keyPaths = co_await listingKeys;
    const QSet<QString> filed(keyPaths.begin(), keyPaths.end());
    QCoro::Task<std::optional<qint64>> agingNames = documentAge(session, EncryptedJsonFile(MediaNames::documentName, false).url(*session));
    const std::optional<qint64> namesAge = co_await agingNames;
    QCoro::Task<std::optional<qint64>> agingKeys = documentAge(session, getFileUrl(getIndKeyPath(), session->webId()));
    const std::optional<qint64> keysAge = co_await agingKeys;

    const QMap<QString, QStringList> named = byFolder(media->names().tables().names.keys());
    const QMap<QString, QStringList> keyed = byFolder(keyPaths);
    QStringList folders;
    if (onlyFolder) {
        folders.append(*onlyFolder);
    } else {
        folders = named.keys() + keyed.keys();
        folders.removeDuplicates();
    }
    QStringList unnamed;
    QStringList unkeyed;
    for (const QString &folder : std::as_const(folders)) {
        const QString folderUrl = media->folderUrl(folder);
        QCoro::Task<std::optional<Listed>> listing = listWithTime(session, folderUrl);
        const std::optional<Listed> listed = co_await listing;
        if (!listed) {
            QUELVIO_LOG << "left the debris of " << folder << " alone: the server did not list it with its time";
            continue;
        }
        QSet<QString> stored;
        // The folder is quiet when no file in it is younger than the threshold; unknown when one shows no time.
        bool quiet = true;
        for (const ListingEntry &entry : listed->entries) {
            if (entry.isContainer)
                continue;
            const QString name = FolderListing::decodeName(entry.name);
            stored.insert(name);
            const std::optional<qint64> age = entry.modified ? std::optional<qint64>(entry.modified->secsTo(listed->now)) : std::nullopt;
            if (!age || *age < minAgeSecs) {
                quiet = false;
                continue;
            }
            const QString path = folder + u'/' + name;
            if (!isImportedMedia(path))
                continue;
            const QString url = folderUrl + entry.name;
            if (entry.size && sizeFits(importedFrame(path, url), *entry.size))
                continue;
            QCoro::Task<Verdict> inspecting = inspect(session, url, entry.size);
            if (co_await inspecting != Verdict::damaged)
                continue;
            try {
                QCoro::Task<> deleting = PodResources::deleteResource(session, url, ResourceContentType::turtleText);
                co_await deleting;
            } catch (const ResourceNotExistException &) {
            } catch (const SessionEndedError &) {
                throw;
            } catch (const std::exception &failure) {
                QUELVIO_WARN << "could not remove a damaged file " << url << ": " << failure.what();
                continue;
            }
            stored.remove(name);
            swept.envelopes.append(path);
            unnamed.append(path);
            unkeyed.append(path);
        }
        if (!quiet)
            continue;
        if (namesAge && *namesAge >= minAgeSecs) {
            for (const QString &path : named.value(folder)) {
                if (!stored.contains(path.section(u'/', -1)) && !unnamed.contains(path))
                    unnamed.append(path);
            }
        }
        if (keysAge && *keysAge >= minAgeSecs) {
            for (const QString &path : keyed.value(folder)) {
                if (!stored.contains(path.section(u'/', -1)) && !unkeyed.contains(path))
                    unkeyed.append(path);
            }
        }
    }

    QCoro::Task<> unnaming = media->names().forget(unnamed);
    co_await unnaming;
    for (const QString &path : std::as_const(unnamed)) {
        if (!media->names().nameOf(path))
            swept.names.append(path);
    }
    if (!unkeyed.isEmpty()) {
        try {
            QCoro::Task<> unkeying = keys.removeIndividualKeys(unkeyed);
            co_await unkeying;
            for (const QString &path : std::as_const(unkeyed)) {
                if (filed.contains(path))
                    swept.keys.append(path);
            }
        } catch (const SessionEndedError &) {
            throw;
        } catch (const std::exception &failure) {
            QUELVIO_WARN << "could not remove the keys of files never stored: " << failure.what();
        }
    }
    if (!swept.names.isEmpty() || !swept.keys.isEmpty() || !swept.envelopes.isEmpty())
        QUELVIO_LOG << "removed what interrupted imports left: " << swept.names.size() << " names, " << swept.keys.size() << " keys, "
                    << swept.envelopes.size() << " damaged files";
    co_return swept;
}

} // namespace

namespace ImportDebris {

qint64 storedSize(const QString &path, const QString &url, qint64 envelopeBytes)
{
    return importedFrame(path, url).storedSize(envelopeBytes);
}

QCoro::Task<Swept> sweepFolder(std::shared_ptr<PodMediaService> media, QString folder, qint64 minAgeSecs)
{
    QCoro::Task<Swept> sweeping = sweep(std::move(media), std::move(folder), minAgeSecs);
    co_return co_await sweeping;
}

QCoro::Task<Swept> sweepLibrary(std::shared_ptr<PodMediaService> media, qint64 minAgeSecs)
{
    QCoro::Task<Swept> sweeping = sweep(std::move(media), std::nullopt, minAgeSecs);
    co_return co_await sweeping;
}

} // namespace ImportDebris
