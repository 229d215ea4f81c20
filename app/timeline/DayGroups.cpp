#include "timeline/DayGroups.h"

#include "library/Formatting.h"
#include "timeline/LocalDays.h"

#include <algorithm>

namespace {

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

std::optional<std::pair<qint64, qint64>> dateSpanOf(const QList<MediaItem> &items)
{
    std::optional<std::pair<qint64, qint64>> span;
    for (const MediaItem &item : items) {
        const std::optional<qint64> msecs = item.dateMsecs();
        if (!msecs)
            continue;
        if (!span)
            span = std::pair(*msecs, *msecs);
        span->first = std::min(span->first, *msecs);
        span->second = std::max(span->second, *msecs);
    }
    return span;
}

QList<TimelineGroup> groupByDay(const QList<MediaItem> &items, const TimelineClock &clock)
{
    QList<TimelineGroup> groups;
    std::vector<DayKey> keys;
    QList<MediaItem> undated;
    if (const auto span = dateSpanOf(items)) {
        const LocalDays days(clock.zone, span->first, span->second);
        keys.reserve(size_t(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (const std::optional<qint64> msecs = items[i].dateMsecs())
                keys.push_back({days.julianDayOf(*msecs), *msecs, i});
        }
    }
    // One sort of integer keys for the whole library; names only break ties of the same moment.
    std::sort(keys.begin(), keys.end(), [&items](const DayKey &a, const DayKey &b) {
        if (a.day != b.day)
            return a.day > b.day;
        if (a.msecs != b.msecs)
            return a.msecs > b.msecs;
        const int names = QString::compare(items[a.index].sortName(), items[b.index].sortName());
        return names != 0 ? names < 0 : a.index < b.index;
    });

    const QDate today = clock.today();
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

    for (const MediaItem &item : items) {
        if (!item.dateMsecs())
            undated.append(item);
    }
    if (!undated.isEmpty()) {
        std::stable_sort(undated.begin(), undated.end(), nameLess);
        groups.append({QStringLiteral("Date unknown"), std::nullopt, std::move(undated)});
    }
    return groups;
}
