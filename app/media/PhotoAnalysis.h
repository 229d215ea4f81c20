#pragma once

#include "media/PhotoMetadata.h"

#include <QtCore/QByteArray>
#include <optional>

// What a tile shows of an item: its small picture (JPEG) and the photo's metadata. The empty
// analysis has neither: a video without any small rendition.
struct PhotoAnalysis {
    std::optional<QByteArray> picture;
    std::optional<PhotoMetadata> metadata;

    friend bool operator==(const PhotoAnalysis &, const PhotoAnalysis &) = default;
};
