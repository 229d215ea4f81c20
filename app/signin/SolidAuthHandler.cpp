#include "signin/SolidAuthHandler.h"

#include "core/QuelvioError.h"
#include "pod/session/AuthDataManager.h"
#include "pod/session/SolidAuthentication.h"
#include "signin/SecurityKeyNotifier.h"
#include "signin/SolidLoginStatusNotifier.h"

#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

SolidAuthHandler &SolidAuthHandler::instance()
{
    static SolidAuthHandler handler;
    return handler;
}

SolidAuthHandler *SolidAuthHandler::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

namespace {

QCoro::Task<> authAction(SolidAuthHandler *handler)
{
    try {
        QCoro::Task<QString> naming = AuthDataManager::instance().getWebId();
        if ((co_await naming).isEmpty()) {
            handler->handleLogin();
            co_return;
        }
        QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn();
        if (co_await checking) {
            handler->handleLogout();
            co_return;
        }
        QCoro::Task<bool> ending = SolidAuth::silentLogout(true);
        co_await ending;
        SecurityKeyNotifier::instance().reset();
        SolidLoginStatusNotifier::instance().markLoggedOut();
        handler->handleLogin();
    } catch (const QuelvioError &failure) {
        emit handler->authError(QStringLiteral("Authentication error: ") + failure.message());
    }
}

QCoro::Task<> fullLogout(SolidAuthHandler *handler)
{
    QCoro::Task<bool> ending = SolidAuth::logoutPod();
    const bool succeeded = co_await ending;
    if (succeeded) {
        SolidLoginStatusNotifier::instance().markLoggedOut();
        SecurityKeyNotifier::instance().reset();
    }
    emit handler->logoutFinished(succeeded);
}

} // namespace

void SolidAuthHandler::handleAuthAction()
{
    authAction(this);
}

void SolidAuthHandler::logout()
{
    fullLogout(this);
}
