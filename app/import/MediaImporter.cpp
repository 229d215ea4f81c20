/*
 * Carries a list of local files through preparing, reserving and storing, and collects the outcome
 * in one report. run() works group by group: prepare() checks, names and renders each file,
 * reserve() files keys and names, and storeEnvelope() writes the content before the renditions
 * follow. While one group is stored the next is already being prepared, so both stages share
 * m_taken, the failures and the progress. Each name claimed in m_taken has to be released when its
 * file drops out early, and keys and names already filed are taken back through forgetUnstored().
 */
#include "import/MediaImporter.h"

#include "core/Log.h"
#include "import/ContentCheck.h"
#include "import/DisplacedCopies.h"
#include "import/ImportNames.h"
#include "import/StoredCopies.h"
#include "pod/crypto/Crypto.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodResources.h"
#include "storage/LibraryFolders.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"
#include "storage/StorageErrors.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>
#include <algorithm>
#include <qcoro/qcorofuture.h>
#include <utility>

namespace {

// What the user reads about a failure: the sentence of a storage failure, else the text form.
QString reasonOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PodMediaException &error) {
        return error.message();
    } catch (const QuelvioError &error) {
        return error.text();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// The file's modification time as a capture date: in UTC, and only after the start of 1970.
std::optional<QDateTime> modifiedDate(const ImportEntry &entry)
{
    const QFileInfo info(entry.localPath);
    const QDateTime modified = info.lastModified();
    if (!modified.isValid()) {
        QUELVIO_LOG << "could not tell when a file to add was changed: "
                    << (info.exists() ? QStringLiteral("the file has no modification time") : QStringLiteral("the file is gone"));
        return std::nullopt;
    }
    const QDateTime utc = modified.toUTC();
    if (utc <= QDateTime::fromSecsSinceEpoch(0, Qt::UTC))
        return std::nullopt;
    return utc;
}

} // namespace

MediaImporter::MediaImporter(std::shared_ptr<PodMediaService> media, QString folder) : m_media(std::move(media)), m_folder(std::move(folder)) {}

