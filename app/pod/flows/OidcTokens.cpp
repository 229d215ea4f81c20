/*
 * Builds a token set from a provider's answer or from its own stored JSON, and reads the claims
 * out of a JWT. The answer gives a lifetime in seconds, which becomes an absolute UTC time once;
 * the stored form keeps that time as epoch seconds.
 */
#include "pod/flows/OidcTokens.h"

#include "pod/errors/PodErrors.h"

#include <QtCore/QJsonDocument>

OidcTokens OidcTokens::fromTokenResponse(const QJsonObject &answer, const QString &previousRefreshToken)
{
    // A missing or non-numeric lifetime reads as 0, so the tokens then count as expired from the
    // moment they arrive.
    const qint64 expiresIn = answer.value(QStringLiteral("expires_in")).toInteger();
    return OidcTokens{answer.value(QStringLiteral("access_token")).toString(),
                      answer.value(QStringLiteral("refresh_token")).toString(previousRefreshToken),
                      answer.value(QStringLiteral("id_token")).toString(),
                      QDateTime::currentDateTimeUtc().addSecs(expiresIn)};
}

QByteArray OidcTokens::toJson() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("access_token"), accessToken},
                                     {QStringLiteral("refresh_token"), refreshToken},
                                     {QStringLiteral("id_token"), idToken},
                                     {QStringLiteral("expires_at"), expiresAt.toSecsSinceEpoch()}})
        .toJson(QJsonDocument::Compact);
}

OidcTokens OidcTokens::fromJson(const QByteArray &json)
{
    // Input that does not parse raises no error: it gives empty tokens and an expiry at the start
    // of 1970.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    return OidcTokens{object.value(QStringLiteral("access_token")).toString(),
                      object.value(QStringLiteral("refresh_token")).toString(),
                      object.value(QStringLiteral("id_token")).toString(),
                      QDateTime::fromSecsSinceEpoch(object.value(QStringLiteral("expires_at")).toInteger(), Qt::UTC)};
}

QJsonObject jwtClaims(const QString &token)
{
    const QStringList parts = token.split(u'.');
    // A signed JWT is header.payload.signature, and only the middle part is read.
    if (parts.size() != 3)
        throw PodError(QStringLiteral("Invalid token"));
    // With the abort option a stray character makes decoding fail instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    const QJsonDocument payload = QJsonDocument::fromJson(*decoded);
    if (!decoded || !payload.isObject())
        throw PodError(QStringLiteral("Invalid payload"));
    return payload.object();
}
