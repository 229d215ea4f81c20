#pragma once

#include "library/MediaItem.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

// Where the signed-in user's library lives and how to list one of its folders; the storage
// behind it is installed at sign-in.
class LibrarySource {
public:
    virtual ~LibrarySource() = default;

    // The library's root folder, relative to the pod.
    [[nodiscard]] virtual QString rootPath() const = 0;
    // The folder's subfolders, and its files whose kind is one of `kinds` (all files when empty).
    virtual QCoro::Task<QList<MediaItem>> listFolder(QString path, QList<MediaKind> kinds = {}) = 0;
    // Who the library belongs to: another user's is another library.
    [[nodiscard]] virtual QString owner() const = 0;
};
