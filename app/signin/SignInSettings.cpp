/*
 * Reads the sign-in configuration from QSettings, with a built-in value wherever nothing is
 * stored. Nothing is cached, so a changed setting holds from the next call on.
 */
#include "signin/SignInSettings.h"

#include <QtCore/QSettings>

namespace SignInSettings {

QString oidcClientId()
{
    return QSettings().value(QLatin1StringView(oidcClientIdKey), QStringLiteral("https://quelvio.org/client-profile.jsonld")).toString();
}

QStringList redirectUris()
{
    // The order is part of the contract: callers tell the two apart by position. Only the loopback
    // address can be configured.
    return {QStringLiteral("com.halvex.quelvio://redirect"),
            QSettings().value(QLatin1StringView(loopbackRedirectKey), QStringLiteral("http://localhost:4400/redirect.html")).toString()};
}

QString defaultServer()
{
    return QSettings().value(QLatin1StringView(defaultServerKey), QStringLiteral(QUELVIO_DEFAULT_SERVER)).toString();
}

QStringList knownServers()
{
    // Starts with the configured default server, so changing that setting alone changes the first
    // entry. A stored list replaces this one as a whole, and the default is not added to it.
    const QStringList builtIn{
        defaultServer(),
        QStringLiteral("http://localhost:3000/"),
        QStringLiteral("https://solidcommunity.net/"),
        QStringLiteral("https://login.inrupt.com/"),
        QStringLiteral("https://solidweb.org/"),
        QStringLiteral("https://solidweb.me/"),
        QStringLiteral("https://teamid.live/"),
        QStringLiteral("https://datapod.igrant.io/"),
        QStringLiteral("https://use.id/"),
        QStringLiteral("https://trinpod.us/"),
        QStringLiteral("https://solid.redpencil.io/"),
        QStringLiteral("https://pod.dev.inrupt.com/"),
    };
    return QSettings().value(QLatin1StringView(knownServersKey), builtIn).toStringList();
}

} // namespace SignInSettings
