/*
 * Keeps the set of favourite paths shown to the user in step with the stored document while reads
 * and writes are under way. A change first waits for ensureRead(), is then recorded by apply() as
 * a difference and shown, and finally goes through save(), which merges it into whatever is stored
 * at that moment. adopt() rebuilds the shown set from the stored one plus the changes still
 * waiting. After a suspension, load() and save() compare m_user with the value they began with, so
 * work started for a signed-out user ends without effect.
 */
#include "albums/Favourites.h"

#include "albums/AlbumDocuments.h"
#include "albums/ConfirmedWrites.h"
#include "albums/FailureText.h"
#include "albums/MemberMoves.h"
#include "core/SignInState.h"
#include "library/DemoLibrary.h"
#include "storage/EncryptedJsonFile.h"
#include "storage/PodKeys.h"
#include "storage/PodMediaService.h"
#include "storage/StorageErrors.h"

#include <QtCore/QPointer>

namespace {

const QString documentName = QStringLiteral("favourites.json");

EncryptedJsonFile favouritesFile()
{
    // Shared like an album's document: it gets an access list of its own.
    return EncryptedJsonFile(documentName, true);
}

} // namespace

bool Favourites::containsAll(const QList<MediaItem> &items) const
{
    // std::all_of holds for an empty list, which would make an empty selection count as favourite.
    if (items.isEmpty())
        return false;
    return std::all_of(items.cbegin(), items.cend(), [this](const MediaItem &item) { return contains(item); });
}

QString Favourites::fileUrl() const
{
    return m_storage ? favouritesFile().url(*m_storage->session()) : QString();
}

QCoro::Task<> Favourites::load()
{
    QPointer<Favourites> self(this);
    const quint64 user = m_user;
    m_demo = !SignInState::instance().isSignedIn();
    if (m_demo) {
        m_paths = DemoLibrary::favourites();
        m_error.clear();
        emit changed();
        co_return;
    }
    const Storage storage = m_storage;
    // If m_saves is 3 here and 4 once the text arrives, a write finished in between and the text
    // may predate it; the model then keeps its paths but still counts as loaded.
    const quint64 saves = m_saves;
    std::exception_ptr failure;
    try {
        if (!storage)
            throw PodMediaException(QStringLiteral("The favourites cannot be read yet."));
        // The file outlives the read, which refers to it.
        const EncryptedJsonFile file = favouritesFile();
        QCoro::Task<std::optional<PodFiles::VersionedText>> reading = file.read(storage->session(), storage->keys());
        const std::optional<PodFiles::VersionedText> read = co_await reading;
        if (!self || m_user != user)
            co_return;
        if (m_saves == saves)
            adopt(read ? AlbumDocuments::memberPaths(AlbumDocuments::decodeFavourites(read->text)) : QSet<QString>());
        m_loaded = true;
        m_error.clear();
    } catch (...) {
        // Kept for later, because the model must be known to exist, with the same user, before its
        // error is touched.
        failure = std::current_exception();
    }
    if (!self || m_user != user)
        co_return;
    if (failure)
        readFailed(failure, storage, "favourites");
    emit changed();
}

QCoro::Task<> Favourites::ensureRead()
{
    // A failed load leaves m_loaded false, so the next change tries to read again.
    if (m_loaded || m_demo)
        co_return;
    QCoro::Task<> loading = load();
    co_await loading;
}

Favourites::Change Favourites::apply(const QSet<QString> &paths)
{
    // With {a, b} shown and {b, c} wanted, this records c as added and a as removed. Keeping the
    // difference rather than the whole set lets it be replayed over a stored set that has changed
    // meanwhile. The caller still has to emit changed() and save.
    Change change{++m_changes, paths - m_paths, m_paths - paths};
    m_paths = paths;
    m_unsaved.append(change);
    return change;
}

void Favourites::adopt(const QSet<QString> &stored)
{
    m_stored = stored;
    m_paths = stored;
    // Replayed oldest first, so for a path changed twice the later change wins.
    for (const Change &change : std::as_const(m_unsaved))
        m_paths = change.appliedTo(m_paths);
}

