/*
 * Turns the media of one section into the list, page and selection that a browser page draws. The
 * models and the section must be set before componentComplete(), which reads them once to wire the
 * change signals and then starts the first load. A load fills m_items from the open folder or
 * refreshes the shared index; recompute() then takes sourceList(), orders it into m_sorted, cuts
 * the page into m_pageItems and emits changed(). Selection and focus are kept as item addresses,
 * so they survive sorting and paging, and changing them only refreshes the flags instead of
 * sorting again.
 */
#include "browser/MediaBrowserState.h"

#include "albums/Albums.h"
#include "albums/Favourites.h"
#include "albums/SharedWithMe.h"
#include "browser/MediaSorting.h"
#include "browser/Paging.h"
#include "core/Detach.h"
#include "core/QuelvioError.h"
#include "core/SignInState.h"
#include "library/DemoLibrary.h"
#include "library/MediaIndex.h"
#include "shell/ModelSet.h"
#include "shell/ViewPrefs.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"

#include <QtCore/QUrl>

MediaBrowserState::MediaBrowserState(QObject *parent) : QObject(parent)
{
    // The selected flag is answered from m_selection when the model asks, so code that changes the
    // selection has to call refreshFlags() before the tiles show it.
    m_pageItems.setFlagSource([this](const MediaItem &item, MediaItemModel::Role role) {
        return role == MediaItemModel::SelectedRole ? m_selection.contains(item.url()) : itemFlag(item, role);
    });
    // Selection is per album: the same item in another album's strip is not selected.
    m_albumList.setFlagSource([this](const QString &key, const MediaItem &item, MediaItemModel::Role role) {
        // With no album open, m_openAlbum is empty and equals no key, not even an empty one, so no
        // strip shows a selection.
        return role == MediaItemModel::SelectedRole ? m_openAlbum == key && m_selection.contains(item.url()) : itemFlag(item, role);
    });
}

bool MediaBrowserState::itemFlag(const MediaItem &item, MediaItemModel::Role role) const
{
    switch (role) {
    case MediaItemModel::FavouriteRole:
        return m_models && m_models->favourites()->contains(item);
    case MediaItemModel::SharedOutRole:
        return m_models && m_models->sharedWithMe()->isSharedOut(item.url());
    default:
        return false;
    }
}

void MediaBrowserState::componentComplete()
{
    // Connected before loading, because start() runs at once up to its first suspension and could
    // otherwise finish a change before anyone listens.
    connectModels();
    start();
}

void MediaBrowserState::connectModels()
{
    if (!m_models)
        return;
    // Sorting a large library is the costly part: re-sort only when this section's source can
    // have changed; otherwise only the hearts on screen need redrawing.
    const bool fromIndex = !LibrarySection::has(m_section, LibrarySection::FolderPath);
    // These two sections filter the index by the hearts in sourceList(), so a changed heart can
    // add or remove items there. Elsewhere it changes only a flag.
    const bool fromFavourites = m_section == LibrarySection::Favourites || m_section == LibrarySection::Albums;
    connect(m_models->viewPrefs(), &ViewPrefs::changed, this, &MediaBrowserState::recompute);
    connect(m_models->sharedWithMe(), &SharedWithMe::changed, this, &MediaBrowserState::recompute);
    connect(m_models->favourites(), &Favourites::changed, this, [this, fromFavourites] {
        if (fromFavourites)
            recompute();
        else
            refreshFlags();
    });
    if (LibrarySection::has(m_section, LibrarySection::AlbumList))
        connect(m_models->albums(), &Albums::changed, this, &MediaBrowserState::recompute);
    if (fromIndex) {
        connect(m_models->mediaIndex(), &MediaIndex::changed, this, &MediaBrowserState::recompute);
    } else if (LibrarySection::has(m_section, LibrarySection::Timeline)) {
        // The memories come from the whole index once it has been read.
        connect(m_models->mediaIndex(), &MediaIndex::changed, this, [this] {
            // Checked on every signal rather than when connecting, because the user can switch the
            // view mode later. Outside the grid the folder's list does not depend on the index.
            if (usesTimeline())
                recompute();
        });
    }
}

