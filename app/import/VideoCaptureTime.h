#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QStringView>
#include <optional>

class QIODevice;

// When a video was recorded, by its QuickTime/MP4 container: the metadata's creation date with
// its zone (com.apple.quicktime.creationdate, then ©day), else the movie header's creation time,
// which is in UTC. None when the container says nothing or is not one. The file comes from
// outside: only box headers and small boxes are read, never past the file's or a box's end, and
// only a few levels deep.
namespace VideoCaptureTime {

[[nodiscard]] std::optional<QDateTime> read(QIODevice &file);
[[nodiscard]] std::optional<QDateTime> readFile(const QString &path);
// "2021-07-04T20:30:00+0200", "…+02:00", "…Z" or without a zone (local time); fractions of a
// second are allowed.
[[nodiscard]] std::optional<QDateTime> parseDate(QStringView text);

} // namespace VideoCaptureTime
