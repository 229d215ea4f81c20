#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

// The navigation entries as QML reads them: label, icon, Markdown tooltip, empty text, and the
// section's capabilities as flags ("browsed", "folderPath", "albumList").
class LibrarySectionCatalog : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LibrarySections)
    QML_SINGLETON
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
public:
    using QObject::QObject;
    [[nodiscard]] QVariantList entries() const;
};