QCoro::Task<bool> Favourites::toggleAll(QList<MediaItem> items)
{
    QSet<QString> files;
    for (const MediaItem &item : items) {
        if (!item.isFolder())
            files.insert(item.path());
    }
    if (files.isEmpty())
        co_return true;
    QPointer<Favourites> self(this);
    QCoro::Task<> reading = ensureRead();
    co_await reading;
    if (!self)
        co_return false;
    // One path that memberPaths() does not keep refuses the whole request, before anything is
    // shown or queued.
    if (!m_demo && AlbumDocuments::memberPaths(files) != files) {
        m_error = QStringLiteral("Only photos and videos of your library, or shared with you, can carry a heart.");
        emit changed();
        co_return false;
    }
    // Decided after the read, on the paths as they are now: with only a hearted, toggling {a, b}
    // hearts both, and toggling them again clears both.
    const bool allFavourite = std::all_of(files.cbegin(), files.cend(), [this](const QString &path) { return m_paths.contains(path); });
    const Change change = apply(allFavourite ? m_paths - files : m_paths | files);
    emit changed();
    QCoro::Task<bool> saving = save(change);
    co_return co_await saving;
}

QCoro::Task<bool> Favourites::forget(QStringList paths)
{
    QCoro::Task<bool> changing = changeAll([paths](const QSet<QString> &favourites) { return MemberMoves::withoutForgotten(favourites, paths); });
    co_return co_await changing;
}

QCoro::Task<bool> Favourites::retarget(QMap<QString, QString> moves)
{
    if (moves.isEmpty())
        co_return true;
    QCoro::Task<bool> changing = changeAll([moves](const QSet<QString> &paths) { return MemberMoves::retarget(paths, moves); });
    co_return co_await changing;
}

QCoro::Task<bool> Favourites::changeAll(std::function<QSet<QString>(QSet<QString>)> next)
{
    QPointer<Favourites> self(this);
    QCoro::Task<> reading = ensureRead();
    co_await reading;
    if (!self)
        co_return false;
    // Nothing suspends between this and apply(), so the difference is taken against the same set
    // that next() was given.
    const QSet<QString> paths = next(m_paths);
    if (paths == m_paths)
        co_return true;
    const Change change = apply(paths);
    emit changed();
    QCoro::Task<bool> saving = save(change);
    co_return co_await saving;
}

QCoro::Task<bool> Favourites::save(Change change)
{
    if (m_demo) {
        // The demonstration library has no document to write; the paths stay as shown and the
        // change needs no replay.
        m_unsaved.clear();
        co_return true;
    }
    QPointer<Favourites> self(this);
    const quint64 user = m_user;
    QCoro::Task<AsyncLock::Guard> waiting = m_writes.lock();
    // Held until this coroutine ends, so the next write starts after this one has been adopted or
    // taken back.
    const AsyncLock::Guard turn = co_await waiting;
    if (!self || m_user != user)
        co_return false;
    std::exception_ptr failure;
    std::optional<QString> stored;
    try {
        // Without a successful read there is no stored set to fall back on. Throwing inside the
        // try sends the change through the same rollback as a failed write.
        if (!m_loaded)
            throw SecurityKeyNeeded(documentName);
        // Applied to what is stored, so that a heart given on another device stays.
        QCoro::Task<std::optional<QString>> writing =
            ConfirmedWrites::update(favouritesFile(), m_storage, [change](const std::optional<QString> &text) -> std::optional<QString> {
                const QSet<QString> before = text ? AlbumDocuments::memberPaths(AlbumDocuments::decodeFavourites(*text)) : QSet<QString>();
                const QSet<QString> after = change.appliedTo(before);
                // Returning none tells update() that the change is in place, which is also how it
                // recognises a write whose answer was lost. A missing document is still created,
                // even for an empty set.
                if (text && after == before)
                    return std::nullopt;
                return AlbumDocuments::encodeFavourites(after);
            });
        stored = co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_user != user)
        co_return false;
    // Must come before either adopt(): after success the stored set contains the change, and after
    // failure it must not be replayed. With {a} stored, a failed b and a waiting c, the shown set
    // becomes {a, c}.
    m_unsaved.removeIf([&change](const Change &unsaved) { return unsaved.id == change.id; });
    if (!failure) {
        ++m_saves;
        m_error.clear();
        adopt(stored ? AlbumDocuments::memberPaths(AlbumDocuments::decodeFavourites(*stored)) : QSet<QString>());
        emit changed();
        co_return true;
    }
    m_error = failureText(failure);
    // Only this change goes: others made since were promised to their callers.
    adopt(m_stored);
    emit changed();
    co_return false;
}

void Favourites::forgetUser()
{
    // Moves m_user on first, so suspended reads and writes for the old user find a mismatch when
    // they resume. The change and save counters run on, which keeps ids unique.
    forgetUserState();
    m_paths.clear();
    m_stored.clear();
    m_unsaved.clear();
    emit changed();
}
