/*
 * Looks for a second copy of a file that was just stored and settles it in two stages. settle
 * first gathers candidates from the names table, then compares the contents of those the folder
 * listing shows with the local file. A match removes the new file, then its name, then its key;
 * without a match, or when the removal fails, a shared name is changed through renameApart.
 * SessionEndedError is passed up to the caller, while a failed listing, removal or renaming is
 * logged and leaves the file in place.
 */
#include "import/DisplacedCopies.h"

#include "core/Log.h"
#include "import/ImportNames.h"
#include "import/StoredCopies.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodResources.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"

#include <QtCore/QSet>

namespace {

// The folder's other media files the table names `name`.
QSet<QString> holdersOf(const MediaNames &names, const QString &folder, const QString &path, const QString &name)
{
    QSet<QString> holders;
    const QString prefix = folder + u'/';
    const QMap<QString, QString> &table = names.tables().names;
    // The map is sorted by key, so the folder's entries stand together: lowerBound jumps to the
    // first and the loop ends at the first key without the prefix. The slash in the prefix
    // matters: for folder a/b it keeps a/bc/x out.
    for (auto entry = table.lowerBound(prefix); entry != table.cend() && entry.key().startsWith(prefix); ++entry) {
        const QString storedName = entry.key().mid(prefix.size());
        // The file at path itself is passed over; otherwise it would be compared with its own
        // source and removed as a copy.
        if (entry.value() == name && entry.key() != path && RandomNames::isRandomStoredName(storedName))
            holders.insert(entry.key());
    }
    return holders;
}

// Whether the file is gone from the pod: removed now, or certainly not there after a failure.
QCoro::Task<bool> removeFile(PodSessionPtr session, QString url)
{
    try {
        QCoro::Task<> deleting = PodResources::deleteResource(session, url, ResourceContentType::turtleText);
        co_await deleting;
        co_return true;
    } catch (const ResourceNotExistException &) {
        // A file that is already gone counts as removed, so its name and key are cleaned up as
        // well.
        co_return true;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "could not remove a second copy " << url << ": " << failure.what();
    }
    // The answer may have been lost after the server removed it.
    try {
        // Only a clear notExist counts as gone. Another status or a failed check reports the file
        // as still there, and settle then keeps its name and key.
        QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url, true, true);
        co_return co_await checking == ResourceStatus::notExist;
    } catch (const ResourceNotExistException &) {
        co_return true;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace

namespace DisplacedCopies {

QCoro::Task<Settled> settle(std::shared_ptr<PodMediaService> media, QString folder, QString path, QString name, QString wanted,
                            QString localPath, QSet<QString> unstoredAtStart)
{
    // The file under the wanted name was named before this import's names were written.
    QSet<QString> earlier = wanted.isEmpty() ? QSet<QString>() : holdersOf(media->names(), folder, path, wanted);
    QSet<QString> sharing = holdersOf(media->names(), folder, path, name);
    // Sharing a name matters only with files that were named but not stored when the folder was
    // listed; other holders of the name are dropped here.
    sharing.intersect(unstoredAtStart);
    if (earlier.isEmpty() && sharing.isEmpty())
        co_return Settled{};
    QList<MediaItem> listed;
    try {
        QCoro::Task<QList<MediaItem>> listing = media->listFolder(folder);
        listed = co_await listing;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "could not list " << folder << " to look for a second copy: " << failure.what();
        co_return Settled{};
    }
    bool copied = false;
    bool shared = false;
    for (const MediaItem &item : std::as_const(listed)) {
        if (item.isFolder() || (!earlier.contains(item.path()) && !sharing.contains(item.path())))
            continue;
        // A file named but not stored yet is not listed: it may be one a killed import left.
        shared = shared || sharing.contains(item.path());
        QCoro::Task<bool> comparing = StoredCopies::holdsSameBytes(media, item, localPath);
        // The result is needed after the loop, and the first match ends it: one equal file is
        // enough to make this one a second copy.
        if ((copied = co_await comparing))
            break;
    }
    if (copied) {
        // The last part of path is the stored file name: a/b/x gives x, which is appended to the
        // folder's URL.
        QCoro::Task<bool> removing = removeFile(media->session(), media->folderUrl(folder) + path.section(u'/', -1));
        if (co_await removing) {
            // Left behind only when these fail; the next sweep of what imports left takes them.
            QCoro::Task<> unnaming = media->names().forget({path});
            co_await unnaming;
            try {
                QCoro::Task<> unkeying = KeyManager::of(media->session()).removeIndividualKeys({path});
                co_await unkeying;
            } catch (const SessionEndedError &) {
                throw;
            } catch (const std::exception &failure) {
                QUELVIO_WARN << "could not remove the key of a second copy: " << failure.what();
            }
            co_return Settled{true, std::nullopt};
        }
        QUELVIO_WARN << "kept " << path << ", a second copy of a file another installation added at the same time";
    }
    // A candidate found only under the wanted name calls for no renaming, as this file already
    // goes by another name.
    if (!shared)
        co_return Settled{};
    try {
        QCoro::Task<std::optional<QString>> renaming = media->names().renameApart(path, name, ImportNames::freeName);
        const std::optional<QString> now = co_await renaming;
        // No value or an unchanged name is not reported as a renaming.
        if (now && *now != name)
            co_return Settled{false, now};
    } catch (const SessionEndedError &) {
        throw;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not give " << path << " a name of its own: " << failure.what();
    }
    co_return Settled{};
}

} // namespace DisplacedCopies
