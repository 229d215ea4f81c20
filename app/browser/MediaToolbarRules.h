#pragma once

#include "browser/LibrarySection.h"

#include <QtCore/QStringList>

// Which controls the browser's toolbar and its More menu show for a selection. Controls are named
// by the identifiers the toolbar's QML gives them.
namespace MediaToolbarRules {

struct Selection {
    LibrarySection::Section section = LibrarySection::Library;
    int selectedCount = 0; // folders included
    int selectedFiles = 0;
    bool anyShared = false; // some selected item belongs to someone else
    bool canRemoveFromAlbum = false;
    bool showSort = false;
};

// In toolbar order: "add", "newAlbum", "favourite", "addToAlbum", "preview", "download", "share",
// "delete", "removeFromAlbum", "multiSelect", "sort", "view", "more".
[[nodiscard]] QStringList toolbar(const Selection &selection);
// In menu order: "duplicate", "rename", "move", "info", "divider", "refresh".
[[nodiscard]] QStringList moreMenu(const Selection &selection);

} // namespace MediaToolbarRules
