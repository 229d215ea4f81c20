/*
 * Keeps small and large renditions of the user's media as text files in one folder of the pod, and
 * reads, copies, refiles and removes them there. Writes pass through writeRendition(), which
 * derives the file name from the item's path, and writeText(), which first gets the folder's key
 * in place. Reads try the key-named file and then, until that form is retired, the path-named one.
 * Backfills run detached, one at a time, and log their failures, while direct saves and reads pass
 * theirs to the caller.
 */
#include "media/MediaRenditions.h"

#include "core/AsyncLock.h"
#include "core/Detach.h"
#include "core/Log.h"
#include "core/SingleFlight.h"
#include "library/DemoLibrary.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/PodDeletion.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodResources.h"
#include "storage/PodMediaService.h"

#include <QtCore/QUrl>

namespace {

using Storage = MediaRenditions::Storage;

// Process-wide: the backfill queue, the folder whose key is known to be in place, and the set-up
// of that folder all writers share while it runs.
struct RenditionState {
    // Each backfill holds it from its turn to its end, and backfillsSettled() takes the same lock
    // to wait for them.
    AsyncLock backfillQueue;
    // Empty until a set-up has succeeded. Just one URL is remembered, so a change to another root
    // path prepares that folder afresh.
    QString preparedFolder;
    SingleFlight<bool> folderSetUp;
    bool pathNamedRetired = false;
};

RenditionState &state()
{
    // Created at the first call, so it does not depend on the order in which static objects are
    // initialised.
    static RenditionState instance;
    return instance;
}

QString errorText(const std::exception &failure)
{
    // The application's own errors carry a text of their own; other exceptions offer just what(),
    // read here as UTF-8.
    if (const auto *error = dynamic_cast<const QuelvioError *>(&failure))
        return error->text();
    return QString::fromUtf8(failure.what());
}

// Reads of folders, demo items and items shared by others stop at this test, without a request to
// the pod.
bool hasOwnRenditions(const MediaItem &item)
{
    return !item.isFolder() && !item.sharedBy() && !DemoLibrary::isDemoItem(item);
}

QCoro::Task<> prepareFolder(Storage storage)
{
    const QString url = storage->folderUrl(RenditionNames::folderPath(storage->rootPath()));
    if (state().preparedFolder == url)
        co_return;
    QCoro::Task<bool> settingUp = state().folderSetUp.run([storage, url]() -> QCoro::Task<bool> {
        QCoro::Task<> preparing = PodFiles::setInheritKeyDir(storage->session(), url, false);
        co_await preparing;
        co_return true;
    });
    co_await settingUp;
    // Recorded only after the set-up has finished: if it throws, the URL stays unset and the next
    // writer tries again.
    state().preparedFolder = url;
}

QCoro::Task<> writeText(Storage storage, QString renditionPath, QString text)
{
    // The write below names this folder in inheritKeyFrom, so the folder's key has to exist first.
    QCoro::Task<> preparing = prepareFolder(storage);
    co_await preparing;
    PodFiles::WriteOptions options;
    options.createAcl = false;
    options.overwrite = true;
    options.pathType = PathType::relativeToPod;
    options.inheritKeyFrom = RenditionNames::folderPath(storage->rootPath());
    QCoro::Task<> writing = PodFiles::writePod(storage->session(), renditionPath, std::move(text), options);
    co_await writing;
}

QCoro::Task<> writeRendition(Storage storage, QString path, RenditionLevel level, QString text)
{
    const std::optional<QString> target = RenditionNames::renditionPath(storage->rootPath(), path, RenditionNames::suffixOf(level));
    // A path that gives no rendition name is skipped without an error, so a save can succeed and
    // store nothing.
    if (!target)
        co_return;
    QCoro::Task<> writing = writeText(storage, *target, std::move(text));
    co_await writing;
}

// The text of the item's rendition with the suffix: its key-named file, then (until retired)
// its path-named one; none when neither exists.
QCoro::Task<std::optional<QString>> readRendition(Storage storage, QString path, QString suffix)
{
    const QString root = storage->rootPath();
    QStringList candidates;
    if (const std::optional<QString> first = RenditionNames::renditionPath(root, path, suffix))
        candidates.append(*first);
    else
        co_return std::nullopt;
    if (!state().pathNamedRetired) {
        const std::optional<QString> pathNamed = RenditionNames::pathNamedPath(root, path, suffix);
        // Should both schemes give the same path, a missing file is not asked for twice.
        if (pathNamed && !candidates.contains(*pathNamed))
            candidates.append(*pathNamed);
    }
    for (const QString &candidate : candidates) {
        // Only a missing file leads on to the next candidate. Other failures leave the function,
        // so that a failed request is not mistaken for an item without a rendition.
        try {
            QCoro::Task<QString> reading = PodFiles::readPod(storage->session(), candidate, PathType::relativeToPod);
            co_return co_await reading;
        } catch (const ResourceNotExistException &) {
        }
    }
    co_return std::nullopt;
}

// The earlier video thumbnails had keys of their own, which go with them.
QCoro::Task<> removeEntry(Storage storage, ContainerEntry entry)
{
    if (entry.name.endsWith(RenditionNames::legacyVideoSuffix)) {
        QCoro::Task<> deleting = PodDeletion::deleteFile(storage->session(), entry.url);
        co_await deleting;
    } else {
        // The other renditions are written with the key inherited from the folder, which the
        // remaining files still need, so only the resource itself is deleted.
        QCoro::Task<> deleting = PodResources::deleteResource(storage->session(), entry.url, ResourceContentType::turtleText);
        co_await deleting;
    }
}

// Logs a failure instead of passing it on, so that forget() goes on to the remaining files.
// refileByPath() calls removeEntry() directly because it has to count failures.
QCoro::Task<> deleteEntry(Storage storage, ContainerEntry entry)
{
    try {
        QCoro::Task<> removing = removeEntry(storage, entry);
        co_await removing;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not remove " << entry.name << ": " << errorText(failure);
    }
}

// The files of the rendition folder; none when it does not exist.
QCoro::Task<std::optional<QList<ContainerEntry>>> listRenditionFiles(Storage storage)
{
    const QString url = storage->folderUrl(RenditionNames::folderPath(storage->rootPath()));
    QCoro::Task<bool> checking = storage->folderExists(url);
    // Asked first, so that a pod without a rendition folder gives none and no listing is
    // requested.
    if (!co_await checking)
        co_return std::nullopt;
    QCoro::Task<ContainerListing> listing = PodResources::getResourcesInContainer(storage->session(), url);
    QList<ContainerEntry> files = (co_await listing).files;
    // Suffixes, stems and item paths are compared in plain form, so "a%20b" becomes "a b" here.
    // The entry's url stays as listed, because later requests use it.
    for (ContainerEntry &file : files)
        file.name = QUrl::fromPercentEncoding(file.name.toUtf8());
    co_return files;
}

} // namespace

