/*
 * Gives QML the state of the set-up screen: the test result and the update mode go in, and the
 * message and resource lists derived from them come out. These share resultChanged, so setting
 * either input refreshes them, while working has its own signal.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcoro/qcorotask.h>

// The set-up screen's work: what will be created, the messages, and completing the pod.
class InitialSetupController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap result READ result WRITE setResult NOTIFY resultChanged)
    Q_PROPERTY(bool updateMode MEMBER m_updateMode NOTIFY resultChanged)
    Q_PROPERTY(QString webId READ webId CONSTANT)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY resultChanged)
    Q_PROPERTY(QString resourceBase READ resourceBase NOTIFY resultChanged)
    Q_PROPERTY(QStringList resourceNames READ resourceNames NOTIFY resultChanged)
    Q_PROPERTY(bool working READ isWorking NOTIFY workingChanged)
public:
    explicit InitialSetupController(QObject *parent = nullptr);
    ~InitialSetupController() override;

    [[nodiscard]] QVariantMap result() const { return m_result; }
    void setResult(const QVariantMap &result);
    [[nodiscard]] QString webId() const;
    [[nodiscard]] static QString appName();
    [[nodiscard]] QString message() const;
    [[nodiscard]] bool isWorking() const { return m_working; }

    // The shortest missing URL as a folder; the missing resources relative to it, sorted.
    [[nodiscard]] QString resourceBase() const;
    [[nodiscard]] QStringList resourceNames() const;

    // Returns at once; the outcome arrives later as succeeded() or failed(), unless the object is
    // destroyed first.
    Q_INVOKABLE void submit(const QString &securityKey);

signals:
    void resultChanged();
    void workingChanged();
    void succeeded();
    void failed(const QString &message);

private:
    QCoro::Task<> run(QString securityKey);
    [[nodiscard]] QStringList missingUrls() const;

    // Holds the missing URLs as string lists under "folders" and "files".
    QVariantMap m_result;
    // Written straight from QML through the MEMBER property; it selects the message and is handed
    // to the pod set-up.
    bool m_updateMode = false;
    bool m_working = false;
};
