/*
 * Carries photo metadata between its struct and compact JSON, turns it into display lines, and
 * parses raw EXIF values. Writing and reading mirror each other: toJson puts in only the fields
 * that are set, and fromJson passes each member through a typed reader that answers none instead
 * of failing, so one bad member costs only its own field. The display methods skip absent fields
 * and rely on the formatting functions at the end. No state is kept between calls.
 */
#include "media/PhotoMetadata.h"

#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// Has milliseconds but no zone offset, so dateMember reads the text back as local time.
constexpr auto takenFormat = "yyyy-MM-ddTHH:mm:ss.zzz";

// Text of nothing but whitespace counts as absent, so camera() never shows a blank name.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// One decimal, a trailing ".0" removed: 2.8 stays 2.8, 4.0 becomes 4.
QString oneDecimal(double value)
{
    // Rounding comes before the ".0" test, so 1.96 becomes "2.0" and then "2".
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

// JSON numbers arrive as doubles; a fraction is cut towards zero, so 400.9 gives 400.
std::optional<int> integerMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    // Must precede the cast: converting a double outside the range of int is undefined behaviour.
    if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

std::optional<double> realMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// An empty string still counts as present here; only camera() trims it away.
std::optional<QString> textMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> dateMember(const QJsonObject &object, const char *key)
{
    const std::optional<QString> text = textMember(object, key);
    if (!text)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Text with a "Z" or an offset is moved to this machine's zone: 18:05:33Z becomes 20:05:33 at
    // UTC+2. Text without one is local already and stays as it is.
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toLocalTime();
    return parsed;
}

} // namespace

// Leaves the original untouched; smallOf in the rendering code uses it to record the full upright
// size.
PhotoMetadata PhotoMetadata::copyWithSize(int newWidth, int newHeight) const
{
    PhotoMetadata copy = *this;
    copy.width = newWidth;
    copy.height = newHeight;
    return copy;
}

QByteArray PhotoMetadata::toJson() const
{
    // The ordered variant keeps members in insertion order, so the order of the calls below is the
    // stored layout; the plain json type would sort the keys.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    const auto put = [&object](const char *key, const auto &field) {
        if (field)
            object[key] = *field;
    };
    const auto putText = [&object](const char *key, const std::optional<QString> &field) {
        if (field)
            object[key] = field->toStdString();
    };
    put("width", width);
    put("height", height);
    // The offset is dropped in writing, so the field has to hold local time already.
    if (taken)
        object["taken"] = taken->toString(QLatin1String(takenFormat)).toStdString();
    putText("cameraMake", cameraMake);
    putText("cameraModel", cameraModel);
    putText("lens", lens);
    put("exposureSeconds", exposureSeconds);
    put("aperture", aperture);
    put("focalLength", focalLength);
    put("iso", iso);
    put("latitude", latitude);
    put("longitude", longitude);
    put("altitude", altitude);
    // An indent of -1 keeps everything on one line, non-ASCII text stays UTF-8, and the replace
    // handler substitutes invalid bytes where the default would throw. A non-finite number is
    // written as null, which realMember reads back as absent.
    return QByteArray::fromStdString(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

PhotoMetadata PhotoMetadata::fromJson(const QJsonObject &object)
{
    PhotoMetadata metadata;
    metadata.width = integerMember(object, "width");
    metadata.height = integerMember(object, "height");
    metadata.taken = dateMember(object, "taken");
    metadata.cameraMake = textMember(object, "cameraMake");
    metadata.cameraModel = textMember(object, "cameraModel");
    metadata.lens = textMember(object, "lens");
    metadata.exposureSeconds = realMember(object, "exposureSeconds");
    metadata.aperture = realMember(object, "aperture");
    metadata.focalLength = realMember(object, "focalLength");
    metadata.iso = integerMember(object, "iso");
    metadata.latitude = realMember(object, "latitude");
    metadata.longitude = realMember(object, "longitude");
    metadata.altitude = realMember(object, "altitude");
    return metadata;
}

std::optional<QString> PhotoMetadata::camera() const
{
    const std::optional<QString> make = trimmedOrNone(cameraMake);
    const std::optional<QString> model = trimmedOrNone(cameraModel);
    if (!make)
        return model;
    if (!model)
        return make;
    // Avoids naming the make twice, whatever the case: "ACME" with "Acme X1" gives "Acme X1",
    // while "Acme" with "X1" is joined to the same text.
    if (model->toLower().startsWith(make->toLower()))
        return model;
    return *make + u' ' + *model;
}

// Joins the parts that are present in a fixed order, for example 1/250 s, f/2.8, 50 mm and ISO
// 100, parted by middle dots.
std::optional<QString> PhotoMetadata::exposure() const
{
    QStringList parts;
    if (exposureSeconds)
        parts.append(formatShutterSpeed(*exposureSeconds));
    if (aperture)
        parts.append(QStringLiteral("f/") + oneDecimal(*aperture));
    if (focalLength)
        parts.append(oneDecimal(*focalLength) + QStringLiteral(" mm"));
    if (iso)
        parts.append(QStringLiteral("ISO ") + QString::number(*iso));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("  \u00B7  "));
}