QCoro::Task<> MediaRenditions::savePhoto(Storage storage, QString path, PhotoRenditions renditions)
{
    // The small rendition goes first: if the large one fails afterwards, the small one is already
    // stored.
    QCoro::Task<> writingSmall = writeRendition(storage, path, RenditionLevel::small, encodeSmall(renditions.small, renditions.metadata));
    co_await writingSmall;
    // Without a large rendition nothing is written at that level, and a large file stored earlier
    // stays as it is.
    if (!renditions.large)
        co_return;
    QCoro::Task<> writingLarge = writeRendition(storage, path, RenditionLevel::large, QString::fromLatin1(renditions.large->toBase64()));
    co_await writingLarge;
}

QCoro::Task<> MediaRenditions::saveVideo(Storage storage, QString path, QByteArray picture)
{
    // A video gets a small rendition only, with no photo metadata beside the picture.
    QCoro::Task<> writing = writeRendition(storage, path, RenditionLevel::small, encodeSmall(picture, std::nullopt));
    co_await writing;
}

QCoro::Task<std::optional<SmallRendition>> MediaRenditions::readSmall(Storage storage, MediaItem item)
{
    if (!hasOwnRenditions(item))
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> reading = readRendition(storage, item.path(), RenditionNames::smallSuffix);
    std::optional<QString> text = co_await reading;
    // Earlier video thumbnails have a suffix of their own, so the second lookup is made for videos
    // alone and only when the current form is missing.
    if (!text && item.isVideo()) {
        QCoro::Task<std::optional<QString>> readingLegacy = readRendition(storage, item.path(), RenditionNames::legacyVideoSuffix);
        text = co_await readingLegacy;
    }
    if (!text)
        co_return std::nullopt;
    co_return decodeSmall(*text);
}

