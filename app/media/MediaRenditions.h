#pragma once

#include "library/MediaItem.h"
#include "media/PhotoMetadata.h"
#include "media/PhotoRenditions.h"
#include "media/RenditionNames.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PodMediaService;

// What a small rendition holds: the tile picture (JPEG) and, for photos, the metadata.
struct SmallRendition {
    QByteArray picture;
    std::optional<PhotoMetadata> metadata;
};

// The small and large renditions stored in the pod beside the signed-in user's own photos and
// videos, encrypted with the key of their folder: writing, reading, and keeping them with their
// items when those are copied, moved, deleted or renamed to random names. Renditions are never
// stored for items shared by other people or for the demonstration library.
class MediaRenditions {
public:
    using Storage = std::shared_ptr<PodMediaService>;

    // Failures propagate.
    static QCoro::Task<> savePhoto(Storage storage, QString path, PhotoRenditions renditions);
    static QCoro::Task<> saveVideo(Storage storage, QString path, QByteArray picture);

    // None when there is none; other failures propagate.
    static QCoro::Task<std::optional<SmallRendition>> readSmall(Storage storage, MediaItem item);
    static QCoro::Task<std::optional<QByteArray>> readLarge(Storage storage, MediaItem item);

    // Stores renditions just made from an item's full file, one after another in the background;
    // a failure is logged. Returns at once.
    static void backfill(Storage storage, MediaItem item, PhotoRenditions renditions);
    // Ends once every backfill queued so far has ended.
    static QCoro::Task<> backfillsSettled();

    // Gives the item at `to` the renditions of the item at `from`; never throws.
    static QCoro::Task<> copy(Storage storage, QString from, QString to);
    // Deletes the renditions of deleted or moved items and of the files that lay below deleted
    // folders; never throws.
    static QCoro::Task<> forget(Storage storage, QList<MediaItem> items, QStringList paths);
    // Moves path-named renditions of items with random stored names to their key names; those
    // of other items are deleted when `removeOthers`. The number of files that failed.
    static QCoro::Task<int> refileByPath(Storage storage, bool removeOthers = true);

    // Once the storage upgrade is done, reads stop looking for path-named renditions of
    // key-named items.
    static void retirePathNamed(bool retired = true);
    [[nodiscard]] static bool pathNamedRetired();

    [[nodiscard]] static QString encodeSmall(const QByteArray &picture, const std::optional<PhotoMetadata> &metadata);
    [[nodiscard]] static SmallRendition decodeSmall(const QString &text);
};
