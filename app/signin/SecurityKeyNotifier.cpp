/*
 * Holds the last known answer on the security key and tells QML when it changes. refreshStatus()
 * fetches the answer with readHasKey(), and updateStatus() is where the state is written and
 * changed() emitted. refreshAfter() puts a key operation in front of that refresh.
 */
#include "signin/SecurityKeyNotifier.h"

#include "core/Log.h"
#include "core/QuelvioError.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/keys/KeyManager.h"
#include "signin/SolidAuthHandler.h"

#include <QtCore/QPointer>

#include <QtQml/QQmlEngine>

SecurityKeyNotifier::SecurityKeyNotifier(AuthDataManager &auth, QObject *parent) : QObject(parent), m_auth(auth) {}

SecurityKeyNotifier *SecurityKeyNotifier::create(QQmlEngine *engine, QJSEngine *)
{
    // The handler owns the notifier as its QObject parent. Without CppOwnership the QML engine
    // could delete it as well.
    SecurityKeyNotifier *notifier = &SolidAuthHandler::of(engine).keyStatus();
    QQmlEngine::setObjectOwnership(notifier, QQmlEngine::CppOwnership);
    return notifier;
}

QCoro::Task<std::optional<bool>> SecurityKeyNotifier::readHasKey()
{
    const PodSessionPtr session = m_auth.session();
    // No session is a definite "no key", unlike the empty optional below, which leaves the state
    // as it was.
    if (!session)
        co_return false;
    try {
        QCoro::Task<bool> checking = KeyManager::of(session).hasSecurityKey();
        co_return co_await checking;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The security key state cannot be read: " << failure.text();
    }
    co_return std::nullopt;
}

QCoro::Task<> SecurityKeyNotifier::refreshStatus()
{
    // The notifier may be destroyed during the wait, so members are touched only after this check.
    QPointer<SecurityKeyNotifier> alive(this);
    std::function<QCoro::Task<std::optional<bool>>()> work = [this] { return readHasKey(); };
    QCoro::Task<std::optional<bool>> refreshing = m_refresh.run(std::move(work));
    const std::optional<bool> hasKey = co_await refreshing;
    if (alive && hasKey)
        updateStatus(*hasKey);
}

QCoro::Task<QString> SecurityKeyNotifier::refreshAfter(QCoro::Task<> work)
{
    QString failure;
    try {
        co_await work;
    } catch (const QuelvioError &error) {
        failure = error.message();
    }
    // Runs after a failure too, since the work may have changed the key before it failed.
    QCoro::Task<> refreshing = refreshStatus();
    co_await refreshing;
    co_return failure;
}

void SecurityKeyNotifier::updateStatus(bool hasKey)
{
    // The first answer passes even when it is false, because determined still has to turn true.
    if (hasKey == m_hasKey && m_determined)
        return;
    m_hasKey = hasKey;
    m_determined = true;
    emit changed();
}
