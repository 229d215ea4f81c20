#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

class PodMediaService;

// What the models kept in the pod share: the signed-in user's storage, whether they were read,
// the last failure, and forgetting the user at sign-out.
class PodBackedModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool demo READ demo NOTIFY changed)
public:
    using Storage = std::shared_ptr<PodMediaService>;

    using QObject::QObject;

    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool demo() const { return m_demo; }
    // The signed-in user's storage; null while nobody is signed in.
    void setStorage(Storage storage) { m_storage = std::move(storage); }

    // Never throws: a failure leaves the model as it was and says why in error().
    virtual QCoro::Task<> load() = 0;

signals:
    void changed();

protected:
    // A locked security key makes the model read again once the keys are unlocked; any other
    // failure is kept in error() and logged with what was being read.
    void readFailed(std::exception_ptr failure, const Storage &storage, const char *what);
    // Drops what is the user's; work begun for them changes nothing afterwards.
    void forgetUserState();

    Storage m_storage;
    QString m_error;
    bool m_loaded = false;
    bool m_demo = false;
    // Bumped when the user goes.
    quint64 m_user = 0;

private:
    bool m_waitingForKeys = false;
};
