#include "signin/SecurityKeyPrompt.h"

#include "core/Log.h"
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
    QCoro::Task<QString> verifying = SecurityKeyNotifier::instance().refreshAfter(KeyManager::instance().setSecurityKey(securityKey));
    const QString failure = co_await verifying;
    if (failure.isEmpty())
        QUELVIO_LOG << "Security key saved";
    if (!*alive)
        co_return;
    m_submitting = false;
    emit submittingChanged();
    if (failure.isEmpty())
        emit accepted();
    else
        emit rejected(failure);
}
