#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <functional>

// Where the timeline takes "now" and "local" from: the system's by default, any moment and zone
// in tests.
struct TimelineClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    QTimeZone zone = QTimeZone::systemTimeZone();

    [[nodiscard]] QDate today() const { return now().toTimeZone(zone).date(); }
};

// The calendar day (year, month, day) with a day past the month's end counted on into the next
// month, as QDate itself refuses to do.
[[nodiscard]] inline QDate rolledDate(int year, int month, int day)
{
    return QDate(year, month, 1).addDays(day - 1);
}
