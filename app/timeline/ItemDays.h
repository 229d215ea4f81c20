#pragma once

#include "library/MediaItem.h"

#include <QtCore/QList>
#include <QtCore/QTimeZone>
#include <limits>
#include <vector>

// The date of each item of a list as an instant and as a calendar day (Julian day) in one time
// zone, read in one walk over the items: with 100,000 items scattered over the heap, touching
// each record is what grouping and memories spend most of their time on, so both work from here.
struct ItemDays {
    static constexpr qint64 undated = std::numeric_limits<qint64>::min();

    std::vector<qint64> msecs;
    std::vector<qint64> days;
    qint64 firstMsecs = 0;
    qint64 lastMsecs = 0;
    bool anyDated = false;

    [[nodiscard]] static ItemDays of(const QList<MediaItem> &items, const QTimeZone &zone);
};
