#pragma once

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

// Opens links in the user's browser. When no browser can be started it says so, so that the
// window can show the address for the user to open by hand.
class Links : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE bool open(const QUrl &url);

signals:
    void unopened(const QUrl &url);
};
