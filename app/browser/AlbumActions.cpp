/*
 * Starts album and favourites operations for QML and reports their outcome through a callback.
 * Each operation looks up its model through the browser state, starts a task and hands it to
 * finish(), which runs the follow-up on the browser state before calling back. Models and state
 * are held in QPointers across the wait, since they may be gone when the task ends.
 */
#include "browser/AlbumActions.h"

#include "albums/Albums.h"
#include "albums/Favourites.h"
#include "core/Detach.h"

namespace {

// In addTo() this name selects the favourites model instead of an album.
const QString favouritesName = QStringLiteral("Favourites");

} // namespace

QStringList AlbumActions::selectedFileUrls() const
{
    QStringList urls;
    if (!m_state)
        return urls;
    for (const MediaItem &item : m_state->selectedItems()) {
        if (!item.isFolder())
            urls.append(item.url());
    }
    return urls;
}

void AlbumActions::finish(QCoro::Task<bool> task, const QJSValue &done, std::function<QString()> errorText, std::function<void()> then)
{
    detach(std::move(task), this, "an album action", [done, errorText, then](bool succeeded) {
        // Runs before the callback, so the script already finds the selection and open album
        // brought up to date.
        if (succeeded && then)
            then();
        QJSValue callback = done;
        // The error text is fetched at this point and just for a failure, so it is the model's
        // error as the task left it.
        if (callback.isCallable())
            callback.call({succeeded, succeeded ? QString() : errorText()});
    });
}

void AlbumActions::create(const QString &name, const QJSValue &done)
{
    if (!m_state || !m_state->models())
        return;
    QPointer<Albums> albums = m_state->models()->albums();
    finish(albums->create(name), done, [albums] { return albums ? albums->error() : QString(); });
}

void AlbumActions::addTo(const QString &name, const QStringList &urls, const QJSValue &done)
{
    if (!m_state || !m_state->models())
        return;
    QList<MediaItem> files = m_state->itemsAt(urls);
    files.removeIf([](const MediaItem &item) { return item.isFolder(); });
    if (name == favouritesName) {
        QPointer<Favourites> favourites = m_state->models()->favourites();
        // toggleAll() takes the hearts away when all the files have one, so those that have one
        // are left out: from a hearted a and a plain b, b alone is passed.
        files.removeIf([&favourites](const MediaItem &item) { return favourites->contains(item); });
        // With no files left, toggling is skipped and the callback still reports success. The
        // lambda captures nothing, so its coroutine does not depend on the temporary.
        QCoro::Task<bool> adding = files.isEmpty() ? [] () -> QCoro::Task<bool> { co_return true; }() : favourites->toggleAll(files);
        finish(std::move(adding), done, [favourites] { return favourites ? favourites->error() : QString(); });
        return;
    }
    QPointer<Albums> albums = m_state->models()->albums();
    finish(albums->add(name, files), done, [albums] { return albums ? albums->error() : QString(); });
}

void AlbumActions::removeFrom(const QString &name, const QStringList &urls, const QJSValue &done)
{
    if (!m_state || !m_state->models())
        return;
    const QList<MediaItem> items = m_state->itemsAt(urls);
    QPointer<Albums> albums = m_state->models()->albums();
    QPointer<MediaBrowserState> state = m_state;
    finish(albums->remove(name, items), done, [albums] { return albums ? albums->error() : QString(); }, [state, name, items] {
        // Compared when the removal ends: if another album has been opened meanwhile, its
        // selection is left alone.
        if (state && state->openAlbum() == name)
            state->deselect(items);
    });
}

void AlbumActions::rename(const QString &oldName, const QString &newName, const QJSValue &done)
{
    if (!m_state || !m_state->models())
        return;
    QPointer<Albums> albums = m_state->models()->albums();
    QPointer<MediaBrowserState> state = m_state;
    finish(albums->rename(oldName, newName), done, [albums] { return albums ? albums->error() : QString(); }, [state, oldName, newName] {
        // The open album is known by its name, so it has to follow the rename; an album opened
        // meanwhile stays open.
        if (state && state->openAlbum() == oldName)
            state->setOpenAlbum(newName);
    });
}

void AlbumActions::deleteAlbum(const QString &name, const QJSValue &done)
{
    if (!m_state || !m_state->models())
        return;
    QPointer<Albums> albums = m_state->models()->albums();
    QPointer<MediaBrowserState> state = m_state;
    finish(albums->deleteAlbum(name), done, [albums] { return albums ? albums->error() : QString(); }, [state, name] {
        // Closes the view of the deleted album, unless the user has already gone elsewhere.
        if (state && state->openAlbum() == name) {
            state->clearSelection();
            state->setOpenAlbum(std::nullopt);
        }
    });
}
