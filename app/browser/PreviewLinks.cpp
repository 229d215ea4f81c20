/*
 * Finds an item in the browser's state by page index, memory index or URL and hands it to a
 * dialog, for the preview together with the sequence it belongs to. Pointers and lookups are
 * checked first, so a miss returns an empty text or false and leaves the dialog untouched.
 */
#include "browser/PreviewLinks.h"

#include "media/ThumbnailCache.h"

QString PreviewLinks::openPage(MediaBrowserState *state, MediaPreview *preview, int pageIndex) const
{
    if (!state || !preview)
        return {};
    const QList<MediaItem> &page = state->pageItems()->items();
    // The range tests must come first, since the last one reads the entry.
    if (pageIndex < 0 || pageIndex >= page.size() || page[pageIndex].isFolder())
        return {};
    // The sequence is not the page, so pageIndex would not fit it; the item itself is passed
    // instead.
    preview->open(state->sortedFiles(), page[pageIndex]);
    return page[pageIndex].url();
}

QString PreviewLinks::withoutPictureAt(MediaBrowserState *state, int pageIndex) const
{
    if (!state)
        return {};
    const QList<MediaItem> &page = state->pageItems()->items();
    if (pageIndex < 0 || pageIndex >= page.size() || !page[pageIndex].isPhoto())
        return {};
    return ThumbnailCache::instance().unreadable(page[pageIndex].url()) ? page[pageIndex].url() : QString();
}

QString PreviewLinks::openMemory(MediaBrowserState *state, MediaPreview *preview, int memory) const
{
    if (!state || !preview)
        return {};
    const QList<TimelineMemory> &memories = state->timelineContent()->memories();
    // An empty memory is refused because first() below needs an item.
    if (memory < 0 || memory >= memories.size() || memories[memory].items.isEmpty())
        return {};
    const QList<MediaItem> &items = memories[memory].items;
    preview->open(items, items.first());
    return items.first().url();
}

QString PreviewLinks::openUrl(MediaBrowserState *state, MediaPreview *preview, const QString &url) const
{
    if (!state || !preview)
        return {};
    const QList<MediaItem> found = state->itemsAt({url});
    if (found.isEmpty() || found.first().isFolder())
        return {};
    preview->open(state->sortedFiles(), found.first());
    return url;
}

QString PreviewLinks::focusedUrl(MediaBrowserState *state) const
{
    if (!state)
        return {};
    // The focused item counts only while it is also selected; otherwise the selection is searched
    // for its first file.
    if (state->focusedUrl() && state->selection().contains(*state->focusedUrl()))
        return *state->focusedUrl();
    for (const MediaItem &item : state->selectedItems()) {
        if (!item.isFolder())
            return item.url();
    }
    return {};
}

bool PreviewLinks::showInfo(MediaBrowserState *state, MediaInfo *info, const QString &url) const
{
    if (!state || !info)
        return false;
    const QList<MediaItem> found = state->itemsAt({url});
    // Unlike openUrl(), this accepts folders too.
    if (found.isEmpty())
        return false;
    info->show(found.first(), state->rootPath());
    return true;
}
