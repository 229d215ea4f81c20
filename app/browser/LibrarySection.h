#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The six sections of the frame, in navigation order; the frame stores a section by its index.
// Enumerators are capitalised because QML reads only those that begin with a capital letter.
namespace LibrarySection {
Q_NAMESPACE
QML_ELEMENT

enum Section { Library, Favourites, Albums, People, Videos, Maps };
Q_ENUM_NS(Section)

// What a section's page does, so that screens ask for a capability instead of comparing indexes.
enum Capability {
    Browsed = 0x1,    // the media browser is its page (People and Maps have pages of their own)
    FolderPath = 0x2, // lists one folder of the pod at a time and shows breadcrumbs; the others show the index
    Paging = 0x4,     // pages through its items unless the timeline shows them
    Timeline = 0x8,   // lays its files out day by day in the grid view
    AlbumList = 0x10, // gathers the albums' members and says so when there are no albums
};
Q_DECLARE_FLAGS(Capabilities, Capability)
Q_FLAG_NS(Capabilities)

inline constexpr int count = 6;

struct Info {
    const char *name;
    const char *label;
    const char *icon;
    const char *tooltip;
    const char *emptyText;
    Capabilities capabilities;
};

[[nodiscard]] const Info &info(Section section);
[[nodiscard]] bool has(Section section, Capability capability);
// "LibrarySection." and the section's name.
[[nodiscard]] QString textForm(Section section);
// The section to open for a stored index: the library unless the index names a section.
[[nodiscard]] Section fromStoredIndex(int index);

} // namespace LibrarySection

Q_DECLARE_OPERATORS_FOR_FLAGS(LibrarySection::Capabilities)
