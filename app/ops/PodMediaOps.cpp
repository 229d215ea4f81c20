/*
 * Carries out the operations on library items. Those that change media first await settled(), so
 * that moves left by an earlier run are dealt with before a folder is listed and names are
 * compared. Changes of path go through m_moves, while duplicating and deleting work on the pod
 * directly and clean up after themselves. rename() and moveInto() return former paths with their
 * new ones, and an empty map means that only the shown name changed. Downloads only read from the
 * pod and skip the settling.
 */
#include "ops/PodMediaOps.h"

#include "core/Log.h"
#include "library/MediaKind.h"
#include "media/MediaRenditions.h"
#include "ops/MediaOpNames.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/PodDeletion.h"
#include "pod/grants/Grants.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "storage/LibraryFolders.h"
#include "storage/MediaEnvelope.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"
#include "ops/OpsText.h"
#include "storage/StorageErrors.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

namespace {

using OpsText::parentOf;
using OpsText::quoted;
using OpsText::textOf;

// `action` is put into the sentence as a verb: rename gives "only its owner can rename it".
void refuseShared(const MediaItem &item, const QString &action)
{
    if (item.sharedBy())
        throw PodMediaException(QStringLiteral("%1 was shared with you by someone else, so only its owner can %2 it.").arg(quoted(item.name()), action));
}

} // namespace

// m_moves takes the parameters by move, so it has to be initialised after the two copies, which
// the order of declaration in the class decides.
PodMediaOps::PodMediaOps(Storage storage, MediaFollowers followers)
    : m_storage(storage), m_followers(followers), m_moves(std::move(storage), std::move(followers))
{
}

// Settles before each operation until a run leaves nothing pending; from then on it returns at
// once for the life of this object. An exception from settle() reaches the operation that asked.
QCoro::Task<> PodMediaOps::settled()
{
    if (m_settled)
        co_return;
    QCoro::Task<int> settling = m_moves.settle();
    const int left = co_await settling;
    // What stays pending is tried again by the next operation; this one goes ahead, since a
    // pending move touches only its own two paths.
    m_settled = left == 0;
}

// Shown names, not stored ones, and of files only. Files and folders are compared separately, so a
// file may be called the same as a folder beside it.
QCoro::Task<QSet<QString>> PodMediaOps::namesIn(QString folder)
{
    QCoro::Task<QList<MediaItem>> listing = m_storage->listFolder(folder);
    QSet<QString> names;
    for (const MediaItem &item : co_await listing) {
        if (!item.isFolder())
            names.insert(item.name());
    }
    co_return names;
}

// The counterpart of namesIn() for renaming and moving folders.
QCoro::Task<QSet<QString>> PodMediaOps::folderNamesIn(QString folder)
{
    QCoro::Task<QList<MediaItem>> listing = m_storage->listFolder(folder);
    QSet<QString> names;
    for (const MediaItem &item : co_await listing) {
        if (item.isFolder())
            names.insert(item.name());
    }
    co_return names;
}

// A name already in use is refused here, while moveInto() goes on under a name it chooses.
QCoro::Task<QMap<QString, QString>> PodMediaOps::rename(MediaItem item, QString newName)
{
    const Storage storage = m_storage;
    refuseShared(item, QStringLiteral("rename"));
    QCoro::Task<> settling = settled();
    co_await settling;
    const QString parent = parentOf(item.path());
    QCoro::Task<QSet<QString>> listing = item.isFolder() ? folderNamesIn(parent) : namesIn(parent);
    QSet<QString> taken = co_await listing;
    // The item's own name is no clash, so giving it the name it already has is not refused.
    taken.remove(item.name());
    if (taken.contains(newName))
        throw PodMediaException(QStringLiteral("Something called %1 already exists in this folder.").arg(quoted(newName)));
    if (item.isFolder()) {
        // A random stored name does not depend on the shown one, so the names table is all that
        // changes and no path moves. Any other folder is moved within its parent and gets a random
        // stored name there.
        if (RandomNames::isRandomFolderName(item.storedName())) {
            QCoro::Task<> naming = storage->names().set(item.path(), newName);
            co_await naming;
            co_return QMap<QString, QString>{};
        }
        QCoro::Task<QMap<QString, QString>> moving = m_moves.moveFolder(item, parent, newName);
        co_return co_await moving;
    }
    // The name is also inside the envelope, for the people it is shared with: the file is written
    // anew under a fresh stored name rather than rewritten in place.
    QCoro::Task<QString> moving = m_moves.moveFile(item, parent, newName);
    const QString to = co_await moving;
    co_return QMap<QString, QString>{{item.path(), to}};
}

