#pragma once

#include <QtCore/QTimeZone>
#include <vector>

// The calendar days of instants in one time zone. Converting a QDateTime per item is far too
// slow for a large library, so the zone's offsets over the span asked for are read once and
// looked up per instant. Days are keyed by date, never by local midnight, which a zone whose
// clocks go forward at 00:00 does not have on that day.
class LocalDays {
public:
    LocalDays(const QTimeZone &zone, qint64 fromMsecs, qint64 toMsecs);

    [[nodiscard]] qint64 julianDayOf(qint64 utcMsecs) const;

private:
    // m_offsets[i] (seconds east of UTC) holds before m_changes[i]; the last one after them all.
    std::vector<qint64> m_changes;
    std::vector<int> m_offsets;
};
