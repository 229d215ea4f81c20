/*
 * Converts the section table into a list of maps for QML, in enumerator order, so an entry's
 * position is also its section's index.
 */
#include "browser/LibrarySectionCatalog.h"

#include "browser/LibrarySection.h"

#include <QtCore/QVariantMap>

QVariantList LibrarySectionCatalog::entries() const
{
    QVariantList list;
    for (int index = 0; index < LibrarySection::count; ++index) {
        const auto section = LibrarySection::Section(index);
        const LibrarySection::Info &info = LibrarySection::info(section);
        const QString label = QString::fromLatin1(info.label);
        // The two-argument arg() fills both places in one pass, so a percent sign in a text is not
        // taken for a placeholder. The blank line sets the bold label apart as its own Markdown
        // paragraph.
        list.append(QVariantMap{
            {"label", label},
            {"icon", QString::fromLatin1(info.icon)},
            {"tooltip", QStringLiteral("**%1**\n\n%2").arg(label, QString::fromLatin1(info.tooltip))},
            {"emptyText", QString::fromLatin1(info.emptyText)},
            {"browsed", LibrarySection::has(section, LibrarySection::Browsed)},
            {"folderPath", LibrarySection::has(section, LibrarySection::FolderPath)},
            {"albumList", LibrarySection::has(section, LibrarySection::AlbumList)},
        });
    }
    return list;
}
