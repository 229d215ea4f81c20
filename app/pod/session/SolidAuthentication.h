#pragma once

#include "pod/session/SolidAuthData.h"

#include <QtCore/QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BrowserHandOff;
class SessionEngine;

// Signing in, restoring a stored login and signing out, as the login screen and the start-up
// use them. Every operation here logs its failures and answers none or false.
namespace SolidAuth {

struct SignIn {
    SolidAuthData authData;
    QString webId;
    // The user's WebID profile document.
    QString profile;
};

// Where sign-in pages are opened; the application sets the system browser.
void setBrowser(std::shared_ptr<BrowserHandOff> browser);
[[nodiscard]] bool hasBrowser();

// The loopback URI when the list has one, else the first; throws on an empty list or pick.
[[nodiscard]] QString pickRedirectUri(const QStringList &redirectUris);

QCoro::Task<std::optional<SignIn>> solidAuthenticate(QString serverOrWebId, QString oidcClientId, QStringList redirectUris);
// Ends a running solidAuthenticate: the listener closes and a late redirect changes nothing.
void cancelSolidAuthenticate();
QCoro::Task<std::optional<SignIn>> tryRestoreSession();
// Discovery, clock and key for the default server ahead of the user's click.
QCoro::Task<> prewarmSolidAuthenticate(QString oidcClientId, QStringList redirectUris, QString defaultServer);
QCoro::Task<bool> isUserLoggedIn();

// Ends the session at the provider (the browser shows its sign-out page) and here.
QCoro::Task<bool> logoutPod();
// Ends the session without a browser.
QCoro::Task<bool> silentLogout(bool keepSecurityKey = false);

// How AuthDataManager brings back the stored login at the first load.
QCoro::Task<std::shared_ptr<SessionEngine>> restoreStoredSession();

} // namespace SolidAuth
