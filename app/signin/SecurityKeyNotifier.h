#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include "core/SingleFlight.h"

#include <qcoro/qcorotask.h>

class AuthDataManager;

class QQmlEngine;
class QJSEngine;

// Whether a verified security key is at hand, for the status bar and for screens that need to
// read or write encrypted data.
class SecurityKeyNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY changed)
    Q_PROPERTY(bool determined READ isDetermined NOTIFY changed)
public:
    static SecurityKeyNotifier *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool hasKey() const { return m_hasKey; }
    [[nodiscard]] bool isDetermined() const { return m_determined; }

    // Asks the key manager; an error keeps the previous answer.
    QCoro::Task<> refreshStatus();
    // Runs work that may set or verify the key, then refreshes. The failure's message, or empty.
    QCoro::Task<QString> refreshAfter(QCoro::Task<> work);
    void updateStatus(bool hasKey);
    void reset() { updateStatus(false); }

signals:
    void changed();

private:
    friend class SolidAuthHandler;
    // Private, so QML takes the handler's instance from create() instead of making its own.
    SecurityKeyNotifier(AuthDataManager &auth, QObject *parent);
    // The key manager's answer; none when it could not tell.
    QCoro::Task<std::optional<bool>> readHasKey();

    AuthDataManager &m_auth;
    SingleFlight<std::optional<bool>> m_refresh;

    bool m_hasKey = false;
    bool m_determined = false;
};