// The refusals come before the settling, so a refused move changes nothing in the pod.
QCoro::Task<QMap<QString, QString>> PodMediaOps::moveInto(MediaItem item, QString folder, QStringList *failures)
{
    // The comparisons below need a path without a trailing slash: a/b// becomes a/b.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    refuseShared(item, QStringLiteral("move"));
    if (const std::optional<QString> refused = LibraryFolders::importRefusal(folder))
        throw PodMediaException(*refused);
    if (parentOf(item.path()) == folder)
        throw PodMediaException(QStringLiteral("%1 is already in that folder.").arg(quoted(item.name())));
    // The added slash keeps siblings apart: with the item at a/b, the target a/b/c is refused and
    // a/bc is not.
    if (item.isFolder() && (folder == item.path() || folder.startsWith(item.path() + u'/')))
        throw PodMediaException(QStringLiteral("%1 cannot be moved into itself.").arg(quoted(item.name())));
    QCoro::Task<> settling = settled();
    co_await settling;
    QCoro::Task<QSet<QString>> listing = item.isFolder() ? folderNamesIn(folder) : namesIn(folder);
    // Chosen after the settling, since a move finished there may have brought a name into this
    // folder.
    const QString name = MediaOpNames::freeName(item.name(), co_await listing);
    if (item.isFolder()) {
        QCoro::Task<QMap<QString, QString>> moving = m_moves.moveFolder(item, folder, name, failures);
        co_return co_await moving;
    }
    QCoro::Task<QString> moving = m_moves.moveFile(item, folder, name, failures);
    co_return QMap<QString, QString>{{item.path(), co_await moving}};
}

// Returns each original with its copy. No journal entry is made: the originals are not touched,
// and a failed copy is handled on the spot.
QCoro::Task<QMap<QString, QString>> PodMediaOps::duplicateAll(QList<MediaItem> files)
{
    const Storage storage = m_storage;
    const PodSessionPtr session = storage->session();
    // All are checked first, so a shared file late in the list cannot stop a batch halfway.
    for (const MediaItem &file : std::as_const(files))
        refuseShared(file, QStringLiteral("duplicate"));
    QCoro::Task<> settling = settled();
    co_await settling;
    // Each folder is listed once and its set grows with every copy. When two files called A lie in
    // one folder, the second name is chosen with the first copy's name already in the set.
    QMap<QString, QSet<QString>> namesByFolder;
    QMap<QString, QString> copies;
    for (const MediaItem &file : std::as_const(files)) {
        // Folders are passed over without an error and have no pair in the result.
        if (file.isFolder())
            continue;
        const QString folder = parentOf(file.path());
        if (!namesByFolder.contains(folder)) {
            QCoro::Task<QSet<QString>> listing = namesIn(folder);
            namesByFolder.insert(folder, co_await listing);
        }
        QSet<QString> &taken = namesByFolder[folder];
        const QString name = MediaOpNames::duplicateName(file.name(), taken);
        taken.insert(name);
        QCoro::Task<PodMediaService::Media> reading = storage->readMedia(file);
        const PodMediaService::Media media = co_await reading;
        QCoro::Task<QString> choosing = storage->newStoredPath(folder, name);
        const QString to = co_await choosing;
        // Kept until after the handler, inside which co_await is not allowed.
        std::exception_ptr failed;
        try {
            QCoro::Task<> naming = storage->names().setAll({{to, name}}, {{file.path(), to}});
            co_await naming;
            QCoro::Task<> writing = storage->writeMedia(to, media.bytes, name);
            co_await writing;
        } catch (const std::exception &) {
            failed = std::current_exception();
        }
        if (failed) {
            // A name without its file lists nothing; the key and the name still go where they can.
            try {
                QCoro::Task<> unkeying = KeyManager::of(session).removeIndividualKeys({to});
                co_await unkeying;
            } catch (const std::exception &problem) {
                QUELVIO_WARN << "could not remove the key of a copy not made: " << textOf(problem);
            }
            QCoro::Task<> unnaming = storage->names().forget({to});
            co_await unnaming;
            // Ends the whole batch: copies made before this one stay, and later files are not
            // tried.
            std::rethrow_exception(failed);
        }
        QCoro::Task<> copying = MediaRenditions::copy(storage, file.path(), to);
        co_await copying;
        copies.insert(file.path(), to);
    }
    co_return copies;
}

// Paths of the files at any depth, without the folders themselves.
QCoro::Task<QStringList> PodMediaOps::filesUnder(MediaItem folder)
{
    QCoro::Task<QList<MediaItem>> listing = m_storage->listFolder(folder.path());
    QStringList files;
    for (const MediaItem &child : co_await listing) {
        if (child.isFolder()) {
            QCoro::Task<QStringList> descending = filesUnder(child);
            files += co_await descending;
        } else {
            files.append(child.path());
        }
    }
    co_return files;
}

