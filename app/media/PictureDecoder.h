#pragma once

#include "media/ExifReader.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <optional>

// Turns encoded pictures (JPEG, PNG, GIF, TIFF) into upright 8-bit sRGB images. Pictures come
// from other people too, so the size is checked before any pixel is decoded: a decompression
// bomb, a damaged file or an absurd shape gives none, never a crash or gigabytes of memory.
namespace PictureDecoder {

// Larger files and pictures are refused unread.
inline constexpr qint64 maxEncodedBytes = 256LL * 1024 * 1024;
inline constexpr qint64 maxPixels = 100LL * 1000 * 1000;

struct Decoded {
    QImage upright;   // fitted to the requested longer side, orientation applied
    QSize fullSize;   // the upright picture's size before fitting
    ExifContents exif;
};

// Decodes the first frame, fitted to `longestSide` pixels (0: full size; never enlarged). The
// JPEG decoder does the bulk of the shrinking itself while it decodes. When there is none,
// `failure` gets why, in words a user reads after the file's name and ": ".
[[nodiscard]] std::optional<Decoded> decode(const QByteArray &encoded, int longestSide, QString *failure = nullptr);
// Why a file of `size` bytes is not decoded at all.
[[nodiscard]] QString tooLargeFile(qint64 size);

// The size an image of `size` takes when fitted to `longestSide`: the longer side becomes that
// length, the other follows the aspect ratio and is never below one pixel.
[[nodiscard]] QSize fittedSize(QSize size, int longestSide);
// Area-averaged down to fittedSize; unchanged when it already fits.
[[nodiscard]] QImage fit(const QImage &image, int longestSide);
// Rotates and mirrors as EXIF orientation 1 to 8 asks.
[[nodiscard]] QImage applyOrientation(const QImage &image, int orientation);

} // namespace PictureDecoder