QCoro::Task<> MediaBrowserState::start()
{
    if (!SignInState::instance().isSignedIn()) {
        // Set before reload(), which chooses the demo items by this flag.
        m_demo = true;
        m_rootPath = m_currentPath = QStringLiteral("demo");
        co_await reload();
        co_return;
    }
    // The page can close while the load is awaited. The handler below looks at this pointer before
    // it touches a member.
    QPointer<MediaBrowserState> self(this);
    try {
        const std::shared_ptr<LibrarySource> library = m_models->mediaIndex()->source();
        // A source that is not there yet is thrown as the same error type as a failed read, so one
        // handler turns both into text on the page.
        if (!library)
            throw QuelvioError(QStringLiteral("The album cannot be read yet."));
        m_rootPath = m_currentPath = library->rootPath();
        co_await reload();
    } catch (const QuelvioError &failure) {
        if (!self)
            co_return;
        // m_loading starts out true, so a failure before any listing must clear it or a folder
        // page would show loading for good.
        m_loading = false;
        m_errorText = failure.text();
        recompute();
    }
}

// Sections with a folder path list that folder themselves, and the others refresh the shared
// index. Only the index path uses force; the folder path calls listFolder() every time anyway.
QCoro::Task<> MediaBrowserState::reload(bool force)
{
    if (!m_models)
        co_return;
    const bool listsFolders = LibrarySection::has(m_section, LibrarySection::FolderPath);
    if (listsFolders && m_demo) {
        QList<MediaItem> media;
        for (const MediaItem &item : DemoLibrary::items()) {
            // Only entries with a kind are kept. Being a folder is not enough here, unlike in
            // reloadLibrary().
            if (item.kind())
                media.append(item);
        }
        m_items = media;
        m_loading = false;
        m_errorText.clear();
        pruneSelection(m_items);
        recompute();
        readWholeAlbum();
        co_return;
    }
    if (listsFolders)
        co_await reloadLibrary();
    else
        co_await reloadFromIndex(force);
}

QCoro::Task<> MediaBrowserState::reloadLibrary()
{
    // A slow listing of the folder left behind must not overwrite the one opened since.
    const Attempts::Attempt attempt = m_reloads.begin();
    m_loading = true;
    m_errorText.clear();
    // Announces the loading state and the cleared error before the wait begins.
    recompute();
    try {
        // The local shared pointer keeps the source alive across the await, even if the index
        // takes another one meanwhile.
        const std::shared_ptr<LibrarySource> library = m_models->mediaIndex()->source();
        if (!library)
            throw QuelvioError(QStringLiteral("The album cannot be read yet."));
        QCoro::Task<QList<MediaItem>> listing = library->listFolder(m_currentPath);
        QList<MediaItem> listed = co_await listing;
        // Tested right after the await and before any member is written. An attempt that has been
        // overtaken leaves the list, the selection and the loading flag to the newer one.
        if (!attempt)
            co_return;
        // Folders stay so they can be opened; other entries stay only when they have a kind.
        listed.removeIf([](const MediaItem &item) { return !item.isFolder() && !item.kind(); });
        m_items = listed;
        m_loading = false;
        // Pruned before recompute(), so the flags and the selected count announced there already
        // match the new listing.
        pruneSelection(m_items);
        recompute();
        readWholeAlbum();
    } catch (const QuelvioError &failure) {
        // A late failure is dropped like a late success; otherwise the error of a folder already
        // left would appear over the current one.
        if (!attempt)
            co_return;
        m_loading = false;
        m_errorText = failure.text();
        recompute();
    }
}

QCoro::Task<> MediaBrowserState::reloadFromIndex(bool force)
{
    const Attempts::Attempt attempt = m_reloads.begin();
    // A copy of the guarded pointer, so that after each await the models can be tested without
    // going through this object.
    QPointer<ModelSet> models = m_models;
    // A forced reload of the albums section also reads the albums and hearts again, one after the
    // other and before the index, because its list is built from all three.
    if (force && LibrarySection::has(m_section, LibrarySection::AlbumList)) {
        co_await models->albums()->load();
        if (!attempt || !models)
            co_return;
        co_await models->favourites()->load();
        if (!attempt || !models)
            co_return;
    }
    co_await models->mediaIndex()->refresh(force);
    if (!attempt || !models)
        co_return;
    // Compared with the whole index, not with this section's list: an item that only lost its
    // heart stays selected, while one gone from the index does not.
    pruneSelection(models->mediaIndex()->items());
    recompute();
}

