#pragma once

#include "library/MediaItem.h"

#include <QtCore/QDate>
#include <QtCore/QList>

struct TimelineGroup {
    QString heading;
    std::optional<QDate> day;
    QList<MediaItem> items;
};

// Groups items by the local day of their date, newest day first; undated items come last
// under "Date unknown".
[[nodiscard]] QList<TimelineGroup> groupByDay(const QList<MediaItem> &items);

// Lower-cased display names compared by code unit: the tie-break of every date ordering.
[[nodiscard]] bool nameLess(const MediaItem &a, const MediaItem &b);

