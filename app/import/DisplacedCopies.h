#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PodMediaService;

// Two installations importing the same files at once. The names table is written conditionally,
// so one of them writes its names second; a file it adds then either gives up the name it wanted
// for the next free one, or shares its name with a file named before the import listed the
// folder and stored only after (a file not stored yet looks as the name a killed import left
// does, so it does not keep the name from being given). That import, and never the other, then
// settles each such file once it is stored: it goes again when the other file holds the very same
// bytes, else a shared name becomes the next free one. The file that came first never goes this
// way, so of two copies one always stays.
namespace DisplacedCopies {

struct Settled {
    bool removed = false;
    // The name the file has now, when it had to give up its own.
    std::optional<QString> renamedTo;
};

// Settles the file just stored at `path` from `localPath` under `name`; `wanted` is the name it
// gave up, if any, and `unstoredAtStart` the folder's files named but not stored when it was
// listed. When something cannot be told or done, the file stays as it is.
QCoro::Task<Settled> settle(std::shared_ptr<PodMediaService> media, QString folder, QString path, QString name, QString wanted,
                            QString localPath, QSet<QString> unstoredAtStart);

} // namespace DisplacedCopies