// Files go in a first pass and folders in a second. A failure is noted under the item's stored
// name and does not stop the others. Keys, renditions, names and followers are cleared at the end
// in one go, and only for what was deleted.
QCoro::Task<BatchDeleteResult> PodMediaOps::deleteAll(QString folder, QList<MediaItem> items)
{
    const Storage storage = m_storage;
    const PodSessionPtr session = storage->session();
    const QString webId = session->webId();
    QCoro::Task<> settling = settled();
    co_await settling;
    // Gathered now, because a deleted folder can no longer be listed. Folders shared by someone
    // else are not looked into.
    QStringList inside;
    for (const MediaItem &item : std::as_const(items)) {
        if (item.isFolder() && !item.sharedBy()) {
            QCoro::Task<QStringList> gathering = filesUnder(item);
            inside += co_await gathering;
        }
    }
    // The permission log says which files were ever shared: only theirs need revoking, so an
    // unshared file costs one request.
    QSet<QString> shared;
    // An unreadable log is not fatal: nothing is revoked and the deletion goes ahead.
    try {
        QCoro::Task<QList<PermissionLogEntry>> history = Grants::sharedResourcesHistory(session, folder);
        for (const PermissionLogEntry &entry : co_await history)
            shared.insert(entry.url);
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not read the permission log before deleting: " << textOf(failure);
    }

    BatchDeleteResult result;
    QList<MediaItem> deleted;
    QStringList deletedFiles;
    for (const MediaItem &item : std::as_const(items)) {
        if (item.isFolder())
            continue;
        // Items are addressed as direct children of `folder`: a/b with the stored name c gives
        // a/b/c.
        const QString path = folder + u'/' + item.storedName();
        const QString url = getFileUrl(path, webId);
        QString failure;
        try {
            // Thrown inside the try, so it becomes this file's failure and the others go on.
            if (isFileProtected(url))
                throw PodError(QStringLiteral("Delete protected file is not allowed"));
            // Revoking comes first, while the file is still there. A QuelvioError from it is only
            // logged; another exception reaches the outer handler, and the file is then reported
            // and not deleted.
            if (shared.contains(url)) {
                try {
                    QCoro::Task<SolidFunctionCallStatus> revoking = Grants::revokePermissionToRecipients(session, url, true, true);
                    co_await revoking;
                } catch (const QuelvioError &error) {
                    QUELVIO_WARN << "could not revoke the sharing of a file before deleting it: " << error.text();
                }
            }
            QCoro::Task<> deleting = PodResources::deleteResource(session, url, ResourceContentType::any);
            co_await deleting;
        } catch (const ResourceNotExistException &) {
            // Already gone: what was wanted.
        } catch (const std::exception &error) {
            failure = textOf(error);
        }
        // A file found missing also arrives with an empty failure, so what is still kept about it
        // is cleared too.
        if (failure.isEmpty()) {
            deleted.append(item);
            deletedFiles.append(path);
        } else {
            result.addFailure(item.storedName(), failure);
        }
    }
    for (const MediaItem &item : std::as_const(items)) {
        if (!item.isFolder())
            continue;
        QString failure;
        // A missing folder counts as deleted, like a missing file.
        try {
            QCoro::Task<> deleting = PodDeletion::deleteContainerByUrl(session, getDirUrl(folder + u'/' + item.storedName(), webId));
            co_await deleting;
        } catch (const ResourceNotExistException &) {
        } catch (const std::exception &error) {
            failure = textOf(error);
        }
        if (failure.isEmpty())
            deleted.append(item);
        else
            result.addFailure(item.storedName(), failure);
    }

    QStringList deletedPaths;
    QSet<QString> deletedFolders;
    for (const MediaItem &item : std::as_const(deleted)) {
        deletedPaths.append(item.path());
        // With the slash, a/b/ matches a/b/x but not a/bc/x.
        if (item.isFolder())
            deletedFolders.insert(item.path() + u'/');
    }
    // Files of a folder whose deletion failed are left out: they may still exist and need their
    // keys.
    QStringList insideDeleted;
    for (const QString &file : std::as_const(inside)) {
        if (std::any_of(deletedFolders.cbegin(), deletedFolders.cend(), [&file](const QString &prefix) { return file.startsWith(prefix); }))
            insideDeleted.append(file);
    }
    try {
        QCoro::Task<> unkeying = KeyManager::of(session).removeIndividualKeys(deletedFiles + insideDeleted);
        co_await unkeying;
    } catch (const std::exception &failure) {
        // A key left behind opens nothing: the file is gone.
        QUELVIO_WARN << "could not remove the keys of deleted files: " << textOf(failure);
    }
    QCoro::Task<> forgetting = MediaRenditions::forget(storage, deleted, insideDeleted);
    co_await forgetting;
    QCoro::Task<> unnaming = storage->names().forget(deletedPaths);
    co_await unnaming;
    // If no item was deleted, nothing inside one was either, and the follower is not called. Its
    // answer is not used, as the files are gone in any case.
    if (m_followers.forget && !deletedPaths.isEmpty()) {
        QCoro::Task<bool> following = m_followers.forget(deletedPaths + insideDeleted);
        co_await following;
    }
    co_return result;
}

