#pragma once

#include <QtCore/QString>
#include <optional>

// The random names files and folders are stored under, so that listings reveal nothing of the
// library: 32 lower-case hexadecimal digits from 16 secure random bytes.
namespace RandomNames {

[[nodiscard]] QString randomKey();
// A stored name for a media file shown as displayName: the key, its extension in lower case, ".enc.ttl".
[[nodiscard]] QString storedMediaName(const QString &displayName);
[[nodiscard]] bool isRandomStoredName(const QString &name);
// The first 32 characters of a random stored name; renditions are filed under it.
[[nodiscard]] std::optional<QString> randomKeyOf(const QString &storedName);
[[nodiscard]] bool isRandomFolderName(const QString &name);

} // namespace RandomNames
