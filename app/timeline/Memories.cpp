#include "timeline/Memories.h"

#include "timeline/BucketSort.h"

#include <algorithm>
#include <limits>

namespace {

struct MemoryKey {
    int distance;
    qint64 msecs;
    qsizetype index;
};

// Today's month and day in each year the items span, as Julian days, so that the distance of a
// day is one subtraction instead of a round of calendar conversions per item.
class Anniversaries {
public:
    Anniversaries(const QDate &today, int firstYear, int lastYear)
    {
        for (int year = firstYear; year <= lastYear + 1; ++year) {
            m_newYears.push_back(QDate(year, 1, 1).toJulianDay());
            m_days.push_back(rolledDate(year, today.month(), today.day()).toJulianDay());
        }
    }

    // Days between the day and today's month and day in the day's year, the shorter way round a
    // 365-day year.
    [[nodiscard]] int distance(qint64 day) const
    {
        const auto next = std::upper_bound(m_newYears.begin(), m_newYears.end(), day);
        const size_t year = size_t(next - m_newYears.begin()) - 1;
        const int d = int(std::abs(day - m_days[year]));
        return std::min(d, 365 - d);
    }

private:
    std::vector<qint64> m_newYears;
    std::vector<qint64> m_days;
};

} // namespace

namespace Memories {

QList<TimelineMemory> of(const QList<MediaItem> &items, const TimelineClock &clock)
{
    return of(items, ItemDays::of(items, clock.zone), clock.today());
}

QList<TimelineMemory> of(const QList<MediaItem> &items, const ItemDays &days, const QDate &today)
{
    if (!days.anyDated)
        return {};
    // Window i holds the days before ends[i] and not before ends[i + 1]; the last has no start.
    std::array<qint64, yearsAgo.size()> ends{};
    for (size_t i = 0; i < yearsAgo.size(); ++i)
        ends[i] = rolledDate(today.year() - yearsAgo[i], today.month(), today.day() + 1).toJulianDay();

    qint64 firstDay = std::numeric_limits<qint64>::max(), lastDay = std::numeric_limits<qint64>::min();
    for (const qint64 day : days.days) {
        if (day != ItemDays::undated) {
            firstDay = std::min(firstDay, day);
            lastDay = std::max(lastDay, day);
        }
    }
    const Anniversaries anniversaries(today, QDate::fromJulianDay(firstDay).year(), QDate::fromJulianDay(lastDay).year());
    std::array<std::vector<MemoryKey>, yearsAgo.size()> windows;
    for (size_t index = 0; index < days.days.size(); ++index) {
        const qint64 day = days.days[index];
        if (day == ItemDays::undated)
            continue;
        for (size_t i = 0; i < yearsAgo.size(); ++i) {
            if (day >= ends[i])
                break;
            if (i + 1 == yearsAgo.size() || day >= ends[i + 1]) {
                windows[i].push_back({anniversaries.distance(day), days.msecs[index], qsizetype(index)});
                break;
            }
        }
    }

    QList<TimelineMemory> memories;
    for (size_t i = 0; i < yearsAgo.size(); ++i) {
        std::vector<MemoryKey> &keys = windows[i];
        if (keys.empty())
            continue;
        // Distances run from 0 to 183 (half a year): one bucket each.
        bucketSort(keys, 184, [](const MemoryKey &key) { return key.distance; },
                   [](const MemoryKey &a, const MemoryKey &b) { return a.msecs != b.msecs ? a.msecs > b.msecs : a.index < b.index; });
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
