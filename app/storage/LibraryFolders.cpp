#include "storage/LibraryFolders.h"

#include "pod/resources/PodPaths.h"
#include "storage/FolderListing.h"

#include <QtCore/QStringList>

namespace LibraryFolders {

std::optional<QString> importRefusal(const QString &folder)
{
    QString path = folder;
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString library = getDataDirPath();
    if (path == library)
        return std::nullopt;
    const QString outside = QStringLiteral("Photos and videos can only be added to %1 or a folder inside it, not to \"%2\".").arg(library, folder);
    if (!path.startsWith(library + u'/'))
        return outside;
    const QStringList segments = path.mid(library.size() + 1).split(u'/');
    for (qsizetype index = 0; index < segments.size(); ++index) {
        // Judged as the server resolves it: an escaped dot or slash is a dot or slash.
        const QString segment = FolderListing::decodeName(segments[index]);
        if (segment.isEmpty() || segment == u"." || segment == u".." || segment.contains(u'/'))
            return outside;
        // Hidden folders hold renditions; the library's "albums" folder holds album documents.
        if (segment.startsWith(u'.') || (index == 0 && segment == u"albums"))
            return QStringLiteral("\"%1\" is a folder Quelvio keeps for itself: photos and videos cannot be added to it.").arg(folder);
    }
    return std::nullopt;
}

} // namespace LibraryFolders
