#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// Tells a tile whose picture failed whether the file itself gives none (damaged, cut short, too
// large), so that it shows a placeholder that leads to the file's information instead of a
// broken picture.
class UnreadablePictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Why the item at `url` has no picture; empty when that is not known to come from its file.
    Q_INVOKABLE QString reasonOf(const QString &url) const;
};
