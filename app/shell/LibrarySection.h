#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

// The six sections of the frame, in navigation order; pages compare them by index.
enum class LibrarySection { library, favourites, albums, people, videos, maps };

struct LibrarySectionInfo {
    const char *name;
    const char *label;
    const char *icon;
    const char *tooltip;
    const char *emptyText;
};

namespace LibrarySections {
inline constexpr int count = 6;
[[nodiscard]] const LibrarySectionInfo &info(LibrarySection section);
[[nodiscard]] QString textForm(LibrarySection section);
// The section to open for a stored index: the library unless the index names a section.
[[nodiscard]] LibrarySection fromStoredIndex(int index);
} // namespace LibrarySections

// The navigation entries as QML reads them.
class LibrarySectionCatalog : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LibrarySections)
    QML_SINGLETON
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
public:
    using QObject::QObject;
    [[nodiscard]] QVariantList entries() const;
};
