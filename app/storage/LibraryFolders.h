#pragma once

#include <QtCore/QString>
#include <optional>

// The pod folders photos and videos may be added to: the library's data folder and the folders
// in it, never one Quelvio keeps for itself (its keys, renditions, albums, hidden folders).
namespace LibraryFolders {

// Why nothing may be added to the pod folder; none when it is a folder of the library.
[[nodiscard]] std::optional<QString> importRefusal(const QString &folder);

} // namespace LibraryFolders
