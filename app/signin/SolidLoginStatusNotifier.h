#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

// Who is signed in, for the status bar and the profile menu.
class SolidLoginStatusNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString webId READ webId NOTIFY changed)
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(QString server READ server NOTIFY changed)
public:
    static SolidLoginStatusNotifier &instance();
    static SolidLoginStatusNotifier *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] QString webId() const { return m_webId; }
    [[nodiscard]] bool isLoggedIn() const { return !m_webId.isEmpty(); }
    // The origin of the signed-in WebID; empty when nobody is signed in.
    [[nodiscard]] QString server() const;

    // Overlapping refreshes share the answer in hand; a failure counts as signed out.
    QCoro::Task<> refreshStatus();
    void markLoggedOut();

signals:
    void changed();

private:
    // Private, so QML takes the process-wide instance from create() instead of making its own.
    SolidLoginStatusNotifier() = default;
    void setWebId(const QString &webId);

    QString m_webId;
    bool m_refreshing = false;
};
