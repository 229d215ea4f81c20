#pragma once

#include "library/MediaItem.h"
#include "timeline/ItemDays.h"
#include "timeline/TimelineClock.h"

#include <QtCore/QDate>
#include <QtCore/QList>

struct TimelineGroup {
    QString heading;
    std::optional<QDate> day;
    QList<MediaItem> items;
};

// Groups items by the day of their date in the clock's zone, newest day first, each day newest
// first and then by name; undated items come last under "Date unknown".
[[nodiscard]] QList<TimelineGroup> groupByDay(const QList<MediaItem> &items, const TimelineClock &clock = {});
// The same with the items' days already read, in the clock's zone; today decides which headings
// name their year.
[[nodiscard]] QList<TimelineGroup> groupByDay(const QList<MediaItem> &items, const ItemDays &days, const QDate &today);

// Lower-cased display names compared by code unit: the tie-break of every date ordering.
[[nodiscard]] bool nameLess(const MediaItem &a, const MediaItem &b);
