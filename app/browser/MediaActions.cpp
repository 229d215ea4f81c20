/*
 * Turns the browser's selection into toolbar state and runs commands on it as coroutines.
 * Renaming, duplicating, deleting and moving take a copy of the selected items, work through a
 * PodMediaOps made for that one run, and end in finish(), which reloads the browser and hands the
 * failure texts to the page's callback. Downloading goes its own way: it asks for a save location
 * by signal, waits for the answer, and reports through message(). The getters work out their
 * answers on each read, so QML relies on changed() to know when to read them again.
 */
#include "browser/MediaActions.h"

#include "albums/Albums.h"
#include "albums/FailureText.h"
#include "albums/Favourites.h"
#include "browser/MediaToolbarRules.h"
#include "browser/MediaToolbarTexts.h"
#include "core/Detach.h"
#include "import/ImportReport.h"
#include "library/MediaIndex.h"
#include "library/MediaItemModel.h"
#include "media/ThumbnailCache.h"
#include "ops/MediaOpNames.h"
#include "ops/OpsText.h"
#include "ops/PodMediaOps.h"
#include "shell/ViewPrefs.h"
#include "storage/PodMediaService.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <qcoro/qcorosignal.h>

namespace {

using OpsText::parentOf;
using OpsText::quoted;

} // namespace

MediaActions::MediaActions(QObject *parent) : QObject(parent) {}

MediaActions::~MediaActions()
{
    // A download waiting for its save location ends with the page.
    emit saveLocationAnswered({});
}

// Null is allowed: the selection getters then answer zero, false or empty, and changed() still
// goes out so that bindings read those values.
void MediaActions::setBrowserState(MediaBrowserState *state)
{
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (state) {
        connect(state, &MediaBrowserState::changed, this, &MediaActions::changed);
        // Favourites are watched as well, because allFavourite() can change while the selection
        // stays the same.
        if (ModelSet *models = state->models())
            connect(models->favourites(), &Favourites::changed, this, &MediaActions::changed);
    }
    emit changed();
}

int MediaActions::selectedCount() const
{
    return m_state ? int(m_state->selectedItems().size()) : 0;
}

// Folders are left out: two photos and a folder give 2 here and 3 in selectedCount().
int MediaActions::selectedFiles() const
{
    if (!m_state)
        return 0;
    const QList<MediaItem> selected = m_state->selectedItems();
    return int(std::count_if(selected.cbegin(), selected.cend(), [](const MediaItem &item) { return !item.isFolder(); }));
}

// Folders are skipped rather than counted against the answer. A folder with two favourite files
// gives true; a folder alone, or an empty selection, gives false because no file was seen.
bool MediaActions::allFavourite() const
{
    if (!m_state || !m_state->models())
        return false;
    bool anyFile = false;
    for (const MediaItem &item : m_state->selectedItems()) {
        if (item.isFolder())
            continue;
        anyFile = true;
        if (!m_state->models()->favourites()->contains(item))
            return false;
    }
    return anyFile;
}

bool MediaActions::anyShared() const
{
    if (!m_state)
        return false;
    const QList<MediaItem> selected = m_state->selectedItems();
    return std::any_of(selected.cbegin(), selected.cend(), [](const MediaItem &item) { return item.sharedBy().has_value(); });
}

// An own album's key is its name, while a shared album's key is a document address, so "://" tells
// the two apart. An empty key means no album is open. At least one file must be selected; folders
// alone do not count.
bool MediaActions::canRemoveFromAlbum() const
{
    return m_state && !m_state->openAlbumKey().isEmpty() && !m_state->openAlbumKey().contains(QStringLiteral("://")) && selectedFiles() > 0;
}

bool MediaActions::showSort() const
{
    return m_state && !m_state->usesTimeline();
}

// The facts are passed by position, so their order has to match the struct MediaToolbarRules
// takes. Swapping the two counts, or two of the flags, would still compile. moreMenu() passes the
// same six and has to be kept in step.
QStringList MediaActions::toolbar() const
{
    if (!m_state)
        return {};
    return MediaToolbarRules::toolbar({m_state->section(), selectedCount(), selectedFiles(), anyShared(), canRemoveFromAlbum(), showSort()});
}

