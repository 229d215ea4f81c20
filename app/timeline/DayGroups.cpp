/*
 * Splits a list of items into one group per calendar day for the timeline. Dated items are reduced
 * to small keys, sorted, and then cut into runs of equal days, while undated ones are sorted by
 * name and appended as a last group. The items are copied into the groups only after the order is
 * settled.
 */
#include "timeline/DayGroups.h"

#include "library/Formatting.h"

#include <algorithm>

namespace {

// index is the item's position in the caller's list; the keys are sorted in place of the much
// larger items.
struct DayKey {
    qint64 day;
    qint64 msecs;
    qsizetype index;
};

} // namespace

bool nameLess(const MediaItem &a, const MediaItem &b)
{
    return a.sortName() < b.sortName();
}

QList<TimelineGroup> groupByDay(const QList<MediaItem> &items, const TimelineClock &clock)
{
    return groupByDay(items, ItemDays::of(items, clock.zone), clock.today());
}

// days must come from the same items in the same order, since position i in it is used as an index
// into items.
QList<TimelineGroup> groupByDay(const QList<MediaItem> &items, const ItemDays &days, const QDate &today)
{
    QList<TimelineGroup> groups;
    std::vector<DayKey> keys;
    keys.reserve(days.msecs.size());
    QList<qsizetype> undated;
    for (size_t i = 0; i < days.msecs.size(); ++i) {
        if (days.msecs[i] == ItemDays::undated)
            undated.append(qsizetype(i));
        else
            keys.push_back({days.days[i], days.msecs[i], qsizetype(i)});
    }
    // One sort of integer keys for the whole library; names only break ties of the same moment.
    // (Counting into day buckets first is slower here: its scattered writes miss the cache.)
    std::sort(keys.begin(), keys.end(), [&items](const DayKey &a, const DayKey &b) {
        // The day is compared before the instant because a later instant can fall on an earlier
        // day, as when clocks go back from 00:01 to 23:01. The loop below needs each day in one
        // unbroken run.
        if (a.day != b.day)
            return a.day > b.day;
        if (a.msecs != b.msecs)
            return a.msecs > b.msecs;
        // The index settles equal names, so the result is fully determined although std::sort is
        // not stable.
        const int names = QString::compare(items[a.index].sortName(), items[b.index].sortName());
        return names != 0 ? names < 0 : a.index < b.index;
    });

    // Each pass takes one run and moves i to its end: days 12, 12, 11 give the ranges 0 to 2 and 2
    // to 3.
    for (size_t i = 0; i < keys.size();) {
        size_t end = i;
        while (end < keys.size() && keys[end].day == keys[i].day)
            ++end;
        const QDate day = QDate::fromJulianDay(keys[i].day);
        QList<MediaItem> dayItems;
        dayItems.reserve(qsizetype(end - i));
        for (; i < end; ++i)
            dayItems.append(items[keys[i].index]);
        groups.append({formatDayHeading(day, today), day, std::move(dayItems)});
    }

    if (!undated.isEmpty()) {
        // A stable sort keeps items with the same name in the order of the list.
        std::stable_sort(undated.begin(), undated.end(),
                         [&items](qsizetype a, qsizetype b) { return nameLess(items[a], items[b]); });
        QList<MediaItem> undatedItems;
        undatedItems.reserve(undated.size());
        for (const qsizetype index : undated)
            undatedItems.append(items[index]);
        groups.append({QStringLiteral("Date unknown"), std::nullopt, std::move(undatedItems)});
    }
    return groups;
}
