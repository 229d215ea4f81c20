/*
 * Turns the EXIF tags of an encoded picture into a PhotoMetadata and an orientation. readExif()
 * lets exiv2 parse the bytes and hands the tags to contentsOf(), which fills each field through
 * small helpers for texts, numbers and coordinates. A missing or unusable tag leaves just its own
 * field absent, while an exception gives up the whole result and returns empty contents. The exiv2
 * library is set up once for the process, when the application object is created.
 */
#include "media/ExifReader.h"

#include "core/Log.h"

#include <QtCore/QCoreApplication>
#include <cmath>
#include <exiv2/exiv2.hpp>

namespace {

// The XMP toolkit is not safe to set up from two threads at once: do it on the main thread before
// any worker reads a picture, and keep exiv2's own warnings about damaged tags off the console.
void prepareExiv2()
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    // HEIC and HEIF photos keep their EXIF in ISO media boxes, which exiv2 reads only when asked.
    Exiv2::enableBMFF(true);
}
Q_COREAPP_STARTUP_FUNCTION(prepareExiv2)

const Exiv2::Exifdatum *find(const Exiv2::ExifData &data, const char *key)
{
    const auto found = data.findKey(Exiv2::ExifKey(key));
    // The pointer leads into data, so it must not be used after data is changed or destroyed.
    return found == data.end() ? nullptr : &*found;
}

