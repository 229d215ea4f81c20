#pragma once

#include "library/MediaItem.h"

#include <QtCore/QString>
#include <memory>
#include <qcoro/qcorotask.h>

class PodMediaService;

// Whether a listed file already holds exactly a local file's bytes, as one stored by an import
// that was stopped before it could report it: then that file is not stored a second time.
namespace StoredCopies {

// The stored size rules out nearly every other file unread; a file that may match is read and
// compared byte for byte. A file that cannot be read is no copy.
QCoro::Task<bool> holdsSameBytes(std::shared_ptr<PodMediaService> media, MediaItem item, QString localPath);

} // namespace StoredCopies
