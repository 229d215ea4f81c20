/*
 * Moves media by copying, switching and then deleting. moveFile() and moveFolder() put an entry in
 * the journal, write the copy under its new path and hand over to finishFile() or finishFolder(),
 * which repoint hearts and albums, remove what belonged to the former path and drop the entry.
 * undoFile() and undoFolder() take away the new side instead. settle() reads the entries left by
 * interrupted runs and finishes, undoes or leaves each. An entry has to exist before its copy
 * does, or an interrupted move could not be found again.
 */
#include "ops/PodMediaMoves.h"

#include "core/Log.h"
#include "media/MediaRenditions.h"
#include "media/RenditionNames.h"
#include "pod/crypto/Crypto.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/PodDeletion.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "storage/FolderListing.h"
#include "storage/MediaEnvelope.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"
#include "ops/OpsText.h"
#include "storage/StorageErrors.h"

namespace {

using OpsText::parentOf;
using OpsText::quoted;
using OpsText::textOf;

// Whether both paths lead to the same rendition key. It is asked before renditions are forgotten:
// with a shared key, forgetting those of one path would take them from the other.
bool sameRenditions(const QString &from, const QString &to)
{
    // Two empty optionals would compare equal, so a path without a key is ruled out first.
    const std::optional<QString> fromKey = RenditionNames::keyOf(from);
    return fromKey && fromKey == RenditionNames::keyOf(to);
}

// Auxiliary resources of a container, which go with it and are no children of the library.
bool isAuxiliary(const QString &name)
{
    return name == u".acl" || name == u".meta";
}

// Takes a stored exception because the callers log it after their catch block has ended and
// rethrow the same one once the undo has run.
void logTakenBack(const std::exception_ptr &failed)
{
    // Rethrowing is how the text of a stored exception is reached. The callers store only what
    // they caught as std::exception, so nothing else can leave from here.
    try {
        std::rethrow_exception(failed);
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "a move failed and is taken back: " << textOf(failure);
    }
}

} // namespace

// The journal is built from m_storage because the parameter has been moved from by then. This
// relies on m_storage being declared before m_journal, since members are initialised in that
// order.
PodMediaMoves::PodMediaMoves(Storage storage, MediaFollowers followers)
    : m_storage(std::move(storage)), m_followers(std::move(followers)), m_journal(m_storage->session(), m_storage->keys())
{
}

// Returns the failure's text instead of throwing, so that finishFolder() can go on with the next
// file. Only a failed deletion is reported; a key that cannot be removed afterwards is logged and
// the result stays empty.
QCoro::Task<QString> PodMediaMoves::deleteFormerFile(QString path)
{
    try {
        QCoro::Task<> deleting = PodDeletion::deleteFile(m_storage->session(), getFileUrl(path, m_storage->session()->webId()));
        co_await deleting;
        co_return QString();
    } catch (const ResourceNotExistException &) {
        // Deleted by a run that ended before it removed the key: the key goes now.
    } catch (const std::exception &failure) {
        co_return textOf(failure);
    }
    // Reached only when the file was already missing; an ordinary deletion has returned by now.
    try {
        QCoro::Task<> unkeying = KeyManager::of(m_storage->session()).removeIndividualKeys({path});
        co_await unkeying;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not remove the key of a file already deleted: " << textOf(failure);
    }
    co_return QString();
}

