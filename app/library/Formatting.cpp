/*
 * Builds display texts for days, months, times and byte counts from fixed name tables and number
 * formats. A missing time gives a dash and a missing size an empty string.
 */
#include "library/Formatting.h"

#include <array>

namespace {

// Monday comes first because `dayOfWeek` counts Monday as 1; the index is that number minus one.
const std::array<const char *, 7> weekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const std::array<const char *, 12> months{"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};

QString monthName(const QDate &day)
{
    return QString::fromLatin1(months[size_t(day.month() - 1)]);
}

} // namespace

QString formatDayHeading(const QDate &day, const QDate &today)
{
    // Put together piece by piece: the timeline makes one heading per day of a whole library.
    QString heading;
    heading.reserve(32);
    // The day must be valid: an invalid date has weekday 0, and 0 - 1 as `size_t` lies far outside
    // the table.
    heading += QLatin1StringView(weekdays[size_t(day.dayOfWeek() - 1)]);
    heading += QLatin1StringView(", ");
    heading += QString::number(day.day());
    heading += u' ';
    heading += QLatin1StringView(months[size_t(day.month() - 1)]);
    if (day.year() != today.year()) {
        heading += u' ';
        heading += QString::number(day.year());
    }
    return heading;
}

QString formatMonthYear(const QDate &day)
{
    return monthName(day) + u' ' + QString::number(day.year());
}

QString formatDateTime(const std::optional<QDateTime> &dateTime)
{
    if (!dateTime)
        return QStringLiteral("—");
    // Converted first, so a UTC time near midnight may show the neighbouring day.
    const QDateTime local = dateTime->toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString formatBytes(const std::optional<qint64> &bytes)
{
    if (!bytes)
        return {};
    if (*bytes < 1024)
        return QString::number(*bytes) + QStringLiteral(" B");
    static const std::array<const char *, 4> units{"KB", "MB", "GB", "TB"};
    double value = double(*bytes);
    size_t unit = 0;
    value /= 1024;
    // The last unit has no larger one to move to, so 2048 TB stays "2048 TB".
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    // One decimal below 100, none from there on: 1536 bytes give "1.5 KB", 153600 give "150 KB".
    const QString number = value < 100 ? QString::number(value, 'f', 1) : QString::number(value, 'f', 0);
    return number + u' ' + QString::fromLatin1(units[unit]);
}