QStringList MediaActions::moreMenu() const
{
    if (!m_state)
        return {};
    return MediaToolbarRules::moreMenu({m_state->section(), selectedCount(), selectedFiles(), anyShared(), canRemoveFromAlbum(), showSort()});
}

QString MediaActions::sortOption() const
{
    return m_state && m_state->models() ? m_state->models()->viewPrefs()->sortOptionName() : QString();
}

QString MediaActions::sortLabel() const
{
    return MediaToolbarTexts::sortLabel(sortOption());
}

QString MediaActions::sortLabelOf(const QString &option) const
{
    return MediaToolbarTexts::sortLabel(option);
}

QString MediaActions::tooltip(const QString &control, const QString &label) const
{
    return MediaToolbarTexts::tooltip(control, label, {selectedFiles(), allFavourite(), sortLabel()});
}

QString MediaActions::escaped(const QString &text) const
{
    return escapeMarkdown(text);
}

bool MediaActions::refusedInDemo(const QString &action)
{
    if (!m_state || !m_state->demo())
        return false;
    const ImportMessage refusal = ImportMessages::demoRefused(action);
    emit message(refusal.title, refusal.text);
    return true;
}

// Answers null when there is no state, no models or no storage, so callers must test the result
// before using it. Each run gets an object of its own, built on the storage in place at that
// moment, with the favourites and albums as its followers.
std::unique_ptr<PodMediaOps> MediaActions::ops() const
{
    ModelSet *models = m_state ? m_state->models() : nullptr;
    if (!models || !models->storage())
        return nullptr;
    return std::make_unique<PodMediaOps>(models->storage(), MediaFollowers::of(models->favourites(), models->albums()));
}

// An unchanged text emits nothing, so the scope guards below can clear a text that is already
// empty without a needless signal.
void MediaActions::setWorking(const QString &text)
{
    if (text == m_working)
        return;
    m_working = text;
    emit workingChanged();
}

// False when no import actions are set. Otherwise this may wait as long as the user takes to
// answer the key prompt, and the page can be closed in the meantime.
QCoro::Task<bool> MediaActions::unlocked()
{
    if (!m_importActions)
        co_return false;
    QCoro::Task<bool> asking = m_importActions->ensureSecurityKey();
    co_return co_await asking;
}

// The reload comes before the callback and does not depend on success, since a run that failed
// partway may already have changed some items. value() gives an empty string for a missing entry,
// so an empty list reaches the callback as two empty strings, and a failure as its title and text.
// A `done` that is not a function is passed over.
void MediaActions::finish(QCoro::Task<QStringList> task, const QJSValue &done)
{
    detach(std::move(task), this, "a media action", [this, done](QStringList failure) {
        reloadAfterChange();
        QJSValue callback = done;
        if (callback.isCallable())
            callback.call({failure.value(0), failure.value(1)});
    });
}

// The index is invalidated before the reload is requested, so that the reload does not start out
// from contents the operation has just changed.
void MediaActions::reloadAfterChange()
{
    if (!m_state || !m_state->models())
        return;
    m_state->models()->mediaIndex()->invalidate();
    m_state->requestReload(true);
}

QVariantMap MediaActions::renameTarget() const
{
    if (!m_state || m_state->selectedItems().isEmpty())
        return {};
    const MediaItem item = m_state->selectedItems().constFirst();
    return {{QStringLiteral("name"), item.name()}, {QStringLiteral("isFolder"), item.isFolder()}, {QStringLiteral("url"), item.url()}};
}

// Takes the first selected item, the same one renameTarget() describes to the dialog.
void MediaActions::rename(const QString &newName, const QJSValue &done)
{
    if (!m_state || m_state->selectedItems().isEmpty())
        return;
    finish(renamed(m_state->selectedItems().constFirst(), newName), done);
}

