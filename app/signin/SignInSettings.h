#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// What the sign-in screens are configured with: the client identity, the redirect URIs, the pod
// servers offered and the local preferences the login screen keeps.
namespace SignInSettings {

inline constexpr const char *staySignedInKey = "tesmor_stay_signed_in";
inline constexpr const char *clearSessionOnStartupKey = "tesmor_clear_session_on_startup";
inline constexpr const char *lastServerKey = "tesmor_last_server";
inline constexpr const char *lastWebIdKey = "tesmor_last_webid";
inline constexpr const char *skipLoginKey = "tesmor.skipLogin";

// Settings an installation may change; each falls back to the value built in.
inline constexpr const char *oidcClientIdKey = "quelvio.oidcClientId";
inline constexpr const char *defaultServerKey = "quelvio.defaultServer";
inline constexpr const char *knownServersKey = "quelvio.knownServers";
// Where the browser comes back to; another port when 4400 is taken on this machine.
inline constexpr const char *loopbackRedirectKey = "quelvio.loopbackRedirectUri";

[[nodiscard]] QString oidcClientId();
// The custom scheme first, the loopback listener second; the sign-in takes the loopback one.
[[nodiscard]] QStringList redirectUris();
[[nodiscard]] QString defaultServer();
// Twelve pod servers, the default first; the project's local pod server is among them.
[[nodiscard]] QStringList knownServers();

} // namespace SignInSettings
