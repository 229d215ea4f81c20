#pragma once

#include "library/MediaItem.h"

#include <QtCore/QList>
#include <functional>
#include <qcoro/qcorotask.h>

// Lists one folder of the pod: its photos, videos and subfolders.
using FolderLister = std::function<QCoro::Task<QList<MediaItem>>(QString path)>;

struct LibraryWalkResult {
    QList<MediaItem> files;
    bool truncated = false;
};

// Bounds that keep a huge or deep pod from stalling the application: folders down to
// maxWalkDepth levels below the root are read, and at most maxWalkFolders in all.
inline constexpr int maxWalkFolders = 400;
inline constexpr int maxWalkDepth = 12;

// Reads the library breadth first, one folder at a time; a failed listing ends the walk.
[[nodiscard]] QCoro::Task<LibraryWalkResult> walkLibrary(QString rootPath, FolderLister list);
