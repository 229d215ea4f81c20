#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The registration form's fields, by key: "account_email", "new_password", "new_password_repeat"
// and "pod_name". Returns the message to show under the field, or an empty string when the value
// is acceptable; password is the first password, against which the repeat is compared.
[[nodiscard]] QString accountFieldError(const QString &key, const QString &value, const QString &password = {});

// Drives the account registration dialog: validates its fields and creates the account. The
// outcome arrives as one snackbar signal; the dialog closes unless keepOpen is set.
class CreateAccountController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    static constexpr int successSeconds = 6;
    static constexpr int errorSeconds = 7;

    explicit CreateAccountController(QObject *parent = nullptr);

    [[nodiscard]] QString server() const { return m_server; }
    void setServer(const QString &server);
    [[nodiscard]] bool busy() const { return m_busy; }

    Q_INVOKABLE QString fieldError(const QString &key, const QString &value, const QString &password = {}) const;
    // Starts the registration when every field is valid; false when one is not (nothing is sent).
    Q_INVOKABLE bool submit(const QString &email, const QString &password, const QString &passwordRepeat,
                            const QString &podName);

signals:
    void serverChanged();
    void busyChanged();
    // kind is "success" or "error"; created tells whether an account now exists.
    void finished(const QString &text, const QString &kind, int seconds, bool keepOpen, bool created);

private:
    QCoro::Task<> run(QString email, QString password, QString podName);
    void setBusy(bool busy);

    QString m_server;
    bool m_busy = false;
};
