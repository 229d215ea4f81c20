/*
 * Joins the login state of one QML engine to the screens. C++ objects made by QML find the
 * engine's handler through of(), and the handler owns the AuthDataManager and both notifiers as
 * children. The login and logout actions run as detached coroutines that hold the handler by
 * QPointer, update the notifiers and then emit the signal the root acts on.
 */
#include "signin/SolidAuthHandler.h"

#include "core/Detach.h"
#include "core/QuelvioError.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/SolidAuthentication.h"
#include "signin/SecurityKeyNotifier.h"
#include "signin/SolidLoginStatusNotifier.h"
#include "signin/SystemBrowser.h"

#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

// m_auth has to be created first, since both notifiers take a reference to it; the order of the
// member declarations ensures that.
SolidAuthHandler::SolidAuthHandler()
    : m_auth(new AuthDataManager(this)),
      m_loginStatus(new SolidLoginStatusNotifier(*m_auth, this)),
      m_keyStatus(new SecurityKeyNotifier(*m_auth, this))
{
    m_auth->setBrowser(std::make_shared<SystemBrowser>());
}

SolidAuthHandler::~SolidAuthHandler() = default;

SolidAuthHandler *SolidAuthHandler::create(QQmlEngine *, QJSEngine *)
{
    return new SolidAuthHandler;
}

SolidAuthHandler &SolidAuthHandler::of(QQmlEngine *engine)
{
    // The type id is the same for every engine, so it is looked up once; the instance below
    // differs per engine.
    static const int type = qmlTypeId("Quelvio.SignIn", 1, 0, "SolidAuthHandler");
    auto *handler = engine ? engine->singletonInstance<SolidAuthHandler *>(type) : nullptr;
    // Reached for an object not made by QML, for which qmlEngine() returns null. Ending here
    // avoids handing out a null reference.
    if (!handler)
        qFatal("Quelvio: the sign-in coordinator is only reachable from objects a QML engine made");
    return *handler;
}

SolidAuthHandler &SolidAuthHandler::of(const QObject *object)
{
    return of(qmlEngine(object));
}

namespace {

QCoro::Task<> authAction(QPointer<SolidAuthHandler> handler)
{
    AuthDataManager &auth = handler->auth();
    try {
        QCoro::Task<QString> naming = auth.getWebId();
        const QString webId = co_await naming;
        // The engine may have destroyed the handler, and auth with it, during any wait, so this
        // test follows each co_await.
        if (!handler)
            co_return;
        if (webId.isEmpty()) {
            handler->handleLogin();
            co_return;
        }
        QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn(auth);
        const bool loggedIn = co_await checking;
        if (!handler)
            co_return;
        if (loggedIn) {
            handler->handleLogout();
            co_return;
        }
        QCoro::Task<bool> ending = SolidAuth::silentLogout(auth, true);
        co_await ending;
        if (!handler)
            co_return;
        // Both notifiers are cleared before the login page is asked for, so that no screen still
        // shows the expired login.
        handler->keyStatus().reset();
        handler->loginStatus().markLoggedOut();
        handler->handleLogin();
    } catch (const QuelvioError &failure) {
        if (handler)
            emit handler->authError(QStringLiteral("Authentication error: ") + failure.message());
    }
}

QCoro::Task<> fullLogout(QPointer<SolidAuthHandler> handler)
{
    QCoro::Task<bool> ending = SolidAuth::logoutPod(handler->auth());
    const bool succeeded = co_await ending;
    if (!handler)
        co_return;
    // A failed logout leaves the notifiers alone, because the user may still be signed in;
    // logoutFinished goes out either way.
    if (succeeded) {
        handler->loginStatus().markLoggedOut();
        handler->keyStatus().reset();
    }
    emit handler->logoutFinished(succeeded);
}

} // namespace

void SolidAuthHandler::handleAuthAction()
{
    detach(authAction(this), "The login or logout action");
}

void SolidAuthHandler::logout()
{
    detach(fullLogout(this), "The logout");
}
