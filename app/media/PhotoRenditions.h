#pragma once

#include "media/PhotoMetadata.h"

#include <QtCore/QByteArray>
#include <optional>

// A freshly rendered photo: the small picture (JPEG), the large one (JPEG, or PNG when the photo
// has transparency; none for GIF files, whose preview is the animated file itself) and the
// metadata with the upright size.
struct PhotoRenditions {
    QByteArray small;
    std::optional<QByteArray> large;
    PhotoMetadata metadata;
};