void MediaBrowserState::readWholeAlbum()
{
    // Keeps the other sections' index current while the library is shown; not awaited.
    m_models->mediaIndex()->refresh();
}

void MediaBrowserState::pruneSelection(const QList<MediaItem> &present)
{
    if (m_selection.isEmpty())
        return;
    QSet<QString> urls;
    for (const MediaItem &item : present)
        urls.insert(item.url());
    // Keeps the addresses found in both sets, so selected items that no longer exist drop out and
    // nothing is added.
    m_selection.intersect(urls);
}

QList<MediaItem> MediaBrowserState::sourceList() const
{
    if (!m_models)
        return {};
    switch (m_section) {
    case LibrarySection::Library: {
        // Shared items are taken from the model's current list, so names learned later show.
        QHash<QString, MediaItem> shared;
        for (const MediaItem &item : m_models->sharedWithMe()->sharedItems())
            shared.insert(item.url(), item);
        QList<MediaItem> source = m_items;
        if (!shared.isEmpty()) {
            for (MediaItem &item : source) {
                // Falls back to the item as listed when the shared list does not know its address.
                if (item.sharedBy())
                    item = shared.value(item.url(), item);
            }
        }
        return source;
    }
    case LibrarySection::Favourites: {
        QList<MediaItem> source = m_models->mediaIndex()->items();
        source.removeIf([this](const MediaItem &item) { return !m_models->favourites()->contains(item); });
        return source;
    }
    case LibrarySection::Albums: {
        // Collects paths in a set, so an item that has a heart and is also in two albums appears
        // once. Filtering the index by that set keeps the index's order.
        QSet<QString> members = m_models->favourites()->paths();
        Albums *albums = m_models->albums();
        for (const QString &name : albums->names()) {
            for (const QString &path : albums->members(name))
                members.insert(path);
        }
        QList<MediaItem> source = m_models->mediaIndex()->items();
        source.removeIf([&members](const MediaItem &item) { return !members.contains(item.path()); });
        return source;
    }
    case LibrarySection::Videos:
        return m_models->mediaIndex()->videos();
    case LibrarySection::People:
    case LibrarySection::Maps:
        return {};
    }
    return {};
}

bool MediaBrowserState::usesTimeline() const
{
    // Needs both a section that offers a timeline and the grid view mode. Other view modes of the
    // same section use the plain sorted list, which may be paged.
    return LibrarySection::has(m_section, LibrarySection::Timeline) && m_models &&
           m_models->viewPrefs()->viewMode() == MediaViewMode::grid;
}

bool MediaBrowserState::paged() const
{
    return LibrarySection::has(m_section, LibrarySection::Paging) && !usesTimeline();
}

bool MediaBrowserState::loadingShown() const
{
    // Folder sections track their own listing. The others share the index, so they show its
    // loading state, whichever page started the refresh.
    if (LibrarySection::has(m_section, LibrarySection::FolderPath) || !m_models)
        return m_loading;
    return m_models->mediaIndex()->loading();
}

QString MediaBrowserState::errorShown() const
{
    // An error of this page, such as a failed start, comes before the index's own error.
    if (LibrarySection::has(m_section, LibrarySection::FolderPath) || !m_errorText.isEmpty() || !m_models)
        return m_errorText;
    return m_models->mediaIndex()->error();
}

bool MediaBrowserState::hasAlbums() const
{
    return m_models && !m_models->albums()->names().isEmpty();
}

QList<MediaItem> MediaBrowserState::sortedFiles() const
{
    QList<MediaItem> files = m_sorted;
    files.removeIf([](const MediaItem &item) { return item.isFolder(); });
    return files;
}

QList<MediaItem> MediaBrowserState::selectedItems() const
{
    // Filters the sorted list of all pages, so the result is in display order and can include
    // items outside the page shown.
    QList<MediaItem> selected = m_sorted;
    selected.removeIf([this](const MediaItem &item) { return !m_selection.contains(item.url()); });
    return selected;
}

QStringList MediaBrowserState::breadcrumbSegments() const
{
    // The slash keeps a sibling with a longer name from passing as a subfolder. With root
    // "a/photos", "a/photos/x/y" gives "x" and "y", while "a/photos2" gives nothing.
    const QString prefix = m_rootPath + u'/';
    if (m_rootPath.isEmpty() || m_currentPath == m_rootPath || !m_currentPath.startsWith(prefix))
        return {};
    return m_currentPath.mid(prefix.size()).split(u'/');
}

