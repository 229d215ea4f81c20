#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// How this application introduces itself to an OpenID provider.
struct SolidOidcConfig {
    // The client identifier: the address of a client identifier document, or an identifier the
    // provider issued at dynamic registration.
    QString oidcClientId;
    QString redirectUri;
    // Empty when rebuilt from a stored login.
    QString postLogoutRedirectUri;
    QStringList scopes = defaultScopes();

    [[nodiscard]] static QStringList defaultScopes()
    {
        return {QStringLiteral("openid"), QStringLiteral("profile"), QStringLiteral("offline_access"), QStringLiteral("webid")};
    }
};
