#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <optional>

// What is known about a photo beyond its pixels: size, capture time, camera, exposure, place.
// Every field may be absent; width and height are those of the upright picture.
struct PhotoMetadata {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QDateTime> taken; // local time, no zone
    std::optional<QString> cameraMake;
    std::optional<QString> cameraModel;
    std::optional<QString> lens;
    std::optional<double> exposureSeconds;
    std::optional<double> aperture;
    std::optional<double> focalLength;
    std::optional<int> iso;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;

    [[nodiscard]] PhotoMetadata copyWithSize(int newWidth, int newHeight) const;

    // The compact JSON text of the object, members in the order of the fields above; absent
    // fields are left out. Stored inside small renditions, so the layout is fixed.
    [[nodiscard]] QByteArray toJson() const;
    // Lenient: a member of the wrong type or an unparsable date leaves its field absent.
    [[nodiscard]] static PhotoMetadata fromJson(const QJsonObject &object);

    // Display lines; none when there is nothing to show.
    [[nodiscard]] std::optional<QString> camera() const;
    [[nodiscard]] std::optional<QString> exposure() const;
    [[nodiscard]] std::optional<QString> coordinates() const;
    // Altitude alone shows nothing.
    [[nodiscard]] bool isEmpty() const;

    friend bool operator==(const PhotoMetadata &, const PhotoMetadata &) = default;
};

// "2019:07:14 18:05:33", "2019-07-14T18:05" and the like; none for anything that names no real
// day and time (a date that does not exist is refused, not carried into the next month).
[[nodiscard]] std::optional<QDateTime> parseExifDateTime(const std::optional<QString> &text);
// Degrees, minutes and seconds to signed degrees; none when not finite, beyond the limit or 0.
[[nodiscard]] std::optional<double> dmsToDegrees(const std::optional<QString> &reference, double degrees, double minutes,
                                                 double seconds, double limit);
// 33.8688° S
[[nodiscard]] QString formatCoordinate(QChar positive, QChar negative, double value);
// 1/250 s, 2.5 s, 30 s; empty for 0 or less.
[[nodiscard]] QString formatShutterSpeed(double seconds);
