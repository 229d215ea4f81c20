#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

// HEIC and HEIF pictures, decoded by the helper quelvio-heif in a process of its own: the HEVC
// decoder behind libheif has crashed on hostile files, and such a crash must not take the
// application down. Blocking: meant for the image workers.
namespace HeifPictures {

// Whether the bytes open with a HEIF file-type box.
[[nodiscard]] bool isHeif(const QByteArray &encoded);

struct Decoded {
    QImage upright;   // full size, the file's rotation and mirroring applied; null on failure
    QSize claimed;    // the size the file claims, when known
    QString failure;  // why there is no picture, in words a user reads
};

// Pictures of more than `maxPixels` are not decoded.
[[nodiscard]] Decoded decode(const QByteArray &encoded, qint64 maxPixels);

} // namespace HeifPictures