// Two stages overlap here: a group is stored while the following one is prepared. The first group
// is prepared alone, since there is nothing to store yet.
QCoro::Task<ImportReport> MediaImporter::run(QList<ImportEntry> entries)
{
    m_progress = {0, 0, int(entries.size())};
    report();
    QList<QList<std::pair<int, ImportEntry>>> groups;
    for (int index = 0; index < entries.size(); ++index) {
        // Each entry keeps its index in the whole list, which later puts the failures in order.
        // With groups of 25, 60 entries make groups of 25, 25 and 10.
        if (index % groupSize == 0)
            groups.append(QList<std::pair<int, ImportEntry>>());
        groups.last().append({index, entries[index]});
    }
    QList<Prepared> current;
    if (!groups.isEmpty()) {
        QCoro::Task<QList<Prepared>> preparing = prepareGroup(groups.first());
        current = co_await preparing;
    }
    for (qsizetype group = 0; group < groups.size(); ++group) {
        // The next group is read and rendered on workers while this one goes to the pod.
        std::optional<QCoro::Task<QList<Prepared>>> preparingNext;
        // A QCoro task starts running when it is created, so preparation is under way before
        // storeGroup is called. Awaiting it further down only collects the result.
        if (group + 1 < groups.size())
            preparingNext.emplace(prepareGroup(groups[group + 1]));
        // The exchange leaves `current` empty, so the stored group's renditions are not held here
        // while the next group's are being made.
        QCoro::Task<> storing = storeGroup(std::exchange(current, {}));
        co_await storing;
        if (preparingNext)
            current = co_await *preparingNext;
    }
    // Failed files and those already there count as finished too, so the rest is what was never
    // completed, including files that were prepared but not stored. With 60 entries and 40
    // finished, 20 are skipped.
    if (m_cancelled)
        m_report.skipped = int(entries.size()) - m_progress.finished;
    // Failures of the group being stored and of the one being prepared arrive interleaved, so
    // entry 30 may fail before entry 10. Sorting by index restores the order of the entries that
    // the report promises.
    std::stable_sort(m_failures.begin(), m_failures.end(), [](const auto &a, const auto &b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto &[index, name, reason] : m_failures)
        m_report.failures.append({name, reason});
    co_return m_report;
}

void MediaImporter::report()
{
    if (m_onProgress)
        m_onProgress(m_progress);
}

// A failed file counts as finished, so the progress can still reach the total. The index is kept
// only for the sorting at the end of run().
void MediaImporter::fail(int index, const QString &name, const QString &reason)
{
    m_failures.append({index, name, reason});
    ++m_progress.finished;
    report();
}

QCoro::Task<QList<MediaImporter::Prepared>> MediaImporter::prepareGroup(QList<std::pair<int, ImportEntry>> group)
{
    QList<Prepared> prepared;
    for (const auto &[index, entry] : group) {
        // Cancelling takes effect between files. Those already prepared are still returned, so
        // that storeGroup can release their names.
        if (m_cancelled)
            break;
        QCoro::Task<std::optional<Prepared>> preparing = prepare(index, entry);
        std::optional<Prepared> file = co_await preparing;
        if (file)
            prepared.append(std::move(*file));
    }
    co_return prepared;
}

QCoro::Task<> MediaImporter::storeGroup(QList<Prepared> prepared)
{
    if (m_cancelled) {
        // Nothing of these is stored yet: they simply are not added.
        for (const Prepared &file : prepared)
            m_taken.remove(file.name);
        co_return;
    }
    QCoro::Task<QList<Prepared>> reserving = reserve(std::move(prepared));
    const QList<Prepared> reserved = co_await reserving;
    QStringList unstored;
    for (Prepared file : reserved) {
        // By now the whole group has its keys and names filed, so a file left out by cancelling
        // must be listed for forgetUnstored as well as lose its claim in m_taken.
        if (m_cancelled) {
            unstored.append(file.path);
            m_taken.remove(file.name);
            continue;
        }
        QCoro::Task<Stored> storing = storeEnvelope(file);
        const Stored stored = co_await storing;
        if (stored == Stored::no)
            unstored.append(file.path);
        // Stored::maybe is deliberately not added to `unstored`: what may remain in the pod would
        // otherwise lose the name and key that belong to it.
        if (stored != Stored::yes)
            continue;
        // Runs only once the envelope is written. Its answer either drops the new copy, which is
        // then reported as already there, or gives the file another name, or leaves it as it is.
        QCoro::Task<DisplacedCopies::Settled> settling =
            DisplacedCopies::settle(m_media, m_folder, file.path, file.name, file.displacedFrom, file.entry.localPath, m_unstoredAtStart);
        const DisplacedCopies::Settled settled = co_await settling;
        if (settled.removed) {
            m_taken.remove(file.name);
            m_report.alreadyThere.append(file.entry.name);
            ++m_progress.finished;
            report();
            continue;
        }
        if (settled.renamedTo) {
            m_taken.insert(*settled.renamedTo);
            file.name = *settled.renamedTo;
        }
        // The file itself is in the pod at this point, so missing renditions are only logged and
        // it still counts as added.
        try {
            QCoro::Task<> saving = saveRenditions(m_media, file.path, file.rendering);
            co_await saving;
        } catch (const std::exception &failure) {
            QUELVIO_LOG << "could not store renditions of " << file.path << ": " << failure.what();
        }
        // Comparing the final name with the entry's own covers every cause of a renaming at once:
        // cleaning, a number added for a taken name, and a change made in reserve() or by
        // settling.
        if (file.name != file.entry.name)
            m_report.renamings.append({file.entry.name, file.name});
        if (file.rendering.unreadable)
            m_report.unreadable.append({file.entry.name, *file.rendering.unreadable});
        m_report.added.append(file.path);
        ++m_progress.finished;
        report();
    }
    // The paths are gathered over the whole group and taken back in one call, not one by one for
    // each file.
    QCoro::Task<> forgetting = forgetUnstored(unstored);
    co_await forgetting;
}

QCoro::Task<> MediaImporter::readFolderNames()
{
    // The flag is set at the very end, so when loading or listing throws, the file being prepared
    // fails and the next one tries again.
    if (m_namesRead)
        co_return;
    try {
        // What an earlier import into this folder left half done goes first.
        QCoro::Task<ImportDebris::Swept> sweeping = ImportDebris::sweepFolder(m_media, m_folder, m_debrisMinAgeSecs);
        co_await sweeping;
    } catch (const SessionEndedError &) {
        // An ended session is passed on, whereas other trouble with sweeping is only logged, as
        // the import does not depend on it.
        throw;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not look for what an earlier import left: " << failure.what();
    }
    QCoro::Task<> loading = m_media->names().ensureLoaded();
    co_await loading;
    // The named paths are copied before the folder is listed. In the other order, a file named and
    // stored by another import between the two steps would be missing from the listing and wrongly
    // pass for one without a stored file.
    const QStringList named = m_media->names().tables().names.keys();
    QCoro::Task<QList<MediaItem>> listing = m_media->listFolder(m_folder);
    const QList<MediaItem> items = co_await listing;
    for (const MediaItem &item : items) {
        // Folders count here because a new stored name must not meet theirs either. Display names
        // are claimed and compared for files only.
        m_storedNames.insert(item.storedName());
        if (!item.isFolder()) {
            m_taken.insert(item.name());
            m_listed.insert(item.name(), item);
        }
    }
    for (const QString &path : named) {
        // A path splits into folder and stored name at its last slash: "trips/rome/x1" belongs to
        // "trips/rome" and is looked up as "x1". Entries of subfolders do not match.
        if (path.section(u'/', 0, -2) == m_folder && !m_storedNames.contains(path.section(u'/', -1)))
            m_unstoredAtStart.insert(path);
    }
    m_namesRead = true;
}

QCoro::Task<bool> MediaImporter::isStoredAlready(QString name, QString localPath)
{
    // Several files may carry the same display name, so each of them is compared until one
    // matches.
    const QList<MediaItem> sameName = m_listed.values(name);
    for (const MediaItem &item : sameName) {
        QCoro::Task<bool> comparing = StoredCopies::holdsSameBytes(m_media, item, localPath);
        if (co_await comparing) {
            // Once: a second copy of the same file in this batch is stored again, as asked.
            m_listed.remove(name);
            co_return true;
        }
    }
    co_return false;
}

QString MediaImporter::freshStoredPath(const QString &name)
{
    // The folder was listed once for the batch, and the envelope's write refuses to replace a
    // file, so a request per name would only repeat what is known.
    QString stored;
    do {
        stored = RandomNames::storedMediaName(name);
    } while (m_storedNames.contains(stored));
    // Recorded at once, so two files of the same batch cannot draw the same stored name.
    m_storedNames.insert(stored);
    return m_folder + u'/' + stored;
}

QCoro::Task<std::optional<MediaImporter::Prepared>> MediaImporter::prepare(int index, ImportEntry entry)
{
    // The checks that need no pod access come first: folder, kind by name, then content on a
    // worker. A refused file therefore causes neither the folder listing nor a download for
    // comparison.
    if (const std::optional<QString> refused = LibraryFolders::importRefusal(m_folder)) {
        fail(index, entry.name, *refused);
        co_return std::nullopt;
    }
    if (!ImportNames::isSupported(entry.name)) {
        fail(index, entry.name, ImportMessages::unsupported);
        co_return std::nullopt;
    }
    QFuture<std::optional<QString>> checking = QtConcurrent::run(ContentCheck::refusal, entry.name, entry.localPath);
    const std::optional<QString> refused = co_await checking;
    if (refused) {
        fail(index, entry.name, *refused);
        co_return std::nullopt;
    }
    Prepared file{index, entry, {}, {}, {}, {}, {}};
    std::exception_ptr failed;
    try {
        QCoro::Task<> reading = readFolderNames();
        co_await reading;
        const QString cleaned = ImportNames::cleaned(entry.name);
        // The comparison uses the cleaned name before a free one is sought. Afterwards a copy of a
        // stored "a.jpg" would already be called "a (2).jpg" and its twin would not be found.
        QCoro::Task<bool> comparing = isStoredAlready(cleaned, entry.localPath);
        if (co_await comparing) {
            m_report.alreadyThere.append(entry.name);
            ++m_progress.finished;
            report();
            co_return std::nullopt;
        }
        file.name = ImportNames::freeName(cleaned, m_taken);
        // Nothing is awaited between finding the free name and claiming it, so no other coroutine
        // step can take it in between. The claim also holds during the long rendering that
        // follows.
        m_taken.insert(file.name);
        QCoro::Task<ImportRendering> rendering = renderForImport(entry.localPath, file.name);
        file.rendering = co_await rendering;
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        // The name is still empty if the failure came before one was chosen; removing it then
        // changes nothing.
        m_taken.remove(file.name);
        fail(index, entry.name, reasonOf(failed));
        co_return std::nullopt;
    }
    // The date in the file's own metadata wins; the modification time only fills in when there is
    // none.
    file.taken = file.rendering.taken ? file.rendering.taken : modifiedDate(entry);
    ++m_progress.prepared;
    report();
    co_return file;
}

// Gives the group its paths, then files all keys in one call and all names in another. It succeeds
// or fails as a whole: on an error each file of the group is reported as failed and an empty list
// returned, so nothing of it is stored.
QCoro::Task<QList<MediaImporter::Prepared>> MediaImporter::reserve(QList<Prepared> prepared)
{
    QList<Prepared> reserved;
    for (Prepared &file : prepared) {
        file.path = freshStoredPath(file.name);
        reserved.append(std::move(file));
    }
    if (reserved.isEmpty())
        co_return reserved;
    QList<KeyManager::NewKey> keys;
    QList<std::pair<QString, QString>> names;
    QMap<QString, QDateTime> dates;
    // This copy leaves out the group's own names, which would otherwise make each file clash with
    // itself and be numbered needlessly. Names claimed meanwhile by the group being prepared stay
    // in it.
    QSet<QString> taken = m_taken;
    for (const Prepared &file : reserved) {
        keys.append({file.path, Crypto::randomBytes(Crypto::aesKeyBytes)});
        // The cleaned name goes in, not the free one chosen earlier, because freeName is passed
        // along to choose again.
        names.append({file.path, ImportNames::cleaned(file.entry.name)});
        taken.remove(file.name);
        if (file.taken)
            dates.insert(file.path, *file.taken);
    }
    std::exception_ptr failed;
    bool keysFiled = false;
    try {
        QCoro::Task<QList<QByteArray>> filing = KeyManager::of(m_media->session()).addIndividualKeys(keys);
        co_await filing;
        // Tells the clean-up below whether there is anything to take back. If filing the keys
        // threw, the names were not attempted.
        keysFiled = true;
        // Free against the table as written: another import may have named files here since the listing.
        QCoro::Task<QMap<QString, QString>> naming = m_media->names().addUnderFreeNames(names, dates, taken, m_unstoredAtStart, ImportNames::freeName);
        const QMap<QString, QString> given = co_await naming;
        for (Prepared &file : reserved) {
            const QString name = given.value(file.path, file.name);
            if (name == file.name)
                continue;
            // The earlier name stays in m_taken as well, since it was found to belong to another
            // file. It is remembered in displacedFrom for the settling after the envelope is
            // stored.
            m_taken.insert(name);
            file.displacedFrom = std::exchange(file.name, name);
        }
    } catch (...) {
        // The exception is kept and handled after the block, because C++ does not allow co_await
        // inside a catch handler and the clean-up has to await.
        failed = std::current_exception();
    }
    if (!failed)
        co_return reserved;
    if (keysFiled) {
        QStringList paths;
        for (const Prepared &file : reserved)
            paths.append(file.path);
        QCoro::Task<> forgetting = forgetUnstored(paths);
        co_await forgetting;
    }
    const QString reason = reasonOf(failed);
    for (const Prepared &file : reserved) {
        m_taken.remove(file.name);
        fail(file.index, file.entry.name, reason);
    }
    co_return QList<Prepared>();
}

// The failure is reported before the clean-up is tried, so the user sees why the write failed and
// not why a removal did. The clean-up only decides between Stored::no, where key and name may go,
// and Stored::maybe, where they must stay.
QCoro::Task<MediaImporter::Stored> MediaImporter::storeEnvelope(const Prepared &file)
{
    std::exception_ptr failed;
    try {
        QCoro::Task<> writing = m_media->writeMediaFile(file.path, file.entry.localPath, file.name);
        co_await writing;
        co_return Stored::yes;
    } catch (...) {
        failed = std::current_exception();
    }
    m_taken.remove(file.name);
    fail(file.index, file.entry.name, reasonOf(failed));
    // A write cut short may have left part of the file on the server: it goes, so that a failed
    // file is never listed. When it cannot go, its name and key stay with it.
    try {
        const QString url = m_media->folderUrl(m_folder) + file.path.section(u'/', -1);
        QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(m_media->session(), url, true, true);
        const ResourceStatus status = co_await checking;
        // Nothing reached the server, so there is nothing to delete.
        if (status == ResourceStatus::notExist)
            co_return Stored::no;
        if (status == ResourceStatus::exist) {
            QCoro::Task<> deleting = PodResources::deleteResource(m_media->session(), url, ResourceContentType::turtleText);
            co_await deleting;
            co_return Stored::no;
        }
    } catch (const ResourceNotExistException &) {
        // The remainder vanished between the check and the deletion, which comes to the same as
        // having removed it.
        co_return Stored::no;
    } catch (const std::exception &error) {
        QUELVIO_WARN << "could not remove what is left of " << file.path << ": " << error.what();
    }
    // Reached when the status was neither of the two handled above, or when checking or deleting
    // threw.
    QUELVIO_WARN << "part of " << file.path << " may be left in the pod; it keeps its name and key";
    co_return Stored::maybe;
}

QCoro::Task<> MediaImporter::forgetUnstored(QStringList paths)
{
    // The usual case after a group without trouble: no request is made.
    if (paths.isEmpty())
        co_return;
    // Only tidiness is at stake: a name or key of a file that does not exist shows nowhere.
    QCoro::Task<> unnaming = m_media->names().forget(paths);
    co_await unnaming;
    try {
        QCoro::Task<> unkeying = KeyManager::of(m_media->session()).removeIndividualKeys(paths);
        co_await unkeying;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not remove the keys of files not added: " << failure.what();
    }
}
