#include "signin/SolidLoginStatusNotifier.h"

#include "core/Log.h"
#include "core/QuelvioError.h"
#include "pod/session/AuthDataManager.h"
#include "pod/session/SolidAuthentication.h"

#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>

SolidLoginStatusNotifier &SolidLoginStatusNotifier::instance()
{
    static SolidLoginStatusNotifier notifier;
    return notifier;
}

SolidLoginStatusNotifier *SolidLoginStatusNotifier::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QString SolidLoginStatusNotifier::server() const
{
    const QUrl url(m_webId);
    return m_webId.isEmpty() ? QString() : url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString() + u'/';
}

QCoro::Task<> SolidLoginStatusNotifier::refreshStatus()
{
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    QString webId;
    try {
        QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn();
        if (co_await checking)
            webId = AuthDataManager::instance().webId();
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "The login status cannot be read: " << failure.text();
    }
    m_refreshing = false;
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