// The whole file is held in memory between reading and writing. It is read before the journal
// entry is made, so an unreadable file fails with nothing to undo.
QCoro::Task<QString> PodMediaMoves::moveFile(MediaItem item, QString folder, QString name, QStringList *failures)
{
    const Storage storage = m_storage;
    if (item.sharedBy())
        throw PodMediaException(QStringLiteral("%1 was shared with you by someone else, so only its owner can move or rename it.").arg(quoted(item.name())));
    const QString from = item.path();
    QCoro::Task<PodMediaService::Media> reading = storage->readMedia(item);
    const PodMediaService::Media media = co_await reading;
    QString to;
    // A random stored name is kept when the folder changes: a/X moved to b becomes b/X. In the
    // same folder that would give the former path again, so a rename asks for a fresh stored path,
    // as does a file whose stored name is not random.
    if (folder != parentOf(from) && RandomNames::isRandomStoredName(item.storedName())) {
        to = folder + u'/' + item.storedName();
    } else {
        QCoro::Task<QString> choosing = storage->newStoredPath(folder, name);
        to = co_await choosing;
    }
    // From this entry on, a run that is cut short leaves something settle() can act on, whether or
    // not the copy was written.
    PendingMove move;
    move.from = from;
    move.to = to;
    move.name = name;
    QCoro::Task<> recording = m_journal.record(move);
    co_await recording;

    // A coroutine cannot co_await inside a catch handler, so the exception is kept and the undo
    // runs after the block.
    std::exception_ptr failed;
    try {
        // The name is set before the file is written, so the copy has its shown name from the
        // moment it exists.
        QCoro::Task<> naming = storage->names().setAll({{to, name}}, {{from, to}});
        co_await naming;
        QCoro::Task<> writing = storage->writeMedia(to, media.bytes, name);
        co_await writing;
    } catch (const std::exception &) {
        failed = std::current_exception();
    }
    if (failed) {
        logTakenBack(failed);
        QCoro::Task<> undoing = undoFile(move);
        co_await undoing;
        std::rethrow_exception(failed);
    }
    // An exception here or while grants are carried leaves both files and the journal entry in
    // place; settle() then checks the copy and goes on from there.
    QCoro::Task<> copying = MediaRenditions::copy(storage, from, to);
    co_await copying;
    // The follower may be unset, and then no grants are carried. Problems it returns do not stop
    // the move, and without a `failures` list they are dropped.
    if (m_followers.carryAccess) {
        const QString webId = storage->session()->webId();
        QCoro::Task<QStringList> carrying = m_followers.carryAccess(getFileUrl(from, webId), getFileUrl(to, webId));
        for (const QString &problem : co_await carrying) {
            if (failures)
                failures->append(name + QStringLiteral(": ") + problem);
        }
    }
    try {
        QCoro::Task<> finishing = finishFile(move);
        co_await finishing;
    } catch (const std::exception &) {
        failed = std::current_exception();
    }
    if (failed) {
        logTakenBack(failed);
        QCoro::Task<> undoing = undoFile(move);
        co_await undoing;
        std::rethrow_exception(failed);
    }
    co_return to;
}

// From here on the new copy is whole: a failure leaves both, never neither.
QCoro::Task<> PodMediaMoves::finishFile(PendingMove move)
{
    const Storage storage = m_storage;
    // A follower answering false stops the move before anything of the former file is deleted.
    if (m_followers.retarget) {
        QCoro::Task<bool> retargeting = m_followers.retarget({{move.from, move.to}});
        if (!co_await retargeting)
            throw PodMediaException(QStringLiteral("Your hearts and albums could not be saved, so %1 was left as it was.").arg(quoted(move.name)));
    }
    QCoro::Task<QString> deleting = deleteFormerFile(move.from);
    const QString failure = co_await deleting;
    if (!failure.isEmpty()) {
        // Both copies stay, and the names table already knows the new one: nothing to finish later.
        QCoro::Task<> dropping = m_journal.drop(move.from);
        co_await dropping;
        throw PodMediaException(QStringLiteral("A copy of %1 was made, but the original could not be removed: %2").arg(quoted(move.name), failure));
    }
    // With the same key on both paths the renditions now serve the new file and have to stay.
    if (!sameRenditions(move.from, move.to)) {
        QCoro::Task<> forgetting = MediaRenditions::forget(storage, {}, {move.from});
        co_await forgetting;
    }
    QCoro::Task<> unnaming = storage->names().forget({move.from});
    co_await unnaming;
    // Dropped after the cleanup: if a run ends between the deletion and this point, settle() finds
    // the former file missing and finishes the rest.
    QCoro::Task<> dropping = m_journal.drop(move.from);
    co_await dropping;
}

