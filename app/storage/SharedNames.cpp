/*
 * Keeps the display names of shared files in memory, keyed by address, and mirrors them to an
 * encrypted document. A learned name is usable at once and starts a timer, whose end triggers
 * save; save first makes sure the stored names are merged in, then writes the whole table with the
 * version last seen. The flags m_loaded and m_dirty carry the state between these steps. The
 * object may be destroyed during a wait, so load and save check a QPointer before they touch
 * members again.
 */
#include "storage/SharedNames.h"

#include "core/Detach.h"
#include "core/Log.h"
#include "storage/NamesDocument.h"
#include "storage/StorageErrors.h"

SharedNames::SharedNames(PodSessionPtr session, PodKeys &keys, QObject *parent)
    : QObject(parent), m_session(std::move(session)), m_keys(keys)
{
    // learn restarts this single-shot timer, so the save comes 3 seconds after the last new name:
    // names learned at 0, 1 and 2 seconds are saved together at 5.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMsecs);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { detach(save(), "saving the shared file names"); });
}

// Looks only in memory and starts no load, so before ensureLoaded has succeeded it knows just the
// names learned in this session.
std::optional<QString> SharedNames::nameOf(const QString &url) const
{
    const auto found = m_names.constFind(url);
    return found == m_names.cend() ? std::nullopt : std::optional<QString>(*found);
}

void SharedNames::learn(const QString &url, const QString &name)
{
    // A name that is already known causes no signal and no write, so opening the same file
    // repeatedly costs nothing here.
    if (nameOf(url) == name)
        return;
    m_names.insert(url, name);
    m_dirty = true;
    emit changed();
    m_saveTimer.start();
}

// Failures are logged and not thrown, so a caller that depends on the stored names has to check
// m_loaded afterwards, as save does. After a failure m_loaded stays false and the next call tries
// again.
QCoro::Task<> SharedNames::ensureLoaded()
{
    if (m_loaded)
        co_return;
    try {
        QCoro::Task<bool> loading = m_loading.run([this] { return load(); });
        co_await loading;
    } catch (const SecurityKeyNeeded &failure) {
        QUELVIO_LOG << "shared file names not read yet: " << failure.text();
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "could not read the shared file names: " << failure.what();
    }
}

QCoro::Task<bool> SharedNames::load()
{
    QPointer<SharedNames> self(this);
    QCoro::Task<std::optional<PodFiles::VersionedText>> reading = m_file.read(m_session, m_keys);
    const std::optional<PodFiles::VersionedText> stored = co_await reading;
    if (!self)
        co_return false;
    // A document that does not exist yet counts as an empty table, and the load still succeeds,
    // with an empty version.
    const NameTables tables = stored ? NamesDocument::parse(stored->text.toUtf8()) : NameTables{};
    // Names learned before the load win over stored ones.
    for (auto name = tables.names.begin(); name != tables.names.end(); ++name) {
        if (!m_names.contains(name.key()))
            m_names.insert(name.key(), name.value());
    }
    m_etag = stored ? stored->etag : QByteArray();
    m_loaded = true;
    emit changed();
    co_return true;
}

QCoro::Task<> SharedNames::save()
{
    if (!m_dirty)
        co_return;
    // The user may sign out while this waits: the table goes with the session.
    QPointer<SharedNames> self(this);
    QCoro::Task<> loading = ensureLoaded();
    co_await loading;
    // Without the stored names the table is incomplete, and writing it would drop them from the
    // document. m_dirty stays set, so the names are still due for a later save.
    if (!self || !m_loaded)
        co_return;
    // Cleared before the write rather than after it: a name learned while the write is under way
    // sets it again, and that mark must survive.
    m_dirty = false;
    try {
        NameTables tables;
        for (auto name = m_names.begin(); name != m_names.end(); ++name)
            tables.names.insert(name.key(), name.value());
        QCoro::Task<std::optional<QByteArray>> writing = m_file.write(m_session, m_keys, QString::fromUtf8(NamesDocument::write(tables)), m_etag);
        const std::optional<QByteArray> written = co_await writing;
        if (!self)
            co_return;
        if (!written || written->isEmpty()) {
            // Changed elsewhere (or no version given): merge with a fresh read, then save again.
            m_loaded = false;
            // Only a missing result needs another write. An empty version means that the text was
            // written, so a fresh read before the next save is enough.
            if (!written) {
                m_dirty = true;
                m_saveTimer.start();
            }
        } else {
            m_etag = *written;
        }
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // The names stay marked as unsaved and go out with the save that the next new name starts.
        m_dirty = true;
        QUELVIO_LOG << "could not save the shared file names: " << failure.what();
    }
}