// The parameters are taken by value so that the coroutine keeps its own copies across its waits,
// when the caller's are long gone. An empty result means there is nothing to report, which
// includes a key that was not given.
QCoro::Task<QStringList> MediaActions::renamed(MediaItem item, QString newName)
{
    const QStringList failed{QStringLiteral("Could not rename ") + quoted(item.name())};
    QCoro::Task<bool> asking = unlocked();
    if (!co_await asking)
        co_return QStringList();
    std::unique_ptr<PodMediaOps> operations = ops();
    if (!operations)
        co_return QStringList();
    try {
        QCoro::Task<QMap<QString, QString>> renaming = operations->rename(item, newName);
        const QMap<QString, QString> moves = co_await renaming;
        // The item was copied before the rename, so its url() is still the old address, the one
        // whose thumbnail has to go. An empty map leaves the thumbnail alone.
        if (!moves.isEmpty())
            ThumbnailCache::instance().evict(item.url());
    } catch (...) {
        co_return failed + QStringList{failureText(std::current_exception())};
    }
    co_return QStringList();
}

// Folders are dropped from the selection first. If nothing is left, no task starts and `done` is
// not called.
void MediaActions::duplicate(const QJSValue &done)
{
    if (!m_state)
        return;
    QList<MediaItem> files = m_state->selectedItems();
    files.removeIf([](const MediaItem &item) { return item.isFolder(); });
    if (!files.isEmpty())
        finish(duplicated(files), done);
}

QCoro::Task<QStringList> MediaActions::duplicated(QList<MediaItem> files)
{
    // Worked out before the first wait, so the catch block has a title ready. The single name is
    // used only when exactly one file is being copied.
    const QString title = files.size() == 1 ? QStringLiteral("Could not duplicate ") + quoted(files.constFirst().name())
                                            : QStringLiteral("Could not duplicate the items");
    QCoro::Task<bool> asking = unlocked();
    if (!co_await asking)
        co_return QStringList();
    std::unique_ptr<PodMediaOps> operations = ops();
    if (!operations)
        co_return QStringList();
    try {
        QCoro::Task<QMap<QString, QString>> copying = operations->duplicateAll(files);
        co_await copying;
    } catch (...) {
        co_return QStringList{title, failureText(std::current_exception())};
    }
    co_return QStringList();
}

// Shared items are counted apart from own ones, and own folders are counted twice over: in `own`
// and in `ownFolders`. Two own photos, one own folder and one shared photo give own 3, ownFolders
// 1 and shared 1. The name is always the first item's, however many are selected.
QVariantMap MediaActions::deleteQuestion() const
{
    if (!m_state || m_state->selectedItems().isEmpty())
        return {};
    MediaToolbarTexts::DeleteCounts counts;
    const QList<MediaItem> selected = m_state->selectedItems();
    for (const MediaItem &item : selected) {
        if (item.sharedBy()) {
            ++counts.shared;
        } else {
            ++counts.own;
            counts.ownFolders += item.isFolder() ? 1 : 0;
        }
    }
    counts.onlyName = selected.constFirst().name();
    return {{QStringLiteral("title"), MediaToolbarTexts::deleteTitle(counts)}, {QStringLiteral("message"), MediaToolbarTexts::deleteMessage(counts)}};
}

void MediaActions::deleteSelected(const QJSValue &done)
{
    if (m_state && !m_state->selectedItems().isEmpty())
        finish(deleted(m_state->selectedItems()), done);
}

// Shared items are refused one by one without stopping the rest. ops() is called before the first
// wait, and what follows uses only locals of the coroutine, not the page.
QCoro::Task<QStringList> MediaActions::deleted(QList<MediaItem> items)
{
    QPointer<MediaActions> self(this);
    std::unique_ptr<PodMediaOps> operations = ops();
    if (!operations)
        co_return QStringList();
    // Folder by folder, in the order they were first seen: one batch for each.
    QStringList folders;
    // The map sorts by path, so the separate list keeps the order of first sight. Items b/1, a/2
    // and b/3 give the folders b, a and two batches: 1 with 3, then 2.
    QMap<QString, QList<MediaItem>> byFolder;
    QStringList failures;
    for (const MediaItem &item : std::as_const(items)) {
        if (item.sharedBy()) {
            failures.append(item.name() + QStringLiteral(": Only its owner can delete it; declining what others share is not possible yet."));
            continue;
        }
        const QString folder = parentOf(item.path());
        if (!byFolder.contains(folder))
            folders.append(folder);
        byFolder[folder].append(item);
    }
    for (const QString &folder : std::as_const(folders)) {
        const QList<MediaItem> group = byFolder.value(folder);
        try {
            QCoro::Task<BatchDeleteResult> deleting = operations->deleteAll(folder, group);
            const BatchDeleteResult result = co_await deleting;
            for (const MediaItem &item : group) {
                // Results are looked up by the stored name, not the displayed one; an empty text
                // means no error for that item.
                const QString failure = result.errorFor(item.storedName());
                if (!failure.isEmpty())
                    failures.append(item.name() + QStringLiteral(": ") + failure);
            }
        } catch (...) {
            // A throw leaves no results for single items, so the whole group is reported with the
            // same reason. The loop then goes on with the next folder.
            const QString failure = failureText(std::current_exception());
            for (const MediaItem &item : group)
                failures.append(item.name() + QStringLiteral(": ") + failure);
        }
    }
    for (const MediaItem &item : std::as_const(items))
        ThumbnailCache::instance().evict(item.url());
    if (failures.isEmpty())
        co_return QStringList();
    co_return QStringList{QStringLiteral("Some items could not be deleted"), failures.join(QStringLiteral("\n\n"))};
}