// Best effort: takes away what a move made, leaving the former file as the one copy.
QCoro::Task<> PodMediaMoves::undoFile(PendingMove move)
{
    const Storage storage = m_storage;
    const PodSessionPtr session = storage->session();
    // One try covers all the steps, so the first failure skips the rest, including the dropping of
    // the entry. It is only logged, which lets moveFile() rethrow the error that started the undo.
    try {
        // The reverse pair, new path to former. It is sent even when the forward switch was never
        // reached, and the answer is not looked at.
        if (m_followers.retarget) {
            QCoro::Task<bool> retargeting = m_followers.retarget({{move.to, move.from}});
            co_await retargeting;
        }
        // The copy may never have been written; its key and name still have to be cleared.
        try {
            QCoro::Task<> deleting = PodResources::deleteResource(session, getFileUrl(move.to, session->webId()), ResourceContentType::any);
            co_await deleting;
        } catch (const ResourceNotExistException &) {
        }
        QCoro::Task<> unkeying = KeyManager::of(session).removeIndividualKeys({move.to});
        co_await unkeying;
        // With a shared key the former file still needs these renditions.
        if (!sameRenditions(move.from, move.to)) {
            QCoro::Task<> forgetting = MediaRenditions::forget(storage, {}, {move.to});
            co_await forgetting;
        }
        QCoro::Task<> unnaming = storage->names().forget({move.to});
        co_await unnaming;
        QCoro::Task<> dropping = m_journal.drop(move.from);
        co_await dropping;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "a move that failed could not be taken back yet: " << textOf(failure);
    }
}

