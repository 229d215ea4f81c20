#pragma once

#include "pod/transport/SolidAuthData.h"

#include <QtCore/QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthDataManager;
class SessionEngine;

// Signing in, restoring a stored login and signing out, as the login screen and the start-up
// use them, on the sign-in state of the AuthDataManager given (which must outlive the call).
// Every operation here logs its failures and answers none or false.
namespace SolidAuth {

struct SignIn {
    SolidAuthData authData;
    QString webId;
    // The user's WebID profile document.
    QString profile;
};

// Why a sign-in brought no login back: the secure storage would not keep it, or anything else
// (refused, cancelled, unreachable).
enum class SignInFailure { notSaved, other };

struct SignInOutcome {
    std::optional<SignIn> signIn;
    SignInFailure failure = SignInFailure::other;
};

// The loopback URI when the list has one, else the first; throws on an empty list or pick.
[[nodiscard]] QString pickRedirectUri(const QStringList &redirectUris);

QCoro::Task<std::optional<SignIn>> solidAuthenticate(AuthDataManager &auth, QString serverOrWebId, QString oidcClientId, QStringList redirectUris);
// As solidAuthenticate, telling why there is no login. When no browser can be started, the
// sign-in goes on waiting and the AuthDataManager announces the page's address instead.
QCoro::Task<SignInOutcome> solidAuthenticateWithOutcome(AuthDataManager &auth, QString serverOrWebId, QString oidcClientId,
                                                        QStringList redirectUris);
// Ends a running solidAuthenticate: the listener closes and a late redirect changes nothing.
void cancelSolidAuthenticate(AuthDataManager &auth);
QCoro::Task<std::optional<SignIn>> tryRestoreSession(AuthDataManager &auth);
// Discovery, clock and key for the default server ahead of the user's click.
QCoro::Task<> prewarmSolidAuthenticate(AuthDataManager &auth, QString oidcClientId, QStringList redirectUris, QString defaultServer);
QCoro::Task<bool> isUserLoggedIn(AuthDataManager &auth);

// Ends the session at the provider (the browser shows its sign-out page) and here.
QCoro::Task<bool> logoutPod(AuthDataManager &auth);
// Ends the session without a browser.
QCoro::Task<bool> silentLogout(AuthDataManager &auth, bool keepSecurityKey = false);

// How AuthDataManager brings back the stored login at the first load.
QCoro::Task<std::shared_ptr<SessionEngine>> restoreStoredSession(AuthDataManager &auth);

} // namespace SolidAuth
