#include "signin/SecurityKeyNotifier.h"

#include "core/Log.h"
#include "core/QuelvioError.h"
#include "pod/keys/KeyManager.h"

#include <QtQml/QQmlEngine>

SecurityKeyNotifier &SecurityKeyNotifier::instance()
{
    static SecurityKeyNotifier notifier;
    return notifier;
}

SecurityKeyNotifier *SecurityKeyNotifier::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QCoro::Task<> SecurityKeyNotifier::refreshStatus()
{
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    try {
        QCoro::Task<bool> checking = KeyManager::instance().hasSecurityKey();
        const bool hasKey = co_await checking;
        m_refreshing = false;
        updateStatus(hasKey);
        co_return;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "The security key state cannot be read: " << failure.text();
    }
    m_refreshing = false;
}

QCoro::Task<QString> SecurityKeyNotifier::refreshAfter(QCoro::Task<> work)
{
    QString failure;
    try {
        co_await work;
    } catch (const QuelvioError &error) {
        failure = error.message();
    }
    QCoro::Task<> refreshing = refreshStatus();
    co_await refreshing;
    co_return failure;
}

void SecurityKeyNotifier::updateStatus(bool hasKey)
{
    if (hasKey == m_hasKey && m_determined)
        return;
    m_hasKey = hasKey;
    m_determined = true;
    emit changed();
}