QStringList MediaBrowserState::breadcrumbLabels() const
{
    // A folder stored under a random name is known by the name the names table gives it.
    const MediaNames *names = m_models && m_models->storage() ? &m_models->storage()->names() : nullptr;
    QStringList labels;
    QString path = m_rootPath;
    for (const QString &segment : breadcrumbSegments()) {
        // Names are looked up by full path, so the path grows with the stored segment and not with
        // its label. Without a known name the segment is decoded: "My%20Trip" shows as "My Trip".
        path += u'/' + segment;
        const std::optional<QString> name = names ? names->nameOf(path) : std::nullopt;
        labels.append(name.value_or(QUrl::fromPercentEncoding(segment.toUtf8())));
    }
    return labels;
}

int MediaBrowserState::pageCount() const
{
    if (!paged() || !m_models)
        return 1;
    return Paging::pageCount(m_sorted.size(), m_models->viewPrefs()->itemsPerPage());
}

int MediaBrowserState::shownPage() const
{
    // m_page keeps the page asked for and is limited only when read, since the list can shrink
    // after it was set.
    return Paging::clampPage(m_page, pageCount());
}

void MediaBrowserState::recompute()
{
    if (!m_models)
        return;
    const QList<MediaItem> source = sourceList();
    if (usesTimeline()) {
        const TimelineSource parts = splitForTimeline(source);
        // The timeline decides the order here, and m_sorted takes it over, so that tile positions
        // and pageItems agree.
        m_timeline.update(parts.folders, parts.files, memorySource(parts.files));
        m_sorted = m_timeline.items();
    } else {
        m_sorted = sortedForBrowser(source, m_models->viewPrefs()->sortOption());
    }
    // Must follow the assignment of m_sorted, because shownPage() derives the page count from its
    // size. A timeline is never paged and gets the whole list.
    m_pageItems.setItems(paged() ? Paging::pageOf(m_sorted, shownPage(), m_models->viewPrefs()->itemsPerPage())
                                 : m_sorted);
    // Album strips are built from the whole index and not from m_sorted, so paging does not
    // shorten them.
    if (LibrarySection::has(m_section, LibrarySection::AlbumList))
        m_albumList.setEntries(AlbumListModel::ownEntries(*m_models->albums(), m_models->mediaIndex()->items(),
                                                          m_models->viewPrefs()->sortOption()));
    refreshFlags();
    // Only now: the timeline's tiles read their items from pageItems.
    m_timeline.announce();
    emit changed();
}

QList<MediaItem> MediaBrowserState::memorySource(const QList<MediaItem> &files) const
{
    const MediaIndex *index = m_models->mediaIndex();
    // Until the index has been read once, the memories are drawn from the files of the folder
    // shown.
    if (!index->refreshedAt())
        return files;
    QList<MediaItem> indexed = index->items();
    indexed.removeIf([](const MediaItem &item) { return item.isFolder(); });
    return indexed;
}

void MediaBrowserState::openFolder(const QString &path)
{
    m_currentPath = path;
    m_page = 0;
    // Selection and anchor belong to the list being left. The focused address may stay:
    // currentIndex() gives -1 while that item is not on the page.
    m_selection.clear();
    m_anchorIndex = 0;
    reload();
}

void MediaBrowserState::openLevel(int level)
{
    const QStringList segments = breadcrumbSegments();
    // Level 0 is the root, and levels out of range are limited. With root "a/b" and segments "x",
    // "y", "z", level 2 opens "a/b/x/y".
    QStringList kept = segments.mid(0, std::clamp<qsizetype>(level, 0, segments.size()));
    kept.prepend(m_rootPath);
    openFolder(kept.join(u'/'));
}

void MediaBrowserState::tap(int pageIndex, bool shift)
{
    const QList<MediaItem> &pageItems = m_pageItems.items();
    // tapWithin() does not check its index, so its callers must. A tap can arrive after the page
    // has become shorter.
    if (pageIndex < 0 || pageIndex >= pageItems.size())
        return;
    tapWithin(pageItems, pageIndex, shift);
}

