#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

// The names imported files are shown under: what a file arriving from the desktop is called, the
// cleaned name it may carry, and the first one free in its folder.
namespace ImportNames {

// The file's own name, the last segment of its local path: never any folder above it, which
// would carry the local user's name into the library.
[[nodiscard]] QString droppedName(const QUrl &url);
// Only photos and videos Quelvio can show are imported.
[[nodiscard]] bool isSupported(const QString &name);
// Characters no file name can hold become "_"; an empty or hidden name gets "file".
[[nodiscard]] QString cleaned(const QString &name);
// The name itself when no file of the folder has it, else "stem (2).ext", "stem (3).ext", ...
[[nodiscard]] QString freeName(const QString &name, const QSet<QString> &taken);

} // namespace ImportNames