void MediaActions::moveSelected(const QString &folder, const QJSValue &done)
{
    if (m_state && !m_state->selectedItems().isEmpty() && !folder.isEmpty())
        finish(moved(m_state->selectedItems(), folder), done);
}

// Moves one item at a time, so that a failure concerns that item alone and the others are still
// tried.
QCoro::Task<QStringList> MediaActions::moved(QList<MediaItem> items, QString folder)
{
    QPointer<MediaActions> self(this);
    // Clears the working text on each way out, so the dialog cannot stay open after an early
    // return. The QPointer is needed because the page may be gone by then.
    const auto ended = qScopeGuard([self] {
        if (self)
            self->setWorking({});
    });
    QCoro::Task<bool> asking = unlocked();
    if (!co_await asking || !self)
        co_return QStringList();
    std::unique_ptr<PodMediaOps> operations = ops();
    if (!operations)
        co_return QStringList();
    QStringList failures;
    int done = 0;
    int failed = 0;
    for (const MediaItem &item : std::as_const(items)) {
        if (!self)
            co_return QStringList();
        // `done` counts the items already tried, failed ones included: the second of three items
        // reads "Moving 2 of 3...".
        setWorking(items.size() == 1 ? QStringLiteral("Moving ") + quoted(item.name()) + QStringLiteral("...")
                                     : QStringLiteral("Moving %1 of %2...").arg(done + 1).arg(items.size()));
        // Grants that could not follow the item: it moved, but the people it was shared with lost it.
        QStringList grants;
        try {
            QCoro::Task<QMap<QString, QString>> moving = operations->moveInto(item, folder, &grants);
            co_await moving;
            ThumbnailCache::instance().evict(item.url());
        } catch (...) {
            failures.append(item.name() + QStringLiteral(": ") + failureText(std::current_exception()));
            ++failed;
        }
        // Lost grants join the texts but do not raise `failed`, which lets the title below tell a
        // move that lost sharing from one that did not happen.
        failures.append(grants);
        ++done;
    }
    if (failures.isEmpty())
        co_return QStringList();
    // If two items moved and one lost a grant, `failed` is 0 and the title says they moved. One
    // real failure among several items gives the general title, even when there are lost grants as
    // well.
    const QString title = failed == 0                ? QStringLiteral("Moved, but not shared as before")
                          : items.size() == 1 ? QStringLiteral("Could not move ") + quoted(items.constFirst().name())
                                              : QStringLiteral("Some items could not be moved");
    co_return QStringList{title, failures.join(QStringLiteral("\n\n"))};
}

// One download runs at a time: the answer to a location question is a plain signal, and a second
// waiting download would take the same answer for its own. With no argument the list of addresses
// comes out empty and the selection is used.
void MediaActions::download(const QVariant &items)
{
    if (!m_state || m_downloading)
        return;
    QStringList urls;
    if (items.typeId() == QMetaType::QString)
        urls.append(items.toString());
    else
        urls = items.toStringList();
    const QList<MediaItem> chosen = urls.isEmpty() ? m_state->selectedItems() : m_state->itemsAt(urls);
    if (chosen.isEmpty() || refusedInDemo(QStringLiteral("download photos and videos")))
        return;
    detach(downloaded(chosen), "downloading media");
}

