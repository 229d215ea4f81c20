#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include "core/SingleFlight.h"

#include <qcoro/qcorotask.h>

class AuthDataManager;

class QQmlEngine;
class QJSEngine;

// Who is signed in, for the status bar and the profile menu. Belongs to the engine's
// SolidAuthHandler.
class SolidLoginStatusNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString webId READ webId NOTIFY changed)
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(QString server READ server NOTIFY changed)
public:
    static SolidLoginStatusNotifier *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] QString webId() const { return m_webId; }
    [[nodiscard]] bool isLoggedIn() const { return !m_webId.isEmpty(); }
    // The origin of the signed-in WebID; empty when nobody is signed in.
    [[nodiscard]] QString server() const;

    // Overlapping refreshes share one answer; a failure counts as signed out.
    QCoro::Task<> refreshStatus();
    void markLoggedOut();

signals:
    void changed();

private:
    friend class SolidAuthHandler;
    // Private, so QML takes the handler's instance from create() instead of making its own.
    SolidLoginStatusNotifier(AuthDataManager &auth, QObject *parent);
    QCoro::Task<QString> readWebId();
    void setWebId(const QString &webId);

    AuthDataManager &m_auth;
    QString m_webId;
    SingleFlight<QString> m_refresh;
};
