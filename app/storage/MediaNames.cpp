/*
 * Keeps a table of names and dates in memory in step with one encrypted document on the pod. Reads
 * go through ensureLoaded() and load(). The setters wrap their edit in a function and hand it to
 * change(), which applies it to a copy of the tables, writes the result against the version last
 * read, and takes over the new tables only once the write has succeeded. When the document changed
 * elsewhere, it is read again and the same function runs once more, so such a function must give a
 * right result on each run.
 */
#include "storage/MediaNames.h"

#include "core/Log.h"
#include "storage/DateTexts.h"
#include "storage/PodKeys.h"
#include "storage/RandomNames.h"
#include "storage/StorageErrors.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

// Another installation that keeps winning the race is given up on after this many tries.
constexpr int maxWriteAttempts = 5;

// The table of a large library takes a fifth of a second to read or to write: never on the UI thread.
struct Parsed {
    NameTables tables;
    std::optional<QString> failure;
};

Parsed parseOffThread(const QByteArray &json)
{
    // load() passes a null array when no document exists: that gives empty tables, while text that
    // cannot be parsed gives a failure.
    if (json.isNull())
        return {};
    try {
        return {NamesDocument::parse(json), std::nullopt};
    } catch (const PodMediaException &failure) {
        // The failure goes back as text, and load() throws it anew on its own side.
        return {{}, failure.message()};
    }
}

struct Applied {
    NameTables tables;
    // The document to store; none when the change changes nothing.
    std::optional<QByteArray> document;
};

Applied applyOffThread(NameTables tables, const std::function<void(NameTables &)> &apply)
{
    // This copy shares its data with the tables until apply() changes them, and shows afterwards
    // whether there is anything to write.
    const NameTables before = tables;
    apply(tables);
    if (tables == before)
        return {std::move(tables), std::nullopt};
    QByteArray document = NamesDocument::write(tables);
    return {std::move(tables), std::move(document)};
}

bool isInside(const QString &path, const QStringList &roots)
{
    for (const QString &root : roots) {
        // The slash keeps siblings apart: with the root "a/b", "a/b/c" is inside but "a/bc" is
        // not.
        if (path == root || path.startsWith(root + u'/'))
            return true;
    }
    return false;
}

// The names of the folder's media files in the table, but those of the paths left out.
QSet<QString> mediaNamesIn(const NameTables &tables, const QString &folder, const QSet<QString> &leftOut)
{
    QSet<QString> names;
    const QString prefix = folder + u'/';
    // The map is sorted by key, so the paths with this prefix stand together: the loop starts at
    // the first and stops at the first key without it.
    for (auto entry = tables.names.lowerBound(prefix); entry != tables.names.cend() && entry.key().startsWith(prefix); ++entry) {
        if (RandomNames::isRandomStoredName(entry.key().mid(prefix.size())) && !leftOut.contains(entry.key()))
            names.insert(entry.value());
    }
    return names;
}

} // namespace

// Only a reference to the keys is kept, so they must outlive this object.
MediaNames::MediaNames(PodSessionPtr session, PodKeys &keys) : m_session(std::move(session)), m_keys(keys) {}

// Looks only at the tables in memory and loads nothing; after forgetLoaded() the former entries
// still answer until the next load replaces them.
std::optional<QString> MediaNames::nameOf(const QString &path) const
{
    const auto found = m_tables.names.constFind(path);
    return found == m_tables.names.cend() ? std::nullopt : std::optional<QString>(*found);
}

std::optional<QDateTime> MediaNames::takenOf(const QString &path) const
{
    const auto found = m_tables.dates.constFind(path);
    if (found == m_tables.dates.cend())
        return std::nullopt;
    return DateTexts::parse(*found);
}

// While the security key is missing this returns normally with m_loaded still false, so callers
// have to check isLoaded(); other failures are passed on.
QCoro::Task<> MediaNames::ensureLoaded()
{
    if (m_loaded)
        co_return;
    try {
        QCoro::Task<bool> loading = m_loading.run([this] { return load(); });
        co_await loading;
    } catch (const SecurityKeyNeeded &failure) {
        QUELVIO_LOG << "file names not read yet: " << failure.text();
    }
}