// Copies one folder level, calls itself for each subfolder and adds what it did to `copied`. That
// and `failures` are used across suspensions, so the caller must keep both alive until the task is
// done. Nothing is undone here: an exception leaves a partial copy for undoFolder().
QCoro::Task<> PodMediaMoves::copyInto(QString from, QString to, Copied &copied, QStringList *failures)
{
    const Storage storage = m_storage;
    const PodSessionPtr session = storage->session();
    QCoro::Task<> ensuring = storage->ensureFolder(storage->folderUrl(to));
    co_await ensuring;
    const QString url = storage->folderUrl(from);
    // The raw listing is kept because it is parsed twice, into media items and into plain entries.
    // The difference between the two is what would be lost with the folder.
    QCoro::Task<QByteArray> listing = PodResources::getResource(session, url);
    const QString turtle = QString::fromUtf8(co_await listing);
    // tables() is read just below, so the names have to be loaded first.
    QCoro::Task<> loading = storage->names().ensureLoaded();
    co_await loading;
    // Photos, videos and folders: anything else is no media and is not made into an envelope.
    QList<MediaItem> children = FolderListing::itemsOf(turtle, ListedFolder{from, url, false}, storage->names().tables());
    children.removeIf([](const MediaItem &child) { return !child.isFolder() && !child.kind(); });
    // Anything the listing holds that is no child item (a hidden file, one of no known kind)
    // is not copied, so the former folder must not go whole.
    QSet<QString> listedNames;
    for (const MediaItem &child : children)
        listedNames.insert(child.storedName());
    for (const ListingEntry &entry : FolderListing::parseContainerListing(turtle)) {
        // Entries that end in a slash are compared without it: sub/ becomes sub. Otherwise a
        // copied subfolder would count as not copied.
        QString name = FolderListing::decodeName(entry.name);
        if (name.endsWith(u'/'))
            name.chop(1);
        // The set is shared by the whole recursion, so one such entry at any depth makes
        // moveFolder() treat the move as not whole.
        if (!isAuxiliary(name) && !listedNames.contains(name))
            copied.incomplete.insert(from);
    }

    QList<MediaItem> files;
    QList<KeyManager::NewKey> keys;
    // Subfolders are copied in full during this loop; the files of this level are only gathered.
    for (const MediaItem &child : children) {
        if (child.isFolder()) {
            // A random folder name is kept, any other is replaced by a random key. A subfolder
            // Trip copied into b goes to b/K, K being random, and its shown name is carried over
            // in copied.names.
            const QString target = to + u'/' + (RandomNames::isRandomFolderName(child.storedName()) ? child.storedName() : RandomNames::randomKey());
            copied.moves.insert(child.path(), target);
            copied.names.insert(target, child.name());
            QCoro::Task<> descending = copyInto(child.path(), target, copied, failures);
            co_await descending;
            continue;
        }
        files.append(child);
    }
    // Every target is chosen before the first file is written, because the keys are filed by
    // target path.
    for (const MediaItem &file : std::as_const(files)) {
        QString target;
        if (RandomNames::isRandomStoredName(file.storedName())) {
            target = to + u'/' + file.storedName();
        } else {
            QCoro::Task<QString> choosing = storage->newStoredPath(to, file.name());
            target = co_await choosing;
        }
        // `moves` holds folders and files alike. `files` tells finishFolder() which former paths
        // are files, with keys and renditions of their own.
        copied.moves.insert(file.path(), target);
        copied.names.insert(target, file.name());
        copied.files.insert(file.path());
        keys.append({target, Crypto::randomBytes(Crypto::aesKeyBytes)});
    }
    // The keys of the copies in one write of the key file, not one each.
    if (!keys.isEmpty()) {
        QCoro::Task<QList<QByteArray>> filing = KeyManager::of(session).addIndividualKeys(keys);
        co_await filing;
    }
    // One file at a time, so no more than one is held in memory.
    for (const MediaItem &file : std::as_const(files)) {
        const QString target = copied.moves.value(file.path());
        QCoro::Task<PodMediaService::Media> reading = storage->readMedia(file);
        const PodMediaService::Media media = co_await reading;
        QCoro::Task<> writing = storage->writeMedia(target, media.bytes, file.name());
        co_await writing;
        // A random stored name was carried over unchanged and its renditions are not copied; a
        // file given a new stored name needs them under that name.
        if (!RandomNames::isRandomStoredName(file.storedName())) {
            QCoro::Task<> copying = MediaRenditions::copy(storage, file.path(), target);
            co_await copying;
            copied.renditionsCopied.append(file.path());
        }
        if (m_followers.carryAccess) {
            const QString webId = session->webId();
            QCoro::Task<QStringList> carrying = m_followers.carryAccess(getFileUrl(file.path(), webId), getFileUrl(target, webId));
            for (const QString &problem : co_await carrying) {
                if (failures)
                    failures->append(file.name() + QStringLiteral(": ") + problem);
            }
        }
    }
}

// Returns a pair for the folder itself and for everything copied below it. Until the second
// record() a failure is undone; after it the move can only go forward, so an error from
// finishFolder() is passed on without an undo.
QCoro::Task<QMap<QString, QString>> PodMediaMoves::moveFolder(MediaItem item, QString parent, QString name, QStringList *failures)
{
    const Storage storage = m_storage;
    if (item.sharedBy())
        throw PodMediaException(QStringLiteral("%1 was shared with you by someone else, so only its owner can move or rename it.").arg(quoted(item.name())));
    const QString to = parent + u'/' + RandomNames::randomKey();
    PendingMove move;
    move.from = item.path();
    move.to = to;
    move.name = name;
    move.folder = true;
    // Recorded before `copied` is set: settle() undoes a folder move without that flag, whatever
    // part of the copy exists.
    QCoro::Task<> recording = m_journal.record(move);
    co_await recording;
    Copied copied;
    // copyInto() adds only what lies below the folder, so the folder's own pair is put in here.
    copied.moves.insert(item.path(), to);
    copied.names.insert(to, name);
    std::exception_ptr failed;
    try {
        QCoro::Task<> copying = copyInto(item.path(), to, copied, failures);
        co_await copying;
        QCoro::Task<> naming = storage->names().setAll(copied.names, copied.moves);
        co_await naming;
        // The turning point of the move. The entry is recorded again with all that finishFolder()
        // needs, since after a restart the journal is its only source.
        move.copied = true;
        move.moves = copied.moves;
        move.files = copied.files;
        move.whole = copied.incomplete.isEmpty();
        QCoro::Task<> marking = m_journal.record(move);
        co_await marking;
    } catch (const std::exception &) {
        failed = std::current_exception();
    }
    if (failed) {
        logTakenBack(failed);
        QCoro::Task<> undoing = undoFolder(move);
        co_await undoing;
        std::rethrow_exception(failed);
    }
    QCoro::Task<> finishing = finishFolder(move);
    co_await finishing;
    co_return copied.moves;
}

