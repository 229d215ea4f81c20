/*
 * Turns the counts and flags of a selection into two lists of control identifiers. Both functions
 * work from their argument alone and keep no state, and the order of the appends is the order of
 * the result. The number of folders is not passed but follows from selectedCount less
 * selectedFiles, so both counts must describe the same selection.
 */
#include "browser/MediaToolbarRules.h"

namespace MediaToolbarRules {

QStringList toolbar(const Selection &s)
{
    const int n = s.selectedCount;
    const int f = s.selectedFiles;
    // True for files and folders together: 2 files among 3 items are mixed, 3 or 0 among 3 are
    // not.
    const bool mixed = f > 0 && f < n;
    QStringList shown;
    const auto show = [&shown](bool when, const char *control) {
        if (when)
            shown.append(QString::fromLatin1(control));
    };
    show(s.section == LibrarySection::Library, "add");
    show(s.section == LibrarySection::Albums, "newAlbum");
    show(f > 0, "favourite");
    show(f > 0, "addToAlbum");
    show(f > 0 && n == 1, "preview");
    show(f > 0, "download");
    show(n > 0 && !s.anyShared && !mixed, "share");
    show(n > 0, "delete");
    show(s.section == LibrarySection::Albums && s.canRemoveFromAlbum, "removeFromAlbum");
    show(true, "multiSelect");
    show(s.showSort, "sort");
    show(true, "view");
    show(true, "more");
    return shown;
}

QStringList moreMenu(const Selection &s)
{
    const int n = s.selectedCount;
    const int f = s.selectedFiles;
    const bool one = n == 1;
    const bool duplicate = f > 0 && !s.anyShared;
    const bool move = n > 0 && !s.anyShared;
    QStringList shown;
    if (duplicate)
        shown.append(QStringLiteral("duplicate"));
    if (one && n > 0 && !s.anyShared)
        shown.append(QStringLiteral("rename"));
    if (move)
        shown.append(QStringLiteral("move"));
    if (f > 0 && one)
        shown.append(QStringLiteral("info"));
    // Shown only below at least one entry. Rename needs no test here, since its condition already
    // implies move.
    if (duplicate || move || (one && f > 0))
        shown.append(QStringLiteral("divider"));
    shown.append(QStringLiteral("refresh"));
    return shown;
}

} // namespace MediaToolbarRules
