#pragma once

#include "library/MediaItem.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

struct DemoEntry {
    QString fileName;
    QString label;
    QDateTime date;
    QStringList people;
    std::optional<QString> poster;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

struct DemoAlbum {
    QString name;
    QStringList paths;
};

// The built-in library shown while nobody is signed in. Its pictures are application assets.
namespace DemoLibrary {

inline constexpr QLatin1StringView urlPrefix{"asset:assets/demo/"};

[[nodiscard]] const QList<DemoEntry> &entries();
[[nodiscard]] const QList<MediaItem> &items();
[[nodiscard]] bool isDemoItem(const MediaItem &item);
[[nodiscard]] const QSet<QString> &favourites();
[[nodiscard]] const QList<DemoAlbum> &albums();
[[nodiscard]] QList<MediaItem> placedVideos();

// The Qt resource path of an asset address ("asset:assets/…" → ":/assets/…").
[[nodiscard]] QString resourcePathOf(const QString &assetUrl);
// Throw QuelvioError when the asset is missing.
[[nodiscard]] QByteArray read(const MediaItem &item);
[[nodiscard]] std::optional<QByteArray> poster(const MediaItem &item);

} // namespace DemoLibrary
