/*
 * Makes the smaller or converted pictures from a photo's encoded bytes. Each entry point runs its
 * work inside guarded, decodes once through PictureDecoder and encodes the upright result, so a
 * decoding failure, an encoding failure and an exception all end as none. renderPhoto and
 * analysePhoto share smallOf, which gives them the same small size, quality and metadata. Nothing
 * is kept between calls.
 */
#include "media/PhotoRendering.h"

#include "core/Log.h"
#include "media/PictureDecoder.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageWriter>

namespace {

// A quality of -1 leaves the choice to the image writer's default.
std::optional<QByteArray> encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        QUELVIO_LOG << "a picture could not be encoded as " << format << ": " << writer.errorString();
        return std::nullopt;
    }
    return bytes;
}

// JPEG has no transparency: the alpha channel is dropped.
std::optional<QByteArray> encodeJpeg(const QImage &image, int quality)
{
    if (image.hasAlphaChannel())
        return encode(image.convertToFormat(QImage::Format_RGB32), "jpeg", quality);
    return encode(image, "jpeg", quality);
}

// Decoding runs on pictures from anyone: nothing that goes wrong in it may leave the worker.
template <typename Work> auto guarded(const char *what, Work work) -> decltype(work())
{
    try {
        return work();
    } catch (const std::exception &failure) {
        QUELVIO_WARN << what << " failed: " << failure.what();
    } catch (...) {
        QUELVIO_WARN << what << " failed";
    }
    // Reached only after an exception; the work must therefore return an optional.
    return std::nullopt;
}

struct SmallPicture {
    QByteArray picture;
    PhotoMetadata metadata;
};

std::optional<SmallPicture> smallOf(const PictureDecoder::Decoded &decoded)
{
    // Scales the 2048-pixel decode down to 400; a picture already decoded at the small size passes
    // through unchanged.
    const std::optional<QByteArray> small =
        encodeJpeg(PictureDecoder::fit(decoded.upright, PhotoRendering::smallSide), PhotoRendering::smallQuality);
    if (!small)
        return std::nullopt;
    // Takes the size before scaling: a 6000 x 4000 photo decoded to 2048 x 1365 is still recorded
    // as 6000 x 4000.
    return SmallPicture{*small, decoded.exif.metadata.copyWithSize(decoded.fullSize.width(), decoded.fullSize.height())};
}

} // namespace

namespace PhotoRendering {

std::optional<PhotoRenditions> renderPhoto(const QByteArray &bytes, bool keepOriginal, QString *failure)
{
    QString why;
    std::optional<PhotoRenditions> rendered = guarded("rendering a photo", [&]() -> std::optional<PhotoRenditions> {
        // One decode serves both pictures, so it has to be as large as the biggest one needed.
        const auto decoded = PictureDecoder::decode(bytes, keepOriginal ? smallSide : largeSide, &why);
        if (!decoded)
            return std::nullopt;
        const std::optional<SmallPicture> small = smallOf(*decoded);
        if (!small)
            return std::nullopt;
        PhotoRenditions renditions{small->picture, std::nullopt, small->metadata};
        if (!keepOriginal) {
            renditions.large = decoded->upright.hasAlphaChannel() ? encode(decoded->upright, "png")
                                                                  : encodeJpeg(decoded->upright, largeQuality);
            // Without its large picture the whole rendering is dropped, so an absent one in a
            // result means keepOriginal was set.
            if (!renditions.large)
                return std::nullopt;
        }
        return renditions;
    });
    // The reason stays empty when an exception or the encoder stopped the work, hence the general
    // text. On success the caller's string is not touched.
    if (!rendered && failure)
        *failure = why.isEmpty() ? QStringLiteral("the picture in it is damaged and cannot be read") : why;
    return rendered;
}

std::optional<PhotoAnalysis> analysePhoto(const QByteArray &bytes)
{
    return guarded("analysing a picture", [&]() -> std::optional<PhotoAnalysis> {
        // No reason is asked for here; the caller learns only that there is no analysis.
        const auto decoded = PictureDecoder::decode(bytes, smallSide);
        if (!decoded)
            return std::nullopt;
        const std::optional<SmallPicture> small = smallOf(*decoded);
        if (!small)
            return std::nullopt;
        return PhotoAnalysis{small->picture, small->metadata};
    });
}

std::optional<QByteArray> convertToPng(const QByteArray &bytes)
{
    return guarded("converting a picture", [&]() -> std::optional<QByteArray> {
        // A longest side of 0 turns scaling off, so the PNG has the full size.
        const auto decoded = PictureDecoder::decode(bytes, 0);
        if (!decoded)
            return std::nullopt;
        return encode(decoded->upright, "png");
    });
}

} // namespace PhotoRendering
