/*
 * Signs a user in without a browser by trading a client id and secret for an access token. signIn
 * finds the issuer from the WebID, syncs the clock, discovers the provider and then calls refresh,
 * which fetches the first token just as it fetches later ones. The profile, the key pair and the
 * provider stay in the session, so a renewal repeats the same request and needs no refresh token.
 */
#include "pod/flows/ClientCredentialsSession.h"

#include "core/CoroutineCopy.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/transport/DpopProof.h"
#include "pod/flows/IssuerDiscovery.h"
#include "pod/errors/PodErrors.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/transport/ServerClock.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>

ClientCredentialsSession::ClientCredentialsSession(Profile profile) : m_profile(std::move(profile))
{
    setDpopKeys(DpopKeyManager::generateNow());
}

ClientCredentialsSession::Profile ClientCredentialsSession::readProfile(const QByteArray &json)
{
    // Text that is not JSON gives an empty object and so fails the same check as a missing member.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    Profile profile{object.value(QStringLiteral("webId")).toString(), object.value(QStringLiteral("clientId")).toString(),
                    object.value(QStringLiteral("clientSecret")).toString()};
    if (profile.webId.isEmpty() || profile.clientId.isEmpty() || profile.clientSecret.isEmpty())
        throw PodError(QStringLiteral("The profile needs \"webId\", \"clientId\" and \"clientSecret\"."));
    return profile;
}

QCoro::Task<std::shared_ptr<ClientCredentialsSession>> ClientCredentialsSession::signIn(Profile profile)
{
    std::shared_ptr<ClientCredentialsSession> session(new ClientCredentialsSession(profile));
    QCoro::Task<QString> finding = IssuerDiscovery::getIssuer(session->http(), profile.webId);
    const QString issuer = co_await finding;
    // The clock is synced before the first token request because refresh stamps its DPoP proof
    // with it; m_provider must likewise be set before refresh reads it.
    QCoro::Task<> syncing = session->clock().syncWith(issuer, session->http()->network());
    co_await syncing;
    QCoro::Task<OidcProvider> discovering = OidcProvider::discover(session->http(), issuer);
    session->m_provider = co_await discovering;
    QCoro::Task<std::optional<SolidAuthData>> refreshing = session->refresh();
    if (!co_await refreshing)
        throw SolidAuthTokenException(QStringLiteral("Login cancelled or failed."));
    co_return session;
}

QCoro::Task<std::optional<SolidAuthData>> ClientCredentialsSession::refresh()
{
    const QUrl endpoint = m_provider->tokenEndpoint;
    // Encoding both halves keeps the separating colon unique: id "a:b" and secret "c d" become
    // "a%3Ab:c%20d" before base64.
    const QByteArray basic = QUrl::toPercentEncoding(m_profile.clientId) + ':' + QUrl::toPercentEncoding(m_profile.clientSecret);
    PodRequest request{"POST",
                       endpoint,
                       {{"Authorization", "Basic " + basic.toBase64()},
                        {"DPoP", DpopProof::make(dpopKeys(), endpoint, "POST", {}, clock().now())},
                        {"Content-Type", "application/x-www-form-urlencoded"}},
                       "grant_type=client_credentials&scope=webid",
                       false};
    QCoro::Task<PodResponse> asking = http()->send(request);
    const PodResponse response = co_await asking;
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    const QString token = answer.value(QStringLiteral("access_token")).toString();
    if (response.status != 200 || token.isEmpty())
        throw SolidAuthTokenException(QStringLiteral("The token request at %1 failed: %2")
                                          .arg(endpoint.toString(), answer.value(QStringLiteral("error")).toString(
                                                                        PodHttpClient::excerpt(response.body))));
    // Reached after a good answer, so a failed renewal leaves the former data in place. An
    // expires_in of 3600 means an hour from now; a missing one counts as 0, which makes the token
    // expire at once.
    m_data = SolidAuthData{token, m_profile.webId, m_provider->issuer,
                           QDateTime::currentDateTimeUtc().addSecs(answer.value(QStringLiteral("expires_in")).toInteger())};
    co_return copyOf(m_data);
}
