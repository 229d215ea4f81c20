#include "media/PictureDecoder.h"

#include "core/Log.h"
#include "media/HeifPictures.h"

#include <QtCore/QBuffer>
#include <QtGui/QColorSpace>
#include <QtGui/QImageReader>
#include <QtGui/QTransform>

namespace {

bool isTransposing(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// libjpeg pads a file cut short with grey and calls it a warning; a JPEG whose last scan is not
// closed by its end marker is refused instead. Markers never occur inside entropy-coded data.
bool jpegIsComplete(const QByteArray &encoded)
{
    const qsizetype lastScan = encoded.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
    return lastScan >= 0 && encoded.indexOf(QByteArrayLiteral("\xFF\xD9"), lastScan) > lastScan;
}

// 16-bit, wide-gamut and palette pictures become 8-bit sRGB, which is what encoders and the
// screen take.
QImage toEightBitSrgb(QImage image)
{
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    const QImage::Format target = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != target && image.format() != QImage::Format_Grayscale8)
        image.convertTo(target);
    // Viewers take untagged pictures as sRGB: no profile is carried into the small copies.
    image.setColorSpace(QColorSpace());
    return image;
}

} // namespace

namespace PictureDecoder {
namespace {

std::optional<Decoded> decodeHeif(const QByteArray &encoded, int longestSide, QString *failure)
{
    HeifPictures::Decoded heif = HeifPictures::decode(encoded, maxPixels);
    if (heif.upright.isNull()) {
        if (failure)
            *failure = heif.failure;
        return std::nullopt;
    }
    Decoded decoded;
    decoded.exif = readExif(encoded);
    // The file's own rotation and mirroring are applied already; its EXIF orientation repeats
    // them for other readers and is not applied again.
    decoded.exif.orientation = 1;
    decoded.fullSize = heif.upright.size();
    decoded.upright = fit(toEightBitSrgb(std::move(heif.upright)), longestSide);
    return decoded;
}

} // namespace

QSize fittedSize(QSize size, int longestSide)
{
    if (size.isEmpty() || longestSide <= 0)
        return size;
    const bool landscape = size.width() >= size.height();
    const int longer = landscape ? size.width() : size.height();
    const int shorter = landscape ? size.height() : size.width();
    if (longestSide >= longer)
        return size;
    const int scaled = std::max(1, int(std::lround(double(shorter) * longestSide / longer)));
    return landscape ? QSize(longestSide, scaled) : QSize(scaled, longestSide);
}

QImage fit(const QImage &image, int longestSide)
{
    const QSize target = fittedSize(image.size(), longestSide);
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage applyOrientation(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

QString tooLargeFile(qint64 size)
{
    return QStringLiteral("the file holds %1 MB, more than the %2 MB Quelvio makes pictures of")
        .arg((size + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(maxEncodedBytes / (1024 * 1024));
}

std::optional<Decoded> decode(const QByteArray &encoded, int longestSide, QString *failure)
{
    const auto fail = [failure](const QString &why) -> std::optional<Decoded> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    if (encoded.isEmpty())
        return fail(QStringLiteral("the file is empty"));
    if (encoded.size() > maxEncodedBytes)
        return fail(tooLargeFile(encoded.size()));
    if (HeifPictures::isHeif(encoded))
        return decodeHeif(encoded, longestSide, failure);
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The orientation is applied once, below, the same way for every format.
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    const QSize stored = reader.size();
    if (format.isEmpty() || !stored.isValid() || stored.isEmpty()) {
        QUELVIO_LOG << "a picture was not recognised: " << reader.errorString();
        return fail(QStringLiteral("the picture in it is damaged and cannot be read"));
    }
    if (qint64(stored.width()) * stored.height() > maxPixels) {
        QUELVIO_LOG << "a picture of " << stored.width() << " x " << stored.height() << " pixels is too large to show";
        return fail(QStringLiteral("the picture claims %1 × %2 pixels, more than the %3 million Quelvio opens")
                        .arg(stored.width())
                        .arg(stored.height())
                        .arg(maxPixels / 1000000));
    }
    if (format == "jpeg" && !jpegIsComplete(encoded)) {
        QUELVIO_LOG << "a JPEG picture is cut short";
        return fail(QStringLiteral("the picture is cut short; the end of the file is missing"));
    }
    // Qt's own default would refuse large photos; the pixel limit above is what bounds memory.
    reader.setAllocationLimit(int(maxPixels * 8 / (1024 * 1024)) + 1);
    const QSize target = fittedSize(stored, longestSide);
    if (target != stored)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        QUELVIO_LOG << "a picture could not be decoded: " << reader.errorString();
        return fail(QStringLiteral("the picture in it is damaged and cannot be read"));
    }
    Decoded decoded;
    decoded.exif = readExif(encoded);
    decoded.upright = applyOrientation(toEightBitSrgb(std::move(image)), decoded.exif.orientation);
    decoded.fullSize = isTransposing(decoded.exif.orientation) ? stored.transposed() : stored;
    return decoded;
}

} // namespace PictureDecoder
