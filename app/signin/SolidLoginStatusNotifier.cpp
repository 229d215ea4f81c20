/*
 * Keeps the WebID of the signed-in user and announces when it changes. A refresh asks the sign-in
 * state through one shared flight; its answer, like a logout, ends in setWebId(), which stores the
 * value and emits the signal. An empty WebID stands for signed out, and a check that fails with a
 * QuelvioError yields the same.
 */
#include "signin/SolidLoginStatusNotifier.h"

#include "core/Log.h"
#include "core/QuelvioError.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/SolidAuthentication.h"
#include "signin/SolidAuthHandler.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>

SolidLoginStatusNotifier::SolidLoginStatusNotifier(AuthDataManager &auth, QObject *parent) : QObject(parent), m_auth(auth) {}

SolidLoginStatusNotifier *SolidLoginStatusNotifier::create(QQmlEngine *engine, QJSEngine *)
{
    SolidLoginStatusNotifier *notifier = &SolidAuthHandler::of(engine).loginStatus();
    // The handler owns this object, so the engine must not delete it along with its other
    // singletons.
    QQmlEngine::setObjectOwnership(notifier, QQmlEngine::CppOwnership);
    return notifier;
}

QString SolidLoginStatusNotifier::server() const
{
    const QUrl url(m_webId);
    return m_webId.isEmpty() ? QString() : url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString() + u'/';
}

QCoro::Task<QString> SolidLoginStatusNotifier::readWebId()
{
    try {
        QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn(m_auth);
        if (co_await checking)
            co_return m_auth.webId();
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The login status cannot be read: " << failure.text();
    }
    co_return QString();
}

QCoro::Task<> SolidLoginStatusNotifier::refreshStatus()
{
    // The notifier can be destroyed during the wait, so its state is touched afterwards only if
    // this pointer still holds.
    QPointer<SolidLoginStatusNotifier> alive(this);
    std::function<QCoro::Task<QString>()> work = [this] { return readWebId(); };
    QCoro::Task<QString> refreshing = m_refresh.run(std::move(work));
    const QString webId = co_await refreshing;
    if (alive)
        setWebId(webId);
}

void SolidLoginStatusNotifier::markLoggedOut()
{
    setWebId({});
}

void SolidLoginStatusNotifier::setWebId(const QString &webId)
{
    if (webId == m_webId)
        return;
    m_webId = webId;
    emit changed();
}