// Works from the entry alone, so moveFolder() and settle() can both call it, also when the former
// folder is already gone.
QCoro::Task<> PodMediaMoves::finishFolder(PendingMove move)
{
    const Storage storage = m_storage;
    const PodSessionPtr session = storage->session();
    // Thrown before any deletion and with the entry still in the journal, so settle() tries again.
    if (m_followers.retarget) {
        QCoro::Task<bool> retargeting = m_followers.retarget(move.moves);
        if (!co_await retargeting)
            throw PodMediaException(QStringLiteral("Your hearts and albums could not be saved, so the move of %1 is not finished yet.").arg(quoted(move.name)));
    }
    QStringList formerFiles(move.files.cbegin(), move.files.cend());
    QString failure;
    // The container goes in one piece only if everything in it was copied. Finding it gone is no
    // failure, as an earlier run may have got that far.
    if (move.whole) {
        try {
            QCoro::Task<> deleting = PodDeletion::deleteContainerByUrl(session, getDirUrl(move.from, session->webId()));
            co_await deleting;
        } catch (const ResourceNotExistException &) {
        } catch (const std::exception &error) {
            failure = textOf(error);
        }
    } else {
        // Only what was copied goes; the former folder keeps what could not be.
        for (const QString &file : std::as_const(formerFiles)) {
            QCoro::Task<QString> deleting = deleteFormerFile(file);
            const QString problem = co_await deleting;
            // The first failure is kept for the message; later files are still tried.
            if (failure.isEmpty())
                failure = problem;
        }
    }
    QCoro::Task<> unkeying = KeyManager::of(session).removeIndividualKeys(formerFiles);
    co_await unkeying;
    QStringList renditionsOf;
    // Where the key is unchanged the renditions now serve the copy, so those files are left out.
    for (const QString &file : std::as_const(formerFiles)) {
        if (!sameRenditions(file, move.moves.value(file)))
            renditionsOf.append(file);
    }
    QCoro::Task<> forgetting = MediaRenditions::forget(storage, {}, renditionsOf);
    co_await forgetting;
    // After a partial move the former folders still exist and keep their names; only the names of
    // the copied files go.
    if (move.whole) {
        QCoro::Task<> unnaming = storage->names().forget({move.from});
        co_await unnaming;
    } else {
        QCoro::Task<> unnaming = storage->names().forget(formerFiles);
        co_await unnaming;
    }
    // Dropped before the failure is thrown: the copy is complete, so an original that stays behind
    // is reported once and not tried again.
    QCoro::Task<> dropping = m_journal.drop(move.from);
    co_await dropping;
    if (!failure.isEmpty())
        throw PodMediaException(QStringLiteral("A copy of %1 was made, but the original could not be removed: %2").arg(quoted(move.name), failure));
}

