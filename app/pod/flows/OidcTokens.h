#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

// The tokens a provider issued for one session.
struct OidcTokens {
    QString accessToken;
    QString refreshToken;
    QString idToken;
    QDateTime expiresAt;

    // From a token endpoint answer; a refresh answer without a new refresh token keeps the old one.
    [[nodiscard]] static OidcTokens fromTokenResponse(const QJsonObject &answer, const QString &previousRefreshToken = {});

    [[nodiscard]] QByteArray toJson() const;
    [[nodiscard]] static OidcTokens fromJson(const QByteArray &json);
};

// The claims of a JWT, without checking its signature: only for reading what our own provider
// told us over TLS or loopback. Throws PodError "Invalid token" or "Invalid payload".
[[nodiscard]] QJsonObject jwtClaims(const QString &token);
