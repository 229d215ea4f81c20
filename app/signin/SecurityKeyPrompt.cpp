#include "signin/SecurityKeyPrompt.h"

#include "core/Log.h"
#include "pod/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/session/AuthDataManager.h"
#include "signin/SecurityKeyNotifier.h"

SecurityKeyPrompt::SecurityKeyPrompt(QObject *parent) : QObject(parent) {}

SecurityKeyPrompt::~SecurityKeyPrompt()
{
    *m_alive = false;
}

QString SecurityKeyPrompt::webId() const
{
    return AuthDataManager::instance().webId();
}

void SecurityKeyPrompt::submit(const QString &securityKey)
{
    if (m_submitting || securityKey.isEmpty())
        return;
    verify(securityKey);
}

QCoro::Task<> SecurityKeyPrompt::verify(QString securityKey)
{
    const std::shared_ptr<bool> alive = m_alive;
    m_submitting = true;
    emit submittingChanged();
    QString failure;
    try {
        QCoro::Task<> setting = KeyManager::instance().setSecurityKey(securityKey);
        co_await setting;
        QUELVIO_LOG << "Security key saved";
    } catch (const QuelvioError &error) {
        failure = error.message();
    }
    QCoro::Task<> refreshing = SecurityKeyNotifier::instance().refreshStatus();
    co_await refreshing;
    if (!*alive)
        co_return;
    m_submitting = false;
    emit submittingChanged();
    if (failure.isEmpty())
        emit accepted();
    else
        emit rejected(failure);
}
