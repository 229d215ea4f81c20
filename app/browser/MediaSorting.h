#pragma once

#include "library/MediaItem.h"
#include "shell/ViewPrefs.h"

#include <QtCore/QList>

// Orders folders and files for the browser: folders first, each part by the sort option.
[[nodiscard]] QList<MediaItem> sortedForBrowser(const QList<MediaItem> &source, MediaSortOption option);

// What the timeline shows: the folders by name, and the files, which it orders day by day.
struct TimelineSource {
    QList<MediaItem> folders;
    QList<MediaItem> files;
};
[[nodiscard]] TimelineSource splitForTimeline(const QList<MediaItem> &source);
