#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

// Pictures with chosen EXIF tags, for tests and the fixture generator.
namespace ExifEditing {

struct Tag {
    QString key;      // "Exif.Photo.ExposureTime"
    QString type;     // "Ascii", "Short", "Rational", "SRational", "Long"
    QString value;    // as exiv2 reads it: "1/60", "51/1 30/1 0/1", "Canon"
};

// The encoded picture with the tags added (replacing tags of the same key).
[[nodiscard]] QByteArray withTags(const QByteArray &encoded, const QList<Tag> &tags);

} // namespace ExifEditing
