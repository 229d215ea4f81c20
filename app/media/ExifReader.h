#pragma once

#include "media/PhotoMetadata.h"

#include <QtCore/QByteArray>

// The EXIF of an encoded picture, read from its bytes in memory. Pictures come from other people
// too: damaged or hostile tags give absent values, never a failure.
struct ExifContents {
    PhotoMetadata metadata; // width and height left absent
    int orientation = 1; // 1 to 8 as the tag says; 1 when absent or out of range
};

[[nodiscard]] ExifContents readExif(const QByteArray &encoded);
[[nodiscard]] PhotoMetadata readExifMetadata(const QByteArray &encoded);
