#pragma once

#include "import/ImportEntry.h"
#include "import/ImportReport.h"
#include "import/ImportRendering.h"
#include "library/MediaItem.h"
#include "storage/ImportDebris.h"

#include <QtCore/QDateTime>
#include <QtCore/QMultiHash>
#include <QtCore/QSet>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PodMediaService;

// Imports local files into one folder of the library: each gets a free display name, a random
// stored name, its capture date, an encrypted envelope and its renditions. Files go in groups:
// all of a group are read and rendered first, then their keys are filed in one write of the key
// file and their names and dates in one write of the names table, and only then are the
// envelopes stored, while the next group is read and rendered. A file whose envelope could not
// be stored loses its key and name again, so the library never lists a file it cannot name.
// The one importer serves the window and scripts.
class MediaImporter {
public:
    static constexpr int groupSize = 25;

    // Files finished (added or failed), files read and rendered, and the number of entries.
    struct Progress {
        int finished = 0;
        int prepared = 0;
        int total = 0;
    };
    using ProgressHandler = std::function<void(const Progress &)>;

    MediaImporter(std::shared_ptr<PodMediaService> media, QString folder);

    void onProgress(ProgressHandler handler) { m_onProgress = std::move(handler); }
    // Stops after the file being worked on; files after it are not added and not reported.
    void cancel() { m_cancelled = true; }
    [[nodiscard]] bool cancelled() const { return m_cancelled; }
    // What earlier imports left in the folder is removed once this old (ImportDebris).
    void setDebrisMinAge(qint64 secs) { m_debrisMinAgeSecs = secs; }

    QCoro::Task<ImportReport> run(QList<ImportEntry> entries);

private:
    struct Prepared {
        int index = 0;
        ImportEntry entry;
        QString name;
        std::optional<QDateTime> taken;
        ImportRendering rendering;
        QString path;
        // The name the folder's listing left free, when another import took it before the names were written.
        QString displacedFrom;
    };

    QCoro::Task<QList<Prepared>> prepareGroup(QList<std::pair<int, ImportEntry>> group);
    QCoro::Task<> storeGroup(QList<Prepared> prepared);
    QCoro::Task<std::optional<Prepared>> prepare(int index, ImportEntry entry);
    QCoro::Task<> readFolderNames();
    // A file of the folder under this name holds the local file's bytes already: an import that
    // was stopped stored it.
    QCoro::Task<bool> isStoredAlready(QString name, QString localPath);
    // A random stored path that no file of the folder's listing has.
    QString freshStoredPath(const QString &name);
    // Gives the group stored paths, then files their keys and their names; the files that got all three.
    QCoro::Task<QList<Prepared>> reserve(QList<Prepared> prepared);
    // maybe: the write failed and what it may have left could not be removed.
    enum class Stored { yes, no, maybe };
    QCoro::Task<Stored> storeEnvelope(const Prepared &file);
    // Takes the names and keys of files that were never stored back.
    QCoro::Task<> forgetUnstored(QStringList paths);
    void fail(int index, const QString &name, const QString &reason);
    void report();

    std::shared_ptr<PodMediaService> m_media;
    QString m_folder;
    ProgressHandler m_onProgress;
    bool m_cancelled = false;
    bool m_namesRead = false;
    qint64 m_debrisMinAgeSecs = ImportDebris::defaultMinAgeSecs;
    QSet<QString> m_taken;
    QSet<QString> m_storedNames;
    // The folder's paths the names table named before the batch but no file was stored at:
    // another import's not stored yet, or one a killed import left.
    QSet<QString> m_unstoredAtStart;
    // The folder's files by display name, as listed before the batch.
    QMultiHash<QString, MediaItem> m_listed;
    QList<std::tuple<int, QString, QString>> m_failures;
    ImportReport m_report;
    Progress m_progress;
};
