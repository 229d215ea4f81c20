/*
 * Collects the library's files by listing folders from a queue, first in first out, and marks the
 * result truncated when a bound leaves folders unread.
 */
#include "library/LibraryWalk.h"

#include <deque>

QCoro::Task<LibraryWalkResult> walkLibrary(QString rootPath, FolderLister list)
{
    struct Pending {
        QString path;
        int depth;
    };
    std::deque<Pending> queue{{rootPath, 0}};
    LibraryWalkResult result;
    int read = 0;
    while (!queue.empty()) {
        // Tested only while a folder is waiting, so a library of exactly 400 folders is not cut
        // short by this bound.
        if (read == maxWalkFolders) {
            result.truncated = true;
            break;
        }
        const Pending folder = queue.front();
        queue.pop_front();
        QCoro::Task<QList<MediaItem>> listing = list(folder.path);
        const QList<MediaItem> children = co_await listing;
        ++read;
        for (const MediaItem &child : children) {
            if (!child.isFolder())
                result.files.append(child);
            else if (folder.depth >= maxWalkDepth)
                result.truncated = true;
            else
                queue.push_back({child.path(), folder.depth + 1});
        }
    }
    co_return result;
}
