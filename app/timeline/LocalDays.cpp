/*
 * Converts instants to local calendar days by plain arithmetic, after reading the zone's offset
 * changes for a range once. m_offsets holds one entry more than m_changes: the offset at the
 * start, then the one after each change.
 */
#include "timeline/LocalDays.h"

#include <algorithm>

namespace {

constexpr qint64 msecsPerDay = 86'400'000;
constexpr qint64 julianDayOfEpoch = 2'440'588;

} // namespace

// Instants outside the range are converted with the first or last offset, so callers should pass
// the full span they need.
LocalDays::LocalDays(const QTimeZone &zone, qint64 fromMsecs, qint64 toMsecs)
{
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMsecs, Qt::UTC);
    m_offsets.push_back(zone.offsetFromUtc(from));
    if (!zone.hasTransitions())
        return;
    for (const QTimeZone::OffsetData &change : zone.transitions(from, QDateTime::fromMSecsSinceEpoch(toMsecs, Qt::UTC))) {
        m_changes.push_back(change.atUtc.toMSecsSinceEpoch());
        m_offsets.push_back(change.offsetFromUtc);
    }
}

qint64 LocalDays::julianDayOf(qint64 utcMsecs) const
{
    // The position found is the number of changes at or before the instant, which is also the
    // index of the offset in force. An instant exactly at a change already uses the new offset.
    // Offsets are in seconds, hence the factor 1000.
    const auto later = std::upper_bound(m_changes.begin(), m_changes.end(), utcMsecs);
    const qint64 local = utcMsecs + qint64(m_offsets[size_t(later - m_changes.begin())]) * 1000;
    // Rounded towards minus infinity: instants before 1970 belong to the day they fall in.
    const qint64 days = local / msecsPerDay - (local % msecsPerDay < 0 ? 1 : 0);
    // With offset 0, the instant -1 divides to 0 with a negative remainder, so days is -1 and the
    // result 2440587, the last day of 1969.
    return julianDayOfEpoch + days;
}
