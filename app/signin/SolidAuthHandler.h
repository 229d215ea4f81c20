#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Reachable from every screen: asks the root to show the login page or the logout confirmation,
// whichever the login state calls for.
class SolidAuthHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static SolidAuthHandler &instance();
    static SolidAuthHandler *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void handleLogin() { emit loginRequested(); }
    Q_INVOKABLE void handleLogout() { emit logoutRequested(); }
    // Login when nobody is signed in, logout when the login is valid; an expired login is ended
    // quietly (keeping the security key) before the login page opens.
    Q_INVOKABLE void handleAuthAction();
    // Runs the full logout; logoutFinished reports the outcome.
    Q_INVOKABLE void logout();

signals:
    void loginRequested();
    void logoutRequested();
    void logoutFinished(bool succeeded);
    void authError(const QString &message);

private:
    // Private, so QML takes the process-wide instance from create() instead of making its own.
    SolidAuthHandler() = default;
};
