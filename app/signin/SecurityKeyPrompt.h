#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcoro/qcorotask.h>

// Checks a security key the user typed against the pod and keeps it when it verifies.
class SecurityKeyPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool submitting READ isSubmitting NOTIFY submittingChanged)
    Q_PROPERTY(QString webId READ webId CONSTANT)
public:
    explicit SecurityKeyPrompt(QObject *parent = nullptr);
    ~SecurityKeyPrompt() override;

    [[nodiscard]] bool isSubmitting() const { return m_submitting; }
    [[nodiscard]] QString webId() const;

    Q_INVOKABLE void submit(const QString &securityKey);

signals:
    void submittingChanged();
    void accepted();
    void rejected(const QString &message);

private:
    QCoro::Task<> verify(QString securityKey);

    bool m_submitting = false;
};
