#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// What the logout confirmation and its failure say. The static forms take the application's name,
// so that tests can hold them against any name; QML gets this application's.
class LogoutWording : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "Logout alice from pods.example?" when the WebID names a user's folder on a pod.
    [[nodiscard]] static QString question(const QString &webId, const QString &appName);
    [[nodiscard]] static QString failure(const QString &appName);

    Q_INVOKABLE QString question(const QString &webId) const;
    Q_INVOKABLE QString failure() const;
};
