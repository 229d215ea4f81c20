#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

// Completes the server address being typed on the login screen from the known servers.
class ServerCompletion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The one known server that begins with what was typed, case aside, when it adds to it;
    // otherwise an empty string, and the typed text stands.
    Q_INVOKABLE static QString complete(const QString &typed, const QStringList &servers);
};
