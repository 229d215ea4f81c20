#include "timeline/Memories.h"

#include "timeline/DayGroups.h"
#include "timeline/LocalDays.h"

#include <algorithm>

namespace {

struct MemoryKey {
    int distance;
    qint64 msecs;
    qsizetype index;
};

// Days between the date and today's month and day in the date's year, the shorter way round a
// 365-day year.
int calendarDistance(const QDate &date, const QDate &today)
{
    const int d = std::abs(date.dayOfYear() - rolledDate(date.year(), today.month(), today.day()).dayOfYear());
    return std::min(d, 365 - d);
}

} // namespace

namespace Memories {

QList<TimelineMemory> of(const QList<MediaItem> &items, const TimelineClock &clock)
{
    const auto span = dateSpanOf(items);
    if (!span)
        return {};
    const QDate today = clock.today();
    // Window i holds the days before ends[i] and not before ends[i + 1]; the last has no start.
    std::array<qint64, yearsAgo.size()> ends{};
    for (size_t i = 0; i < yearsAgo.size(); ++i)
        ends[i] = rolledDate(today.year() - yearsAgo[i], today.month(), today.day() + 1).toJulianDay();

    const LocalDays days(clock.zone, span->first, span->second);
    std::array<std::vector<MemoryKey>, yearsAgo.size()> windows;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const std::optional<qint64> msecs = items[index].dateMsecs();
        if (!msecs)
            continue;
        const qint64 day = days.julianDayOf(*msecs);
        for (size_t i = 0; i < yearsAgo.size(); ++i) {
            if (day >= ends[i])
                break;
            if (i + 1 == yearsAgo.size() || day >= ends[i + 1]) {
                windows[i].push_back({calendarDistance(QDate::fromJulianDay(day), today), *msecs, index});
                break;
            }
        }
    }

    QList<TimelineMemory> memories;
    for (size_t i = 0; i < yearsAgo.size(); ++i) {
        std::vector<MemoryKey> &keys = windows[i];
        if (keys.empty())
            continue;
        std::sort(keys.begin(), keys.end(), [](const MemoryKey &a, const MemoryKey &b) {
            if (a.distance != b.distance)
                return a.distance < b.distance;
            return a.msecs != b.msecs ? a.msecs > b.msecs : a.index < b.index;
        });
        TimelineMemory memory{yearsAgo[i], {}};
        memory.items.reserve(qsizetype(keys.size()));
        for (const MemoryKey &key : keys)
            memory.items.append(items[key.index]);
        memories.append(std::move(memory));
    }
    return memories;
}

QString label(int years)
{
    return years == 1 ? QStringLiteral("1 year ago") : QString::number(years) + QStringLiteral(" years ago");
}

} // namespace Memories
