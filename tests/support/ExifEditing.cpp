/*
 * Rewrites EXIF tags of an encoded picture in memory: exiv2 parses the bytes, the tags are applied
 * in list order, and the finished picture is read back from exiv2's own buffer.
 */
#include "ExifEditing.h"

#include <exiv2/exiv2.hpp>
#include <stdexcept>

namespace ExifEditing {

QByteArray withTags(const QByteArray &encoded, const QList<Tag> &tags)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(encoded.constData()), long(encoded.size()));
    image->readMetadata();
    Exiv2::ExifData &data = image->exifData();
    for (const Tag &tag : tags) {
        const Exiv2::TypeId type = Exiv2::TypeInfo::typeId(tag.type.toStdString());
        const auto value = Exiv2::Value::create(type);
        if (value->read(tag.value.toStdString()) != 0)
            throw std::runtime_error("unreadable tag value " + tag.value.toStdString());
        const Exiv2::ExifKey key(tag.key.toStdString());
        // ExifData::add appends even when the key exists, so the old entry has to go first.
        const auto existing = data.findKey(key);
        if (existing != data.end())
            data.erase(existing);
        data.add(key, value.get());
    }
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    // The read starts at the current position, so rewind to get the picture from its first byte.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buffer = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char *>(buffer.pData_), int(buffer.size_));
}

} // namespace ExifEditing