std::optional<QString> PhotoMetadata::coordinates() const
{
    if (!latitude || !longitude)
        return std::nullopt;
    return formatCoordinate(u'N', u'S', *latitude) + QStringLiteral(", ") + formatCoordinate(u'E', u'W', *longitude);
}

bool PhotoMetadata::isEmpty() const
{
    // Latitude and longitude count only as a pair, matching coordinates(), which shows nothing for
    // one alone.
    return !width && !height && !taken && !cameraMake && !cameraModel && !lens && !exposureSeconds && !aperture &&
           !focalLength && !iso && !(latitude && longitude);
}

std::optional<QDateTime> parseExifDateTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Anchored at the start only, so fractions of a second or a zone after the time are ignored.
    // Seconds are optional.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})[:\-](\d{2})[:\-](\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?)"));
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.capturedView(1).toInt();
    const int month = match.capturedView(2).toInt();
    const int day = match.capturedView(3).toInt();
    // Turns away the all-zero date "0000:00:00 00:00:00" among others.
    if (year < 1826 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // 31 April is a damaged tag, not 1 May: a date that does not exist gives none.
    const QDate date(year, month, day);
    // Absent seconds count as 0; an hour of 24 or a minute of 60 makes the time invalid and is
    // refused below.
    const QTime time(match.capturedView(4).toInt(), match.capturedView(5).toInt(),
                     match.capturedLength(6) > 0 ? match.capturedView(6).toInt() : 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result(date, time, Qt::LocalTime);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

std::optional<double> dmsToDegrees(const std::optional<QString> &reference, double degrees, double minutes,
                                   double seconds, double limit)
{
    // Needed before the limit test: a NaN sum compares false with any limit and would pass.
    if (!std::isfinite(degrees) || !std::isfinite(minutes) || !std::isfinite(seconds))
        return std::nullopt;
    // Signs in the numbers are discarded; only the reference letter decides the direction. With
    // 33, 52, 7.68 and "S" the sum is 33.8688 and the result -33.8688. A missing reference leaves
    // it positive.
    double sum = std::abs(degrees) + std::abs(minutes) / 60.0 + std::abs(seconds) / 3600.0;
    if (sum > limit)
        return std::nullopt;
    const QString ref = reference.value_or(QString()).trimmed().toUpper();
    if (ref.startsWith(u'S') || ref.startsWith(u'W'))
        sum = -sum;
    if (sum == 0.0)
        return std::nullopt;
    return sum;
}

// The sign moves into the letter, so the number itself is unsigned; zero takes the positive
// letter.
QString formatCoordinate(QChar positive, QChar negative, double value)
{
    return QString::number(std::abs(value), 'f', 4) + QStringLiteral("\u00B0 ") + (value < 0 ? negative : positive);
}

QString formatShutterSpeed(double seconds)
{
    // Written as a negation so that NaN is caught too.
    if (!(seconds > 0))
        return QString();
    // Below one second the reciprocal is rounded to a whole number: 0.004 gives "1/250 s".
    if (seconds < 1)
        return QStringLiteral("1/") + QString::number(std::round(1.0 / seconds), 'f', 0) + QStringLiteral(" s");
    const double nearest = std::round(seconds);
    // A decimal appears only when it would matter: 2.5 lies 0.5 from the nearest whole number and
    // gives "2.5 s", while 30.02 gives "30 s".
    const QString number = std::abs(seconds - nearest) >= 0.05 ? QString::number(seconds, 'f', 1) : QString::number(nearest, 'f', 0);
    return number + QStringLiteral(" s");
}
