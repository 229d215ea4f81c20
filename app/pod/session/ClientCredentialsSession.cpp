/*
 * Signs in with a client id and secret, without a browser, by posting to the provider's token
 * endpoint. signIn() prepares the provider's data and the key, then gets its first token from
 * refresh(), the same method that later renews it. Each successful answer replaces m_data, and a
 * failed one throws and leaves it as it was.
 */
#include "pod/session/ClientCredentialsSession.h"

#include "core/CoroutineCopy.h"
#include "pod/session/DpopKeyManager.h"
#include "pod/session/DpopProof.h"
#include "pod/session/IssuerDiscovery.h"
#include "pod/PodErrors.h"
#include "pod/session/PodHttpClient.h"
#include "pod/session/ServerClock.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>

ClientCredentialsSession::ClientCredentialsSession(Profile profile, OidcProvider provider)
    : m_profile(std::move(profile)), m_provider(std::move(provider))
{
}

ClientCredentialsSession::Profile ClientCredentialsSession::readProfile(const QByteArray &json)
{
    // Text that is not a JSON object becomes an empty object, and a value that is not a string
    // reads as empty, so both fail in the same check as a missing field.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    Profile profile{object.value(QStringLiteral("webId")).toString(), object.value(QStringLiteral("clientId")).toString(),
                    object.value(QStringLiteral("clientSecret")).toString()};
    if (profile.webId.isEmpty() || profile.clientId.isEmpty() || profile.clientSecret.isEmpty())
        throw PodError(QStringLiteral("The profile needs \"webId\", \"clientId\" and \"clientSecret\"."));
    return profile;
}

QCoro::Task<std::shared_ptr<ClientCredentialsSession>> ClientCredentialsSession::signIn(Profile profile)
{
    // Each step needs the one before: the issuer names the server for the clock and the discovery,
    // and the discovery gives the endpoint that refresh() posts to. The clock is synced before
    // refresh() makes the first proof, since a DPoP proof carries its time of issue.
    QCoro::Task<QString> finding = IssuerDiscovery::getIssuer(profile.webId);
    const QString issuer = co_await finding;
    QCoro::Task<> syncing = ServerClock::instance().syncWith(issuer, PodHttpClient::instance().network());
    co_await syncing;
    QCoro::Task<OidcProvider> discovering = OidcProvider::discover(issuer);
    OidcProvider provider = co_await discovering;
    DpopKeyManager::ensure();
    std::shared_ptr<ClientCredentialsSession> session(new ClientCredentialsSession(std::move(profile), std::move(provider)));
    QCoro::Task<std::optional<SolidAuthData>> refreshing = session->refresh();
    if (!co_await refreshing)
        throw SolidAuthTokenException(QStringLiteral("Login cancelled or failed."));
    co_return session;
}

const DpopKeyManager &ClientCredentialsSession::dpopKeys() const
{
    // If the pair was dropped, the next proof gets a new one.
    return DpopKeyManager::ensure();
}

QCoro::Task<std::optional<SolidAuthData>> ClientCredentialsSession::refresh()
{
    const QUrl endpoint = m_provider.tokenEndpoint;
    // Both parts are percent-encoded before they are joined, so a colon inside one cannot pass for
    // the separator: id "a:b" and secret "c" give "a%3Ab:c", which is then Base64-encoded.
    const QByteArray basic = QUrl::toPercentEncoding(m_profile.clientId) + ':' + QUrl::toPercentEncoding(m_profile.clientSecret);
    // The last field turns off the signed-in user's token and proof, since this is the request
    // that fetches a token. Its own proof is therefore made without one.
    PodRequest request{"POST",
                       endpoint,
                       {{"Authorization", "Basic " + basic.toBase64()},
                        {"DPoP", DpopProof::make(dpopKeys(), endpoint, "POST")},
                        {"Content-Type", "application/x-www-form-urlencoded"}},
                       "grant_type=client_credentials&scope=webid",
                       false};
    QCoro::Task<PodResponse> asking = PodHttpClient::instance().send(request);
    const PodResponse response = co_await asking;
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    const QString token = answer.value(QStringLiteral("access_token")).toString();
    // A body that is not JSON leaves the token empty and ends here too; the message then quotes an
    // excerpt of the body in place of the "error" field.
    if (response.status != 200 || token.isEmpty())
        throw SolidAuthTokenException(QStringLiteral("The token request at %1 failed: %2")
                                          .arg(endpoint.toString(), answer.value(QStringLiteral("error")).toString(
                                                                        PodHttpClient::excerpt(response.body))));
    // The lifetime counts from now: 3600 received at 10:00 gives 11:00. A missing "expires_in"
    // reads as 0, so the next load refreshes again.
    m_data = SolidAuthData{token, m_profile.webId, m_provider.issuer,
                           QDateTime::currentDateTimeUtc().addSecs(answer.value(QStringLiteral("expires_in")).toInteger())};
    co_return copyOf(m_data);
}
