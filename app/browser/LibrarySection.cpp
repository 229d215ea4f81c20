/*
 * Holds one fixed table describing the sections and answers lookups against it. A section's
 * enumerator value is its row number, so info() indexes straight into the table, and has() and
 * textForm() read what they need through info(). A number from storage goes through
 * fromStoredIndex() first, since info() does no range check.
 */
#include "browser/LibrarySection.h"

#include <array>

namespace LibrarySection {

namespace {

// Rows must stand in the order of the Section enumerators. A missing row would still compile and
// leave null texts at the end. Empty braces mean no capabilities, so has() answers false there for
// each of them.
const std::array<Info, count> sections{{
    {"library", "Library", "photo_library",
     "Tap here for everything in your Pod. Photos and videos are mixed together as tiles, alongside the folders they "
     "are organised into.",
     "This folder holds no photos, no videos and no subfolders. Use Add, or drag photos and videos here, to put some "
     "in.",
     Browsed | FolderPath | Paging | Timeline},
    {"favourites", "Favourites", "favorite_border",
     "Tap here for everything you have put a heart on, gathered from every folder in your album.",
     "Nothing carries a heart yet. Select a photo or a video anywhere in your album and tap the heart to bring it "
     "here.",
     Browsed | Paging},
    {"albums", "Albums", "photo_album",
     "Tap here for your albums, Favourites first. Open an album to scroll through its photos and videos, and rename "
     "or delete it from its title bar.",
     "There are no albums yet. Select some photos or videos and use Add to album to make one.", Browsed | AlbumList},
    {"people", "People", "face",
     "Tap here for the people in your photos, each with every photo they are in. Faces are recognised on this "
     "device; only what describes each face is kept, encrypted, in your Pod.",
     "Nobody to show.", {}},
    {"videos", "Videos", "movie",
     "Tap here for every video in your album, wherever it is filed. MP4 and MOV files are shown.",
     "There are no videos anywhere in your album yet. Use Add in the Library to put some in.", Browsed | Paging},
    {"maps", "Maps", "map",
     "Tap here to see your photos on a map, placed by the GPS coordinates their cameras recorded in them.",
     "Nothing to map.", {}},
}};

} // namespace

// The reference points into the static table and stays valid while the program runs.
const Info &info(Section section)
{
    return sections[size_t(section)];
}

bool has(Section section, Capability capability)
{
    return info(section).capabilities.testFlag(capability);
}

QString textForm(Section section)
{
    return QStringLiteral("LibrarySection.") + QLatin1StringView(info(section).name);
}

// With six sections, 2 gives Albums, while -1 and 6 both give Library.
Section fromStoredIndex(int index)
{
    return index >= 0 && index < count ? Section(index) : Library;
}

} // namespace LibrarySection
