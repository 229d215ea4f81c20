#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

class PodMediaService;

// What a killed or cut-off import leaves behind: names and keys filed for files that were never
// stored, and envelopes stored only in part, which are listed but never open. Each goes only once
// it is old enough that no installation can still be at work on it, by the server's own clock:
// the folder has had no new file for that long, and the names table (for names) or the key file
// (for keys) has not changed for that long; a damaged envelope by its own time. Where the server
// gives no time, nothing is removed. Names go in one write of the names table, keys in one of
// the key file.
namespace ImportDebris {

// An import stores a file of each group every few seconds to minutes: six hours without one is
// far beyond any import still running.
inline constexpr qint64 defaultMinAgeSecs = 6 * 3600;

struct Swept {
    // Pod-relative paths.
    QStringList names;
    QStringList keys;
    QStringList envelopes;
};

// The size the import stores an envelope of this many bytes at the path (and address) with.
[[nodiscard]] qint64 storedSize(const QString &path, const QString &url, qint64 envelopeBytes);

// The folder's debris.
QCoro::Task<Swept> sweepFolder(std::shared_ptr<PodMediaService> media, QString folder, qint64 minAgeSecs = defaultMinAgeSecs);
// The debris of every folder that has names or keys filed for media files.
QCoro::Task<Swept> sweepLibrary(std::shared_ptr<PodMediaService> media, qint64 minAgeSecs = defaultMinAgeSecs);

} // namespace ImportDebris
