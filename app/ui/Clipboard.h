#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The system clipboard, for the buttons that copy a text for the user.
class Clipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE void copy(const QString &text) const;
};
