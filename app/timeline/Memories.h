#pragma once

#include "library/MediaItem.h"
#include "timeline/ItemDays.h"
#include "timeline/TimelineClock.h"

#include <QtCore/QList>
#include <array>

struct TimelineMemory {
    int yearsAgo = 0;
    QList<MediaItem> items;
};

namespace Memories {

inline constexpr std::array<int, 4> yearsAgo{1, 2, 5, 10};

// For each years-ago value in order, the dated items from up to and including today's calendar
// date that many years ago back to the next value's date (no limit for the last), nearest in the
// calendar to today's month and day first; empty windows are left out.
[[nodiscard]] QList<TimelineMemory> of(const QList<MediaItem> &items, const TimelineClock &clock = {});
// The same with the items' days already read, in the zone of today.
[[nodiscard]] QList<TimelineMemory> of(const QList<MediaItem> &items, const ItemDays &days, const QDate &today);

// "1 year ago", "5 years ago".
[[nodiscard]] QString label(int yearsAgo);

} // namespace Memories
