#pragma once

#include <QtCore/QString>
#include <optional>

// The two renditions an item can have, each stored under its own suffix.
enum class RenditionLevel { small, large };

// Where renditions live and how their files are named. All renditions share one flat folder
// below the library root; a file is named after the item's random stored name when it has one
// (key-named), else after its path below the root (path-named, the earlier scheme).
namespace RenditionNames {

inline constexpr QLatin1StringView smallSuffix{".small.enc.ttl"};
inline constexpr QLatin1StringView largeSuffix{".large.enc.ttl"};
// Video thumbnails of the earlier scheme: read and carried along, never written.
inline constexpr QLatin1StringView legacyVideoSuffix{".jpg.enc.ttl"};
// Longer path-named stems would make names the server may refuse: such items get none.
inline constexpr int maxPathNamedStem = 200;

[[nodiscard]] QLatin1StringView suffixOf(RenditionLevel level);
// The level whose files carry the suffix; the earlier video thumbnails count as small.
[[nodiscard]] std::optional<RenditionLevel> levelOfSuffix(const QString &suffix);

[[nodiscard]] QString folderPath(const QString &root);
// "<32 hex digits>[.ext].enc.ttl"
[[nodiscard]] bool isRandomStoredName(const QString &name);
// The 32 digits of a path whose last segment is a random stored name.
[[nodiscard]] std::optional<QString> keyOf(const QString &itemPath);

// The rendition file of the item at `itemPath`, key-named when it can be; none for items
// outside the root and for path-named stems that would be too long.
[[nodiscard]] std::optional<QString> renditionPath(const QString &root, const QString &itemPath, const QString &suffix);
[[nodiscard]] std::optional<QString> pathNamedPath(const QString &root, const QString &itemPath, const QString &suffix);

// The suffix of a rendition file name: from its first "." on; empty when there is none.
[[nodiscard]] QString suffixOfName(const QString &name);
// The stem of a file name: up to its first "."; the whole name when the dot is first or missing.
[[nodiscard]] QString stemOfName(const QString &name);
// The item a path-named rendition file belongs to; none for key-named and foreign files.
[[nodiscard]] std::optional<QString> itemPathOf(const QString &root, const QString &fileName);

} // namespace RenditionNames
