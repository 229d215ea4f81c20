#pragma once

#include "library/MediaItem.h"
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

// Lower-cased display names compared by code unit: the tie-break of every date ordering.
[[nodiscard]] bool nameLess(const MediaItem &a, const MediaItem &b);

// The span of the items' dates in milliseconds since the epoch; none when no item has a date.
[[nodiscard]] std::optional<std::pair<qint64, qint64>> dateSpanOf(const QList<MediaItem> &items);