QCoro::Task<std::optional<QByteArray>> MediaRenditions::readLarge(Storage storage, MediaItem item)
{
    if (!hasOwnRenditions(item))
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> reading = readRendition(storage, item.path(), RenditionNames::largeSuffix);
    const std::optional<QString> text = co_await reading;
    if (!text)
        co_return std::nullopt;
    // A large rendition is the bare Base64 of the picture, as savePhoto() wrote it, without the
    // encoding the small one has. White space around the text is dropped before decoding.
    co_return QByteArray::fromBase64(text->trimmed().toLatin1());
}

void MediaRenditions::backfill(Storage storage, MediaItem item, PhotoRenditions renditions)
{
    // The storage is used only after this call has returned, so a null one is turned away here.
    if (!storage || item.sharedBy() || DemoLibrary::isDemoItem(item))
        return;
    // The lambda captures nothing and takes its data as parameters, which are kept in the
    // coroutine's own frame. Captures would live in the lambda object, which is gone when this
    // function returns while the detached coroutine may still be waiting.
    auto step = [](Storage storage, MediaItem item, PhotoRenditions renditions) -> QCoro::Task<> {
        QCoro::Task<AsyncLock::Guard> queueing = state().backfillQueue.lock();
        // The guard lives until the coroutine ends, so the next backfill starts after this one has
        // stored its files or failed.
        const AsyncLock::Guard turn = co_await queueing;
        try {
            // Checked when the turn comes, not when the backfill is queued. Without a security key
            // the renditions are dropped quietly and not queued again.
            QCoro::Task<bool> checking = KeyManager::of(storage->session()).hasSecurityKey();
            if (!co_await checking)
                co_return;
            QCoro::Task<> saving = savePhoto(storage, item.path(), std::move(renditions));
            co_await saving;
        } catch (const std::exception &failure) {
            QUELVIO_WARN << "could not store renditions of " << item.path() << ": " << errorText(failure);
        }
    };
    detach(step(std::move(storage), std::move(item), std::move(renditions)), "storing renditions");
}

QCoro::Task<> MediaRenditions::backfillsSettled()
{
    QCoro::Task<AsyncLock::Guard> queueing = state().backfillQueue.lock();
    // Getting the lock is the whole point; nothing is done with it, and it is released by the end
    // of this function.
    co_await queueing;
}

QCoro::Task<> MediaRenditions::copy(Storage storage, QString from, QString to)
{
    const QString root = storage->rootPath();
    const std::optional<QString> fromKey = RenditionNames::keyOf(from);
    // Two paths can lead to the same rendition file, and then there is nothing to copy. The key is
    // tested first because two absent paths would also compare equal.
    if (fromKey && RenditionNames::renditionPath(root, from, RenditionNames::smallSuffix) ==
                       RenditionNames::renditionPath(root, to, RenditionNames::smallSuffix))
        co_return;
    try {
        QCoro::Task<std::optional<QString>> readingSmall = readRendition(storage, from, RenditionNames::smallSuffix);
        std::optional<QString> small = co_await readingSmall;
        // An old video thumbnail stands in for a missing small rendition. It is written under the
        // current small suffix, so the copy no longer uses the old form.
        if (!small) {
            QCoro::Task<std::optional<QString>> readingLegacy = readRendition(storage, from, RenditionNames::legacyVideoSuffix);
            small = co_await readingLegacy;
        }
        if (small) {
            QCoro::Task<> writing = writeRendition(storage, to, RenditionLevel::small, *small);
            co_await writing;
        }
        QCoro::Task<std::optional<QString>> readingLarge = readRendition(storage, from, RenditionNames::largeSuffix);
        const std::optional<QString> large = co_await readingLarge;
        if (large) {
            QCoro::Task<> writing = writeRendition(storage, to, RenditionLevel::large, *large);
            co_await writing;
        }
    } catch (const std::exception &failure) {
        // A failure is logged and not passed on, so the caller cannot tell that the copy is
        // incomplete; a small rendition written before it stays.
        QUELVIO_WARN << "could not copy the renditions of " << from << ": " << errorText(failure);
    }
}

