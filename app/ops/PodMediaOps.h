#pragma once

#include "library/MediaItem.h"
#include "ops/MediaFollowers.h"
#include "ops/PodMediaMoves.h"
#include "pod/resources/PodTypes.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PodMediaService;

// Renaming, duplicating, deleting and downloading the signed-in user's media, keeping the names
// table, the renditions, the hearts, the albums and the grants in step with the files.
class PodMediaOps {
public:
    using Storage = std::shared_ptr<PodMediaService>;

    explicit PodMediaOps(Storage storage, MediaFollowers followers = {});

    [[nodiscard]] PodMediaMoves &moves() { return m_moves; }

    // The display names of the files (all kinds), and of the folders, in the folder.
    QCoro::Task<QSet<QString>> namesIn(QString folder);
    QCoro::Task<QSet<QString>> folderNamesIn(QString folder);

    // Former path → new path of what changed its stored path (a folder under a random name
    // keeps its own). Refuses items shared by others and names taken in the folder.
    QCoro::Task<QMap<QString, QString>> rename(MediaItem item, QString newName);
    // The item moved into another folder of the library, under a name free there; every former
    // path with its new one. Refuses items shared by others, the folder the item is in, and a
    // folder's own insides. Failures of carrying grants are added to `failures`.
    QCoro::Task<QMap<QString, QString>> moveInto(MediaItem item, QString folder, QStringList *failures = nullptr);
    // Each file's path → its copy's path; folders are skipped.
    QCoro::Task<QMap<QString, QString>> duplicateAll(QList<MediaItem> files);
    // The items (of that folder) by stored name; the failures by stored name. The keys of the
    // files go in one write of the key file, their names in one write of the names table.
    QCoro::Task<BatchDeleteResult> deleteAll(QString folder, QList<MediaItem> items);
    // The paths of every file below the folder, at any depth.
    QCoro::Task<QStringList> filesUnder(MediaItem folder);
    // Gives a file whose envelope carries no name one that does, under a fresh stored name; its
    // new path, none when it already had one.
    QCoro::Task<std::optional<QString>> ensureNameInside(QString path);

    // The name a file is saved under on this computer.
    [[nodiscard]] static QString downloadName(const MediaItem &item, const std::optional<QString> &nameInside);
    // Writes the item's original to the local file; never replaces one that exists unless asked.
    QCoro::Task<> download(MediaItem item, QString localPath, bool replace = false);
    // Every file of the folder and of its folders into the local folder, made as needed; the
    // local paths written.
    QCoro::Task<QStringList> downloadFolder(MediaItem folder, QString localFolder);

private:
    QCoro::Task<> settled();

    Storage m_storage;
    MediaFollowers m_followers;
    PodMediaMoves m_moves;
    bool m_settled = false;
};