void MediaBrowserState::tapInAlbum(const QString &key, const QString &url, bool shift)
{
    const std::optional<AlbumEntry> album = m_albumList.entry(key);
    if (!album)
        return;
    const auto found = std::find_if(album->items.cbegin(), album->items.cend(), [&url](const MediaItem &item) { return item.url() == url; });
    if (found == album->items.cend())
        return;
    // The anchor is a position within one album's items and means nothing in another's, so moving
    // to a different album starts with an empty selection.
    if (m_openAlbum != key) {
        m_selection.clear();
        m_anchorIndex = 0;
        m_openAlbum = key;
    }
    tapWithin(album->items, int(found - album->items.cbegin()), shift);
}

void MediaBrowserState::tapWithin(const QList<MediaItem> &range, int index, bool shift)
{
    const MediaItem &item = range[index];
    m_focusedUrl = item.url();
    // Shift adds the range to what is selected and leaves the anchor in place. With anchor 2,
    // Shift on 5 selects 2 to 5, and Shift on 0 then adds 0 to 2. Without multi-select, Shift is
    // ignored.
    if (m_multiSelect && shift) {
        // The list may have become shorter since the anchor was set.
        const int anchor = std::clamp(m_anchorIndex, 0, int(range.size()) - 1);
        for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
            m_selection.insert(range[i].url());
    } else if (m_multiSelect) {
        // remove() returns false when the address was not selected, which makes this a toggle.
        if (!m_selection.remove(item.url()))
            m_selection.insert(item.url());
        m_anchorIndex = index;
    } else {
        // Worked out before the selection is cleared. Tapping the only selected item deselects it;
        // tapping any other makes it the only one.
        const bool onlySelected = m_selection.size() == 1 && m_selection.contains(item.url());
        m_selection.clear();
        if (!onlySelected)
            m_selection.insert(item.url());
        m_anchorIndex = index;
    }
    refreshFlags();
    emit changed();
}

void MediaBrowserState::activate(int pageIndex)
{
    const QList<MediaItem> &pageItems = m_pageItems.items();
    if (pageIndex < 0 || pageIndex >= pageItems.size())
        return;
    if (pageItems[pageIndex].isFolder())
        openFolder(pageItems[pageIndex].path());
    else
        emit previewRequested(pageIndex);
}

int MediaBrowserState::firstSelectedFile() const
{
    const QList<MediaItem> &pageItems = m_pageItems.items();
    for (int i = 0; i < pageItems.size(); ++i) {
        if (!pageItems[i].isFolder() && m_selection.contains(pageItems[i].url()))
            return i;
    }
    return -1;
}

void MediaBrowserState::toggleSelectedFavourites()
{
    // Covers selected files on all pages, and leaves folders out.
    QList<MediaItem> files = selectedItems();
    files.removeIf([](const MediaItem &item) { return item.isFolder(); });
    toggleFavourites(files);
}

void MediaBrowserState::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    refreshFlags();
    emit changed();
}

void MediaBrowserState::toggleAt(int pageIndex)
{
    const QList<MediaItem> &pageItems = m_pageItems.items();
    if (pageIndex < 0 || pageIndex >= pageItems.size())
        return;
    // Switched on first, so tapWithin() toggles this item and keeps the rest of the selection.
    m_multiSelect = true;
    tapWithin(pageItems, pageIndex, false);
}

void MediaBrowserState::selectIndexes(const QList<int> &pageIndexes, bool keep)
{
    const QList<MediaItem> &pageItems = m_pageItems.items();
    if (!keep)
        m_selection.clear();
    for (const int index : pageIndexes) {
        // Positions outside the page are skipped. Focus and anchor stay where they were.
        if (index >= 0 && index < pageItems.size())
            m_selection.insert(pageItems[index].url());
    }
    // More than one selected item requires multi-select. It is only switched on here, never off.
    if (m_selection.size() > 1)
        m_multiSelect = true;
    refreshFlags();
    emit changed();
}

void MediaBrowserState::selectAll()
{
    QList<int> all;
    for (int i = 0; i < m_pageItems.items().size(); ++i)
        all.append(i);
    selectIndexes(all, false);
}

int MediaBrowserState::currentIndex() const
{
    if (!m_focusedUrl)
        return -1;
    const QList<MediaItem> &pageItems = m_pageItems.items();
    for (int i = 0; i < pageItems.size(); ++i) {
        // Found by address, so the current item follows its file when the order changes, and is -1
        // when it lies on another page.
        if (pageItems[i].url() == *m_focusedUrl)
            return i;
    }
    return -1;
}