std::optional<QString> textOf(const Exiv2::ExifData &data, const char *key)
{
    const Exiv2::Exifdatum *datum = find(data, key);
    if (!datum)
        return std::nullopt;
    QString text = QString::fromStdString(datum->toString());
    // Padding NULs go before the trimming, which does not count them as white space and would stop
    // at them. A text of nothing but padding ends up empty and counts as absent.
    text.remove(QChar(u'\0'));
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

template <typename Rational> std::optional<double> quotientOf(const Exiv2::Value &value, long n)
{
    // The unchecked cast is valid only because numberOf() picks Rational to match the value's
    // typeId(). The quotient is taken in double, so 1/250 gives 0.004 and not an integer 0.
    const auto &rational = static_cast<const Exiv2::ValueType<Rational> &>(value).value_.at(size_t(n));
    if (rational.second == 0)
        return std::nullopt;
    return double(rational.first) / double(rational.second);
}

// The n-th number of the value in double: a rational gives its quotient computed in double, and
// x/0 gives none rather than an infinity.
std::optional<double> numberOf(const Exiv2::Value &value, long n)
{
    // A tag can be present and still hold no values, so even n = 0 has to be checked.
    if (n >= value.count())
        return std::nullopt;
    std::optional<double> result;
    switch (value.typeId()) {
    case Exiv2::unsignedRational:
        result = quotientOf<Exiv2::URational>(value, n);
        break;
    case Exiv2::signedRational:
        result = quotientOf<Exiv2::Rational>(value, n);
        break;
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
        result = double(value.toLong(n));
        break;
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        result = double(value.toFloat(n));
        break;
    // Types that are not numeric, such as text, leave the result empty.
    default:
        break;
    }
    // Floating-point tags can hold NaN or infinity themselves, which the zero check on rationals
    // does not catch.
    if (!result || !std::isfinite(*result))
        return std::nullopt;
    return result;
}

std::optional<double> numberOf(const Exiv2::ExifData &data, const char *key)
{
    const Exiv2::Exifdatum *datum = find(data, key);
    return datum ? numberOf(datum->value(), 0) : std::nullopt;
}

std::optional<double> positiveOf(const Exiv2::ExifData &data, const char *key)
{
    const std::optional<double> number = numberOf(data, key);
    // Zero and negative numbers count as absent: an exposure time of 0/1 gives none.
    return number && *number > 0 ? number : std::nullopt;
}

// Photographic sensitivity (0x8827) is what cameras write; the ISO speed of EXIF 2.3 (0x8833)
// stands in when it is missing.
std::optional<int> isoOf(const Exiv2::ExifData &data)
{
    std::optional<double> speed = positiveOf(data, "Exif.Photo.ISOSpeedRatings");
    if (!speed)
        speed = positiveOf(data, "Exif.Photo.ISOSpeed");
    // The range is checked while the number is still a double, because converting one that does
    // not fit into int is undefined behaviour.
    if (!speed || *speed > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(std::round(*speed));
}

std::optional<double> coordinateOf(const Exiv2::ExifData &data, const char *key, const char *referenceKey, double limit)
{
    const Exiv2::Exifdatum *datum = find(data, key);
    // Degrees, minutes and seconds are three separate numbers. A shorter tag, or one with an
    // unusable part, gives no coordinate at all rather than one with that part taken as 0.
    if (!datum || datum->count() < 3)
        return std::nullopt;
    const std::optional<double> degrees = numberOf(datum->value(), 0);
    const std::optional<double> minutes = numberOf(datum->value(), 1);
    const std::optional<double> seconds = numberOf(datum->value(), 2);
    if (!degrees || !minutes || !seconds)
        return std::nullopt;
    return dmsToDegrees(textOf(data, referenceKey), *degrees, *minutes, *seconds, limit);
}

std::optional<double> altitudeOf(const Exiv2::ExifData &data)
{
    const std::optional<double> altitude = numberOf(data, "Exif.GPSInfo.GPSAltitude");
    // An altitude of exactly 0 counts as absent.
    if (!altitude || *altitude == 0)
        return std::nullopt;
    // The tag holds the height without a sign, and reference 1 marks it as below sea level: 12.5
    // with reference 1 gives -12.5. A missing reference counts as above.
    return numberOf(data, "Exif.GPSInfo.GPSAltitudeRef") == 1.0 ? -*altitude : *altitude;
}

int orientationOf(const Exiv2::ExifData &data)
{
    const std::optional<double> tag = numberOf(data, "Exif.Image.Orientation");
    // Anything outside 1 to 8 falls back to 1, the upright orientation, so callers can rely on the
    // range.
    if (!tag || *tag < 1 || *tag > 8)
        return 1;
    return int(*tag);
}

ExifContents contentsOf(const Exiv2::ExifData &data)
{
    ExifContents contents;
    PhotoMetadata &metadata = contents.metadata;
    std::optional<QString> taken = textOf(data, "Exif.Photo.DateTimeOriginal");
    // The choice is made on the text, before parsing: an original date that is present but cannot
    // be parsed is not replaced by this one.
    if (!taken)
        taken = textOf(data, "Exif.Image.DateTime");
    metadata.taken = parseExifDateTime(taken);
    metadata.cameraMake = textOf(data, "Exif.Image.Make");
    metadata.cameraModel = textOf(data, "Exif.Image.Model");
    metadata.lens = textOf(data, "Exif.Photo.LensModel");
    metadata.exposureSeconds = positiveOf(data, "Exif.Photo.ExposureTime");
    metadata.aperture = positiveOf(data, "Exif.Photo.FNumber");
    metadata.focalLength = positiveOf(data, "Exif.Photo.FocalLength");
    metadata.iso = isoOf(data);
    metadata.latitude = coordinateOf(data, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 90);
    metadata.longitude = coordinateOf(data, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 180);
    metadata.altitude = altitudeOf(data);
    contents.orientation = orientationOf(data);
    return contents;
}

} // namespace

ExifContents readExif(const QByteArray &encoded)
{
    if (encoded.isEmpty())
        return {};
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(encoded.constData()), long(encoded.size()));
        if (!image.get())
            return {};
        // The tag data stays empty until this call has parsed the picture.
        image->readMetadata();
        return contentsOf(image->exifData());
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "a picture's EXIF could not be read: " << failure.what();
    } catch (...) {
        // Exceptions that do not derive from std::exception are stopped here as well, so callers
        // need no handling of their own.
        QUELVIO_LOG << "a picture's EXIF could not be read";
    }
    return {};
}

PhotoMetadata readExifMetadata(const QByteArray &encoded)
{
    return readExif(encoded).metadata;
}