// Followers are not switched back here: they are retargeted in finishFolder(), and this runs only
// for moves that never got there. An error is logged and leaves the entry for later.
QCoro::Task<> PodMediaMoves::undoFolder(PendingMove move)
{
    const Storage storage = m_storage;
    const PodSessionPtr session = storage->session();
    try {
        QStringList copies;
        try {
            // The names are read before the folder is deleted, since nothing can be listed
            // afterwards. If the folder was never made the list stays empty and the other steps
            // still run.
            QCoro::Task<ContainerListing> listing = PodResources::getResourcesInContainer(session, getDirUrl(move.to, session->webId()));
            for (const ContainerEntry &entry : (co_await listing).files)
                copies.append(move.to + u'/' + entry.name);
            QCoro::Task<> deleting = PodDeletion::deleteContainerByUrl(session, getDirUrl(move.to, session->webId()));
            co_await deleting;
        } catch (const ResourceNotExistException &) {
        }
        QCoro::Task<> unkeying = KeyManager::of(session).removeIndividualKeys(copies);
        co_await unkeying;
        // No listing supplies an item for the copy, so one is made from its path and the folder
        // flag.
        MediaItem::Fields fields;
        fields.path = move.to;
        fields.isFolder = true;
        QCoro::Task<> forgetting = MediaRenditions::forget(storage, {MediaItem(fields)}, {});
        co_await forgetting;
        QCoro::Task<> unnaming = storage->names().forget({move.to});
        co_await unnaming;
        QCoro::Task<> dropping = m_journal.drop(move.from);
        co_await dropping;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "a folder move that failed could not be taken back yet: " << textOf(failure);
    }
}

// Each entry has its own try, so one that fails does not hold up the others.
QCoro::Task<int> PodMediaMoves::settle()
{
    const Storage storage = m_storage;
    const PodSessionPtr session = storage->session();
    QCoro::Task<QList<PendingMove>> reading = m_journal.pending();
    const QList<PendingMove> pending = co_await reading;
    int left = 0;
    for (const PendingMove &move : pending) {
        try {
            // For a folder the recorded flag alone decides; neither copy is examined.
            if (move.folder) {
                if (move.copied) {
                    QCoro::Task<> finishing = finishFolder(move);
                    co_await finishing;
                } else {
                    QCoro::Task<> undoing = undoFolder(move);
                    co_await undoing;
                }
                continue;
            }
            const QString fromUrl = getFileUrl(move.from, session->webId());
            QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, fromUrl, true, true);
            const ResourceStatus former = co_await checking;
            // Without a clear answer, going either way could delete the one good copy, so the move
            // stays pending.
            if (former == ResourceStatus::unknown || former == ResourceStatus::forbidden) {
                ++left;
                continue;
            }
            // The former file is deleted only after the new one was written. Its absence means the
            // cleanup had begun, and an undo would delete the remaining copy.
            bool whole = former == ResourceStatus::notExist;
            if (!whole) {
                // The former copy is there: the new one counts only when it reads whole.
                try {
                    // A copy that cannot be read or decoded, or that decodes to no bytes, counts
                    // as not whole.
                    QCoro::Task<QString> text = PodFiles::readPod(session, move.to, PathType::relativeToPod);
                    const QString stored = co_await text;
                    whole = !MediaEnvelope::decode(stored.toUtf8()).bytes.isEmpty();
                } catch (const PodUnreachableError &) {
                    // Says nothing about the copy, so the outer handler counts the move as left.
                    // Taken for a broken copy, it would lead to the deletion of a file that may be
                    // good.
                    throw;
                } catch (const std::exception &) {
                    whole = false;
                }
            }
            if (whole) {
                // Repeats the naming step of moveFile(), for which the entry carries the shown
                // name.
                QCoro::Task<> naming = storage->names().setAll({{move.to, move.name}}, {{move.from, move.to}});
                co_await naming;
                if (former == ResourceStatus::exist) {
                    QCoro::Task<> copying = MediaRenditions::copy(storage, move.from, move.to);
                    co_await copying;
                }
                QCoro::Task<> finishing = finishFile(move);
                co_await finishing;
            } else {
                QCoro::Task<> undoing = undoFile(move);
                co_await undoing;
            }
        } catch (const std::exception &failure) {
            QUELVIO_WARN << "a move left half done could not be settled yet: " << textOf(failure);
            ++left;
        }
    }
    co_return left;
}
