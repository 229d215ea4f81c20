#pragma once

#include "library/MediaItem.h"
#include "storage/NamesDocument.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <optional>

// One child of a listed container.
struct ListingEntry {
    // The child's relative address exactly as the listing writes it (a folder's ends with "/").
    QString name;
    bool isContainer = false;
    // From "modified", else from "mtime"; local time.
    std::optional<QDateTime> modified;
    std::optional<qint64> size;
};

// The folder a listing is of.
struct ListedFolder {
    QString path;
    // Its address, ending with "/".
    QString url;
    // The library's root, whose "albums" folder is not part of the library.
    bool isRoot = false;
};

// A tolerant line-based reader of the Turtle listings pod servers write for their containers.
namespace FolderListing {

// The children in order of first appearance; never fails.
[[nodiscard]] QList<ListingEntry> parseContainerListing(const QString &turtle);
// The folder's children as items, named from the tables: hidden children and, at the root, the
// albums folder left out; files of other kinds too when kinds are given.
[[nodiscard]] QList<MediaItem> itemsOf(const QString &turtle, const ListedFolder &folder, const NameTables &tables,
                                       const QList<MediaKind> &kinds = {});
// The percent-decoded name, or the name unchanged when it is not valid percent-encoding.
[[nodiscard]] QString decodeName(const QString &storedName);

} // namespace FolderListing