QCoro::Task<> MediaRenditions::forget(Storage storage, QList<MediaItem> items, QStringList paths)
{
    // The set merges the given paths with those of the items, so a file named in both is handled
    // once.
    QSet<QString> files(paths.begin(), paths.end());
    QStringList folderPrefixes;
    for (const MediaItem &item : items) {
        if (item.sharedBy())
            continue;
        // The closing slash keeps neighbours apart: "trips/" covers "trips/a.jpg" but not
        // "trips2/a.jpg".
        if (item.isFolder())
            folderPrefixes.append(item.path() + u'/');
        else
            files.insert(item.path());
    }
    // Also reached when the list held nothing but items shared by others; the folder is then not
    // listed at all.
    if (files.isEmpty() && folderPrefixes.isEmpty())
        co_return;
    QSet<QString> keys;
    for (const QString &file : std::as_const(files)) {
        if (const std::optional<QString> key = RenditionNames::keyOf(file))
            keys.insert(*key);
    }
    std::optional<QList<ContainerEntry>> entries;
    try {
        QCoro::Task<std::optional<QList<ContainerEntry>>> listing = listRenditionFiles(storage);
        entries = co_await listing;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not tidy up renditions: " << errorText(failure);
        co_return;
    }
    if (!entries)
        co_return;
    const QString root = storage->rootPath();
    for (const ContainerEntry &entry : std::as_const(*entries)) {
        // Key-named files are recognised by their stem, and path-named ones by the item path their
        // name gives back, which is worked out only if the stem does not match.
        bool remove = keys.contains(RenditionNames::stemOfName(entry.name));
        if (!remove) {
            const std::optional<QString> itemPath = RenditionNames::itemPathOf(root, entry.name);
            remove = itemPath && (files.contains(*itemPath) ||
                                  std::any_of(folderPrefixes.begin(), folderPrefixes.end(),
                                              [&](const QString &prefix) { return itemPath->startsWith(prefix); }));
        }
        if (remove) {
            QCoro::Task<> deleting = deleteEntry(storage, entry);
            co_await deleting;
        }
    }
}

// Moves path-named renditions to their key names and returns how many failed, so 0 means none is
// left to retry, or that there is no folder. Unlike in forget(), an error while listing goes to
// the caller.
QCoro::Task<int> MediaRenditions::refileByPath(Storage storage, bool removeOthers)
{
    QCoro::Task<std::optional<QList<ContainerEntry>>> listing = listRenditionFiles(storage);
    const std::optional<QList<ContainerEntry>> entries = co_await listing;
    if (!entries)
        co_return 0;
    const QString root = storage->rootPath();
    int failures = 0;
    for (const ContainerEntry &entry : *entries) {
        const std::optional<QString> itemPath = RenditionNames::itemPathOf(root, entry.name);
        // A name that gives no item path is left alone, whatever removeOthers says.
        if (!itemPath)
            continue;
        try {
            // An item path without a key has no new name to move to: its file is deleted if
            // removeOthers is set, and otherwise stays without counting as a failure.
            if (RenditionNames::keyOf(*itemPath)) {
                // A suffix that stands for no level is filed as small, the level readSmall() asks
                // for first.
                const RenditionLevel level = RenditionNames::levelOfSuffix(RenditionNames::suffixOfName(entry.name)).value_or(RenditionLevel::small);
                QCoro::Task<QString> reading = PodFiles::readPod(storage->session(), entry.url, PathType::absoluteUrl);
                const QString text = co_await reading;
                // The new file is complete before the old one is removed, so a failure in between
                // loses nothing.
                QCoro::Task<> writing = writeRendition(storage, *itemPath, level, text);
                co_await writing;
            } else if (!removeOthers) {
                continue;
            }
            // A failed delete leaves the entry for the next run to refile again.
            QCoro::Task<> removing = removeEntry(storage, entry);
            co_await removing;
        } catch (const std::exception &failure) {
            QUELVIO_WARN << "could not refile " << entry.name << ": " << errorText(failure);
            // The loop goes on after a failure, so one bad file does not hold up the others.
            ++failures;
        }
    }
    co_return failures;
}

void MediaRenditions::retirePathNamed(bool retired)
{
    // Lives in memory only and starts as false in each process, so it has to be set again after a
    // restart. It narrows what readRendition() looks for and deletes nothing.
    state().pathNamedRetired = retired;
}

bool MediaRenditions::pathNamedRetired()
{
    return state().pathNamedRetired;
}
