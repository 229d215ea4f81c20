#pragma once

#include "media/PhotoAnalysis.h"
#include "media/PhotoRenditions.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

// The pictures made from a photo's full file. Each call takes and returns plain values and is
// meant for a background worker; a picture that cannot be decoded gives none, never a failure.
namespace PhotoRendering {

inline constexpr int smallSide = 400;
inline constexpr int largeSide = 2048;
inline constexpr int smallQuality = 80;
inline constexpr int largeQuality = 85;

// The small picture, the large one (unless `keepOriginal`: GIF files show themselves) and the
// metadata with the upright size. When there are none, `failure` gets why (PictureDecoder::decode).
[[nodiscard]] std::optional<PhotoRenditions> renderPhoto(const QByteArray &bytes, bool keepOriginal, QString *failure = nullptr);
// The small picture and metadata of a single picture, such as a video's first frame.
[[nodiscard]] std::optional<PhotoAnalysis> analysePhoto(const QByteArray &bytes);
// The upright picture as PNG, for previews of formats the screen cannot show (TIFF).
[[nodiscard]] std::optional<QByteArray> convertToPng(const QByteArray &bytes);

} // namespace PhotoRendering