QCoro::Task<bool> MediaNames::load()
{
    QCoro::Task<std::optional<PodFiles::VersionedText>> reading = m_file.read(m_session, m_keys);
    const std::optional<PodFiles::VersionedText> stored = co_await reading;
    QFuture<Parsed> parsing = QtConcurrent::run(parseOffThread, stored ? stored->text.toUtf8() : QByteArray());
    Parsed parsed = co_await parsing;
    if (parsed.failure)
        throw PodMediaException(*parsed.failure);
    // Nothing is replaced before the parse has succeeded: a damaged document leaves the former
    // tables and version as they were.
    m_tables = std::move(parsed.tables);
    m_etag = stored ? stored->etag : QByteArray();
    m_loaded = true;
    co_return true;
}

QCoro::Task<bool> MediaNames::needsKey()
{
    if (m_keys.isUnlocked() || m_loaded)
        co_return false;
    QCoro::Task<bool> checking = m_file.exists(m_session);
    co_return co_await checking;
}

QCoro::Task<> MediaNames::change(Change apply)
{
    // Held across all attempts, so that a second change waits and then starts from the tables this
    // one leaves.
    QCoro::Task<AsyncLock::Guard> locking = m_writes.lock();
    const AsyncLock::Guard turn = co_await locking;
    for (int attempt = 0; attempt < maxWriteAttempts; ++attempt) {
        QCoro::Task<> loading = ensureLoaded();
        co_await loading;
        // Without the key the stored tables are unknown, and writing from empty ones would lose
        // the names in them.
        if (!m_loaded)
            throw SecurityKeyNeeded(documentName);
        // The edit runs on a worker thread and on a copy of the tables, so the function should own
        // what it uses: the setters capture by value.
        QFuture<Applied> applying = QtConcurrent::run(applyOffThread, m_tables, apply);
        Applied changed = co_await applying;
        if (!changed.document)
            co_return;
        std::optional<QByteArray> written;
        try {
            // A legacy document has no version: the encrypted one must not exist yet.
            QCoro::Task<std::optional<QByteArray>> writing = m_file.write(m_session, m_keys, QString::fromUtf8(*changed.document), m_etag);
            written = co_await writing;
        } catch (const PodMediaException &) {
            throw;
        } catch (const std::exception &failure) {
            throw PodMediaException(QStringLiteral("The file names could not be saved: ") + QString::fromUtf8(failure.what()));
        }
        if (!written) {
            // Changed elsewhere since it was read: read it again and apply this change to that.
            m_loaded = false;
            continue;
        }
        m_tables = std::move(changed.tables);
        m_etag = *written;
        // Without a version from the server the next change starts from a fresh read.
        if (m_etag.isEmpty())
            m_loaded = false;
        co_return;
    }
    throw PodMediaException(QStringLiteral("The file names could not be saved: they kept changing elsewhere."));
}

QCoro::Task<> MediaNames::set(QString path, QString name, std::optional<QDateTime> taken)
{
    QMap<QString, QDateTime> dates;
    if (taken)
        dates.insert(path, *taken);
    QCoro::Task<> changing = setNamesAndDates({{path, name}}, dates);
    co_await changing;
}

QCoro::Task<> MediaNames::setNamesAndDates(QMap<QString, QString> names, QMap<QString, QDateTime> dates)
{
    if (names.isEmpty() && dates.isEmpty())
        co_return;
    QCoro::Task<> changing = change([names, dates](NameTables &tables) {
        for (auto name = names.begin(); name != names.end(); ++name)
            tables.names.insert(name.key(), name.value());
        for (auto date = dates.begin(); date != dates.end(); ++date)
            tables.dates.insert(date.key(), NamesDocument::dateText(date.value()));
    });
    co_await changing;
}

