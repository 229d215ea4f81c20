#pragma once

#include "shell/ViewPrefs.h"

#include <QtCore/QString>

// The words of the browser's commands: the Markdown tooltips of the toolbar and its menus, the
// labels of the sort options, and the question asked before deleting.
namespace MediaToolbarTexts {

// "{label}: {direction}", as the sort menu shows an option.
[[nodiscard]] QString sortLabel(MediaSortOption option);
[[nodiscard]] QString sortLabel(const QString &optionName);

struct Facts {
    int files = 0; // selected files
    bool allFavourite = false;
    QString sortLabel;
};
// The control's label in bold, then its description; empty for a control it does not know.
[[nodiscard]] QString tooltip(const QString &control, const QString &label, const Facts &facts);

struct DeleteCounts {
    int own = 0;
    int ownFolders = 0;
    int shared = 0;
    QString onlyName; // the display name when one item is selected
};
[[nodiscard]] QString deleteTitle(const DeleteCounts &counts);
[[nodiscard]] QString deleteMessage(const DeleteCounts &counts);

} // namespace MediaToolbarTexts
