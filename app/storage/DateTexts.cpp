/*
 * Turns ISO 8601 text into date-times by reading digits at fixed positions, with Qt's parser as
 * the second try. fastParts() splits the text into date, time and zone, parse() builds the
 * QDateTime from them, and isDateTime() asks only whether either way accepts the text. A refusal
 * by fastParts() is therefore not final.
 */
#include "storage/DateTexts.h"

#include <QtCore/QTimeZone>

namespace DateTexts {
namespace {

// The number in text[at, at + count), or -1 when those are not all digits.
int digits(QStringView text, qsizetype at, qsizetype count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

struct Parts {
    QDate date;
    QTime time;
    enum class Zone { local, utc, offset } zone = Zone::local;
    int offsetSeconds = 0;
};

// The common forms: "YYYY-MM-DDTHH:MM:SS", optionally ".fff" (any number of digits), then
// nothing, "Z" or "+hh:mm"/"-hh:mm". None for anything else.
std::optional<Parts> fastParts(QStringView text)
{
    // The length is tested first, so the fixed indices here and the digit reads below stay inside
    // the text.
    if (text.size() < 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype at = 19;
    int msecs = 0;
    if (at < text.size() && text[at] == u'.') {
        ++at;
        // The first fraction digit counts hundreds of milliseconds: ".25" gives 2 * 100 + 5 * 10 =
        // 250. From the fourth digit on the scale is 0, so ".1239" is cut to 123 and the extra
        // digits are merely passed over.
        int scale = 100;
        const qsizetype start = at;
        while (at < text.size() && text[at].isDigit()) {
            msecs += (text[at].unicode() - u'0') * scale;
            scale /= 10;
            ++at;
        }
        // A dot needs at least one digit after it.
        if (at == start)
            return std::nullopt;
    }
    Parts parts{QDate(year, month, day), QTime(hour, minute, second, msecs)};
    if (at == text.size()) {
        parts.zone = Parts::Zone::local;
    } else if (text[at] == u'Z' && at + 1 == text.size()) {
        // The zone must end the text, so trailing characters after it are refused.
        parts.zone = Parts::Zone::utc;
    } else if ((text[at] == u'+' || text[at] == u'-') && at + 6 == text.size() && text[at + 3] == u':') {
        const int offsetHours = digits(text, at + 1, 2), offsetMinutes = digits(text, at + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0)
            return std::nullopt;
        parts.zone = Parts::Zone::offset;
        // "-05:30" gives (5 * 3600 + 30 * 60) * -1 = -19800 seconds.
        parts.offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (text[at] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // Digits in the right places can still name no real day or time: "2024-02-30T10:00:00" gets
    // this far and is refused here.
    if (!parts.date.isValid() || !parts.time.isValid())
        return std::nullopt;
    return parts;
}

} // namespace

std::optional<QDateTime> parse(QStringView text)
{
    if (const std::optional<Parts> parts = fastParts(text)) {
        switch (parts->zone) {
        case Parts::Zone::local:
            return QDateTime(parts->date, parts->time);
        case Parts::Zone::utc:
            return QDateTime(parts->date, parts->time, Qt::UTC);
        case Parts::Zone::offset:
            return QDateTime(parts->date, parts->time, Qt::OffsetFromUTC, parts->offsetSeconds);
        }
    }
    // Reached only when fastParts() gave nothing, since each zone case above returns.
    const QDateTime parsed = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

bool isDateTime(QStringView text)
{
    return fastParts(text) || QDateTime::fromString(text.toString(), Qt::ISODateWithMs).isValid();
}

} // namespace DateTexts