void MediaActions::saveLocationChosen(const QUrl &location)
{
    emit saveLocationAnswered(location);
}

// Asks and saves item by item, so each question follows the end of the previous save. The guard
// resets the flag on cancelling and on failure too; otherwise download() would refuse from then
// on.
QCoro::Task<> MediaActions::downloaded(QList<MediaItem> items)
{
    QPointer<MediaActions> self(this);
    m_downloading = true;
    const auto ended = qScopeGuard([self] {
        if (self) {
            self->m_downloading = false;
            self->setWorking({});
        }
    });
    QCoro::Task<bool> asking = unlocked();
    if (!co_await asking || !self)
        co_return;
    QStringList saved;
    for (const MediaItem &item : std::as_const(items)) {
        const QString name = item.isFolder() ? MediaOpNames::localFileName(item.name()) : PodMediaOps::downloadName(item, std::nullopt);
        // The downloads folder when there is one; a folder that does not exist cannot be saved into.
        QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        if (!downloads.exists())
            downloads.setPath(QDir::homePath());
        // Waiting for the answer begins only after this emit returns, so the page has to answer
        // later, as a dialog does. An answer sent from within the handler itself would be missed.
        emit saveLocationWanted(QStringLiteral("Save ") + quoted(name),
                                QUrl::fromLocalFile(item.isFolder() ? downloads.absolutePath() : downloads.filePath(name)), item.isFolder());
        const QUrl location = co_await qCoro(this, &MediaActions::saveLocationAnswered);
        // An empty location is not a local file, so cancelling ends here along with closing the
        // page.
        if (!self || !self->m_state || !location.isLocalFile())
            co_return;
        std::unique_ptr<PodMediaOps> operations = ops();
        if (!operations)
            co_return;
        setWorking(QStringLiteral("Downloading ") + quoted(item.name()) + QStringLiteral("..."));
        try {
            if (item.isFolder()) {
                // For a folder the user picks the place to put it in, and a free name is found
                // inside that place. For a file the chosen path already includes the name.
                const QString target = MediaOpNames::freeLocalPath(location.toLocalFile(), name);
                QCoro::Task<QStringList> saving = operations->downloadFolder(item, target);
                const QStringList written = co_await saving;
                saved.append(QStringLiteral("%1 (%2 %3)").arg(QDir::toNativeSeparators(target)).arg(written.size())
                                 .arg(written.size() == 1 ? QStringLiteral("file") : QStringLiteral("files")));
            } else {
                // A file the user has is never replaced: the copy goes beside it.
                const QFileInfo wanted(location.toLocalFile());
                const QString target = MediaOpNames::freeLocalPath(wanted.absolutePath(), wanted.fileName());
                QCoro::Task<> saving = operations->download(item, target);
                co_await saving;
                saved.append(QDir::toNativeSeparators(target));
            }
        } catch (...) {
            // The text is taken while the exception is being handled. The first failure ends the
            // whole download, and the working text is cleared before the message so the two are
            // not shown together.
            const QString failure = failureText(std::current_exception());
            if (self) {
                self->setWorking({});
                emit self->message(QStringLiteral("Could not download ") + quoted(item.name()), failure);
            }
            co_return;
        }
        if (!self)
            co_return;
        setWorking({});
    }
    // `saved` holds one line per item here, a folder counting as one, since any item that was not
    // saved has already returned above.
    emit message(saved.size() == 1 ? QStringLiteral("Downloaded") : QStringLiteral("Downloaded %1 items").arg(saved.size()),
                 QStringLiteral("Saved to:\n") + saved.join(u'\n'));
}

// The page is reset before the option changes, because a page number from the old order means
// nothing in the new one.
void MediaActions::sort(const QString &option)
{
    if (!m_state || !m_state->models())
        return;
    m_state->setPage(0);
    m_state->models()->viewPrefs()->setSortOptionName(option);
}

// Unlike reloadAfterChange(), this leaves the media index as it is.
void MediaActions::refresh()
{
    if (m_state)
        m_state->requestReload(true);
}
