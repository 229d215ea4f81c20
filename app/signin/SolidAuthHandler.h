#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class AuthDataManager;
class QQmlEngine;
class QJSEngine;
class SecurityKeyNotifier;
class SolidLoginStatusNotifier;

// Reachable from every screen: asks the root to show the login page or the logout confirmation,
// whichever the login state calls for. One per QML engine, owned by it: it holds who is signed
// in (AuthDataManager, with the user's pod session) and the two notifiers the screens watch.
class SolidAuthHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    ~SolidAuthHandler() override;

    static SolidAuthHandler *create(QQmlEngine *engine, QJSEngine *);
    // The handler of the engine that made the object (a screen or its controller).
    [[nodiscard]] static SolidAuthHandler &of(const QObject *object);
    [[nodiscard]] static SolidAuthHandler &of(QQmlEngine *engine);

    [[nodiscard]] AuthDataManager &auth() const { return *m_auth; }
    [[nodiscard]] SolidLoginStatusNotifier &loginStatus() const { return *m_loginStatus; }
    [[nodiscard]] SecurityKeyNotifier &keyStatus() const { return *m_keyStatus; }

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
    // Private, so QML takes the engine's instance from create() instead of making its own.
    SolidAuthHandler();

    AuthDataManager *m_auth;
    SolidLoginStatusNotifier *m_loginStatus;
    SecurityKeyNotifier *m_keyStatus;
};
