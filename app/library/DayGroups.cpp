/*
 * Sorts media items into timeline groups, one per local calendar day and a last one for items
 * without a date. Within a day the newest item comes first, and equal times fall back to
 * `nameLess`.
 */
#include "library/DayGroups.h"

#include "library/Formatting.h"

#include <algorithm>
#include <map>

bool nameLess(const MediaItem &a, const MediaItem &b)
{
    return a.sortName() < b.sortName();
}

QList<TimelineGroup> groupByDay(const QList<MediaItem> &items)
{
    // The `std::greater` order makes the loop below meet the newest day first.
    std::map<QDate, QList<MediaItem>, std::greater<>> days;
    QList<MediaItem> undated;
    for (const MediaItem &item : items) {
        const std::optional<QDateTime> date = item.date();
        if (date)
            days[date->toLocalTime().date()].append(item);
        else
            undated.append(item);
    }

    QList<TimelineGroup> groups;
    groups.reserve(qsizetype(days.size()) + 1);
    for (auto &[day, dayItems] : days) {
        std::stable_sort(dayItems.begin(), dayItems.end(), [](const MediaItem &a, const MediaItem &b) {
            // Relies on `dateMsecs` having a value whenever `date` has one.
            const qint64 da = *a.dateMsecs(), db = *b.dateMsecs();
            if (da != db)
                return da > db;
            return nameLess(a, b);
        });
        groups.append({formatDayHeading(day), day, std::move(dayItems)});
    }
    if (!undated.isEmpty()) {
        std::stable_sort(undated.begin(), undated.end(), nameLess);
        groups.append({QStringLiteral("Date unknown"), std::nullopt, std::move(undated)});
    }
    return groups;
}
