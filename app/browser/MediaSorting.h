#pragma once

#include "library/MediaItem.h"
#include "shell/ViewPrefs.h"

#include <QtCore/QList>

// Orders folders and files for the browser: folders first, each part by the sort option, or,
// in the timeline, folders by name and files day by day.
[[nodiscard]] QList<MediaItem> sortedForBrowser(const QList<MediaItem> &source, MediaSortOption option);
[[nodiscard]] QList<MediaItem> sortedForTimeline(const QList<MediaItem> &source);