QCoro::Task<QMap<QString, QString>> MediaNames::addUnderFreeNames(QList<std::pair<QString, QString>> wanted, QMap<QString, QDateTime> dates,
                                                                   QSet<QString> taken, QSet<QString> ignored, FreeName free)
{
    // Filled by the attempt that is written, or that finds every path named already.
    auto given = std::make_shared<QMap<QString, QString>>();
    for (const auto &[path, name] : wanted)
        ignored.insert(path);
    QCoro::Task<> changing = change([wanted, dates, taken, ignored, free, given](NameTables &tables) {
        // An earlier attempt may have filled this before its write was turned down.
        given->clear();
        QHash<QString, QSet<QString>> inFolder;
        for (const auto &[path, name] : wanted) {
            // Drops the last segment: "pod/trip/x" gives "pod/trip".
            const QString folder = path.section(u'/', 0, -2);
            // Built once per folder and then added to: when two new files both want "a.jpg", the
            // second finds the first one's name in the set, and `free` has to make another.
            if (!inFolder.contains(folder))
                inFolder.insert(folder, mediaNamesIn(tables, folder, ignored) + taken);
            QSet<QString> &names = inFolder[folder];
            const auto named = tables.names.constFind(path);
            const QString chosen = named != tables.names.cend() ? *named : free(name, names);
            names.insert(chosen);
            tables.names.insert(path, chosen);
            given->insert(path, chosen);
        }
        for (auto date = dates.begin(); date != dates.end(); ++date)
            tables.dates.insert(date.key(), NamesDocument::dateText(date.value()));
    });
    co_await changing;
    co_return *given;
}

QCoro::Task<std::optional<QString>> MediaNames::renameApart(QString path, QString from, FreeName free)
{
    QCoro::Task<> changing = change([path, from, free](NameTables &tables) {
        const auto named = tables.names.constFind(path);
        if (named == tables.names.cend() || *named != from)
            return;
        // The file's own entry is left out, or its present name would count as taken. If `free`
        // returns the name unchanged, the tables stay equal and change() writes nothing.
        tables.names.insert(path, free(from, mediaNamesIn(tables, path.section(u'/', 0, -2), {path})));
    });
    co_await changing;
    // Read after the change, so this also gives a name set elsewhere in the meantime, or none when
    // the path has no entry.
    co_return nameOf(path);
}

QCoro::Task<> MediaNames::setAll(QMap<QString, QString> names, QMap<QString, QString> moves)
{
    if (names.isEmpty() && moves.isEmpty())
        co_return;
    QCoro::Task<> changing = change([names, moves](NameTables &tables) {
        for (auto name = names.begin(); name != names.end(); ++name)
            tables.names.insert(name.key(), name.value());
        // The date is copied: this leaves the entry at the old path in place, for forget() to
        // remove.
        for (auto move = moves.begin(); move != moves.end(); ++move) {
            const auto date = tables.dates.constFind(move.key());
            if (date != tables.dates.cend())
                tables.dates.insert(move.value(), *date);
        }
    });
    co_await changing;
}

QCoro::Task<> MediaNames::setDates(QMap<QString, QDateTime> dates)
{
    QCoro::Task<> changing = change([dates](NameTables &tables) {
        for (auto date = dates.begin(); date != dates.end(); ++date) {
            // A date already stored wins; when every path has one, nothing is written.
            if (!tables.dates.contains(date.key()))
                tables.dates.insert(date.key(), NamesDocument::dateText(date.value()));
        }
    });
    co_await changing;
}

QCoro::Task<> MediaNames::forget(QStringList paths)
{
    if (paths.isEmpty())
        co_return;
    try {
        QCoro::Task<> changing = change([paths](NameTables &tables) {
            tables.names.removeIf([&paths](auto entry) { return isInside(entry.key(), paths); });
            tables.dates.removeIf([&paths](auto entry) { return isInside(entry.key(), paths); });
        });
        co_await changing;
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "could not forget the names of deleted files: " << failure.what();
    }
}
