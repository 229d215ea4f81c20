#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The people found in the user's photos.
class People : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
public:
    using QObject::QObject;

signals:
    void changed();
};