// Returns nothing when the envelope already carries a name. Otherwise the file is moved, and the
// caller has to go on with the returned path because the former one no longer exists.
QCoro::Task<std::optional<QString>> PodMediaOps::ensureNameInside(QString path)
{
    const Storage storage = m_storage;
    QCoro::Task<> settling = settled();
    co_await settling;
    QCoro::Task<QString> reading = PodFiles::readPod(storage->session(), path, PathType::relativeToPod);
    const MediaEnvelope::Contents contents = MediaEnvelope::decode((co_await reading).toUtf8());
    if (contents.name)
        co_return std::nullopt;
    QCoro::Task<> loading = storage->names().ensureLoaded();
    co_await loading;
    const QString storedName = path.section(u'/', -1);
    // The name in the table comes first; without one, a name is made from the stored name.
    const QString name = storage->names().nameOf(path).value_or(MediaKinds::displayNameOf(storedName));
    // Built from the path alone, with no sharer set, so moveFile() does not refuse it. The path
    // has to be one in the user's own pod.
    MediaItem::Fields fields;
    fields.path = path;
    fields.storedName = storedName;
    fields.name = name;
    fields.url = getFileUrl(path, storage->session()->webId());
    fields.encrypted = MediaItem::isEncryptedStoredName(storedName);
    // The folder stays the same, so moveFile() takes a fresh stored path, and writing the file
    // anew puts the name into the envelope.
    QCoro::Task<QString> moving = m_moves.moveFile(MediaItem(std::move(fields)), parentOf(path), name);
    co_return co_await moving;
}

// For a shared item the name inside the envelope wins if there is one; for the user's own items it
// is ignored.
QString PodMediaOps::downloadName(const MediaItem &item, const std::optional<QString> &nameInside)
{
    const QString name = item.sharedBy() && nameInside ? *nameInside : item.name();
    return MediaOpNames::localFileName(name, item.storedName());
}

// An existing local file is checked for first, so nothing is read from the pod for a download that
// is refused.
QCoro::Task<> PodMediaOps::download(MediaItem item, QString localPath, bool replace)
{
    const Storage storage = m_storage;
    if (!replace && QFileInfo::exists(localPath))
        throw PodMediaException(QStringLiteral("There is already a file called %1 there, and it was left as it is.").arg(quoted(QFileInfo(localPath).fileName())));
    QCoro::Task<PodMediaService::Media> reading = storage->readMedia(item);
    const PodMediaService::Media media = co_await reading;
    // QSaveFile writes to a temporary file and puts it in place at commit(). If a step fails, a
    // file already at this path stays as it was.
    QSaveFile output(localPath);
    // The steps run from left to right and stop at the first failure. A short write counts as one:
    // 10 of 12 bytes written are not committed.
    if (!output.open(QIODevice::WriteOnly) || output.write(media.bytes) != media.bytes.size() || !output.commit())
        throw PodMediaException(QStringLiteral("%1 could not be written: %2").arg(quoted(localPath), output.errorString()));
}

// Returns the local paths of the files written, without the folders. An error ends the download,
// and what was saved so far stays on disk.
QCoro::Task<QStringList> PodMediaOps::downloadFolder(MediaItem folder, QString localFolder)
{
    // mkpath() also succeeds when the folder is already there, so files may be added to an
    // existing one.
    if (!QDir().mkpath(localFolder))
        throw PodMediaException(QStringLiteral("The folder %1 could not be made.").arg(quoted(localFolder)));
    QCoro::Task<QList<MediaItem>> listing = m_storage->listFolder(folder.path());
    QStringList written;
    for (const MediaItem &child : co_await listing) {
        if (child.isFolder()) {
            // The local path is chosen when the child's turn comes, with its earlier siblings
            // already on disk, so names that become equal locally can be told apart.
            QCoro::Task<QStringList> descending =
                downloadFolder(child, MediaOpNames::freeLocalPath(localFolder, MediaOpNames::localFileName(child.name())));
            written += co_await descending;
            continue;
        }
        // No name from inside the envelope is passed, so a shared file is saved under its item's
        // name too.
        const QString target = MediaOpNames::freeLocalPath(localFolder, downloadName(child, std::nullopt));
        QCoro::Task<> saving = download(child, target);
        co_await saving;
        written.append(target);
    }
    co_return written;
}