void MediaBrowserState::moveCurrent(int step, bool extend)
{
    const QList<MediaItem> &pageItems = m_pageItems.items();
    if (pageItems.isEmpty())
        return;
    const int current = currentIndex();
    // With no current item on the page, any step lands on the first one. Otherwise the move stops
    // at the ends: among 10 items, a step of 5 from 8 gives 9.
    const int next = current < 0 ? 0 : std::clamp(current + step, 0, int(pageItems.size()) - 1);
    m_focusedUrl = pageItems[next].url();
    if (extend) {
        const int anchor = std::clamp(m_anchorIndex, 0, int(pageItems.size()) - 1);
        // Replaces the selection, unlike a Shift tap, so the range can shrink again. With anchor
        // 3, moving from 5 to 6 selects 3 to 6, and moving back selects 3 to 5.
        m_selection.clear();
        for (int i = std::min(anchor, next); i <= std::max(anchor, next); ++i)
            m_selection.insert(pageItems[i].url());
        if (m_selection.size() > 1)
            m_multiSelect = true;
    } else {
        m_selection = {pageItems[next].url()};
        m_anchorIndex = next;
    }
    refreshFlags();
    emit changed();
}

void MediaBrowserState::toggleFavourite(int pageIndex)
{
    const QList<MediaItem> &pageItems = m_pageItems.items();
    if (pageIndex >= 0 && pageIndex < pageItems.size())
        toggleFavourites({pageItems[pageIndex]});
}

void MediaBrowserState::toggleFavouriteOf(const QString &url)
{
    toggleFavourites(itemsAt({url}));
}

void MediaBrowserState::toggleFavourites(const QList<MediaItem> &items)
{
    if (!m_models || items.isEmpty())
        return;
    Favourites *favourites = m_models->favourites();
    // Not awaited. The guarded pointer covers the models going away before the save has finished,
    // since the error text is read from them.
    detach(favourites->toggleAll(items), this, "toggling hearts", [this, favourites = QPointer<Favourites>(favourites)](bool saved) {
        if (!saved && favourites)
            emit favouritesSaveFailed(favourites->error());
    });
}

QList<MediaItem> MediaBrowserState::itemsAt(const QStringList &urls) const
{
    if (!m_models)
        return {};
    QHash<QString, MediaItem> known;
    for (const MediaItem &item : m_models->mediaIndex()->items())
        known.insert(item.url(), item);
    // The folder shown may hold items the index has not read yet.
    for (const MediaItem &item : m_sorted)
        known.insert(item.url(), item);
    QList<MediaItem> found;
    for (const QString &url : urls) {
        if (known.contains(url))
            found.append(known.value(url));
    }
    return found;
}

void MediaBrowserState::deselect(const QList<MediaItem> &items)
{
    for (const MediaItem &item : items)
        m_selection.remove(item.url());
    refreshFlags();
    emit changed();
}

void MediaBrowserState::setOpenAlbum(const std::optional<QString> &key)
{
    if (key == m_openAlbum)
        return;
    // The selection is kept, but the flags must be refreshed because a strip shows it only while
    // its album is the open one.
    m_openAlbum = key;
    refreshFlags();
    emit changed();
}

void MediaBrowserState::refreshFlags()
{
    m_pageItems.refreshFlags();
    m_albumList.refreshFlags();
}

void MediaBrowserState::setPage(int page)
{
    // Compared with the page asked for, not with the limited one that shownPage() returns.
    if (page == m_page)
        return;
    m_page = page;
    recompute();
}

void MediaBrowserState::setMultiSelect(bool on)
{
    if (on == m_multiSelect)
        return;
    m_multiSelect = on;
    // Single selection allows one item at most. The focused item survives if it was selected;
    // otherwise nothing stays selected. A selection of one is left as it is.
    if (!on && m_selection.size() > 1) {
        const bool keepFocused = m_focusedUrl && m_selection.contains(*m_focusedUrl);
        m_selection.clear();
        if (keepFocused)
            m_selection.insert(*m_focusedUrl);
    }
    refreshFlags();
    emit changed();
}

void MediaBrowserState::setDropHover(bool hover)
{
    if (hover == m_dropHover)
        return;
    m_dropHover = hover;
    emit changed();
}
