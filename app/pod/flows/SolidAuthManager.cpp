/*
 * Runs one browser-based Solid-OIDC session from discovery to sign-out. initForIssuer() supplies
 * the key, the clock and the provider that login() needs; login() and refresh() both pass their
 * tokens through keepTokens(), which holds them in memory and in the session store. restore()
 * rebuilds the same state from that store. currentData() is derived from the tokens and the
 * provider on each call. logout() only speaks to the provider, while forgetUser() only drops local
 * state, so a full sign-out needs logout() first.
 */
#include "pod/flows/SolidAuthManager.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/AuthorizationCodeFlow.h"
#include "pod/flows/ClientIdentity.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/transport/DpopProof.h"
#include "pod/flows/LoopbackListener.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/transport/ServerClock.h"
#include "pod/flows/SolidAuthSessionStore.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>

namespace {

// Fully encoded text is plain ASCII, so the Latin-1 conversion loses nothing.
QByteArray formBody(const QUrlQuery &query)
{
    return query.toString(QUrl::FullyEncoded).toLatin1();
}

QUrlQuery form(std::initializer_list<std::pair<QString, QString>> fields)
{
    // QUrlQuery leaves a plus sign as it is, and a form reader takes it for a space. Encoding each
    // value first turns "a+b" into "a%2Bb", so tokens and addresses arrive unchanged.
    QUrlQuery query;
    for (const auto &[name, value] : fields)
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query;
}

// The WebID a token names: its "webid" claim, else a "sub" that is an address.
QString webIdOf(const OidcTokens &tokens)
{
    // The ID token is examined completely before the access token, so a "sub" in the first wins
    // over a "webid" in the second.
    for (const QString &token : {tokens.idToken, tokens.accessToken}) {
        if (token.isEmpty())
            continue;
        try {
            const QJsonObject claims = jwtClaims(token);
            const QString webId = claims.value(QStringLiteral("webid")).toString();
            if (!webId.isEmpty())
                return webId;
            const QString subject = claims.value(QStringLiteral("sub")).toString();
            if (!subject.isEmpty())
                return subject;
        } catch (const PodError &) {
            // An opaque token names nobody; try the other one.
        }
    }
    // An empty result is not an error here; login() turns it into a failed sign-in.
    return {};
}

} // namespace

SolidAuthManager::SolidAuthManager(SolidOidcConfig config, std::shared_ptr<SolidAuthSessionStore> store)
    : m_config(std::move(config)), m_store(std::move(store))
{
}

SolidAuthManager::~SolidAuthManager() = default;

const OidcProvider &SolidAuthManager::provider() const
{
    if (!m_provider)
        throw PodError(QStringLiteral(
            "SolidAuthManager has not been initialised for an issuer yet. Call loginFromWebId() or initForIssuer() first."));
    return *m_provider;
}

QString SolidAuthManager::issuer() const
{
    return m_provider ? m_provider->issuer : QString();
}

QCoro::Task<> SolidAuthManager::initForIssuer(QString issuer, std::optional<QStringList> scopeOverride)
{
    // A logout since this engine was prepared (Try another WebID) dropped its key.
    if (!dpopKeyPair()) {
        // The key is checked before the early return below. An engine that already knows its
        // provider but lost its key in forgetUser() would otherwise stay without one, and login()
        // would refuse to run.
        QCoro::Task<std::shared_ptr<const DpopKeyManager>> generating = DpopKeyManager::generate();
        std::shared_ptr<const DpopKeyManager> generated = co_await generating;
        // A key restored meanwhile stays: proofs may already be bound to it.
        if (!dpopKeyPair())
            setDpopKeys(std::move(generated));
    }
    // A scope override always goes through the full preparation, even for the same issuer.
    if (m_provider && m_provider->issuer == issuer && !scopeOverride)
        co_return;
    if (scopeOverride)
        m_config.scopes = *scopeOverride;
    // This scope asks for the claim that webIdOf() looks for first.
    if (!m_config.scopes.contains(QLatin1StringView("webid"))) {
        QUELVIO_LOG << "The scopes lack \"webid\"; adding it";
        m_config.scopes.append(QStringLiteral("webid"));
    }
    // refresh() dates its DPoP proofs with this clock, so it is matched to the issuer as part of
    // the preparation.
    QCoro::Task<> syncing = clock().syncWith(issuer, http()->network());
    co_await syncing;
    QCoro::Task<OidcProvider> discovering = OidcProvider::discover(http(), issuer);
    // The assignment happens only after discovery succeeds; if it throws, the previous provider,
    // or none, remains.
    m_provider = co_await discovering;
}

QCoro::Task<SolidAuthData> SolidAuthManager::login(BrowserHandOff &browser)
{
    const OidcProvider &current = provider();
    QCoro::Task<QString> choosing = ClientIdentity::choose(http(), current, m_config.oidcClientId, m_config.redirectUri);
    // The chosen identifier replaces the configured one for good, so the flow, later refreshes and
    // the revocation all name the client that signed in.
    m_config.oidcClientId = co_await choosing;
    std::shared_ptr<LoopbackListener> listener = ClientIdentity::serve(m_config.oidcClientId, m_config.redirectUri);
    // Without a listener from ClientIdentity, one is made for the port of the redirect URI, or
    // port 80 when the URI names none.
    if (!listener)
        listener = std::make_shared<LoopbackListener>(quint16(QUrl(m_config.redirectUri).port(80)));
    // Listening starts before the browser is involved, so the redirect cannot arrive at a closed
    // port. A busy port also ends the login before the stored session record is overwritten.
    if (!listener->listen())
        throw SolidAuthTokenException(QStringLiteral("Port %1 is in use by another program, so the browser cannot return to Quelvio. "
                                                     "Close that program and try again.")
                                          .arg(QUrl(m_config.redirectUri).port(80)));
    // The key is fetched only after the waits above, since forgetUser() may have dropped it
    // meanwhile.
    const std::shared_ptr<const DpopKeyManager> keys = dpopKeyPair();
    if (!keys)
        throw PodError(QStringLiteral("SolidAuthManager has not been initialised. Call loginFromWebId() or initForIssuer() first."));
    // restore() needs this record as well as the tokens. If storing it throws, the login ends
    // before the user is sent to the browser.
    QCoro::Task<> recording = m_store->write({current.issuer, m_config.scopes, keys->privatePem(), keys->publicPem()});
    co_await recording;
    m_flow = std::make_unique<AuthorizationCodeFlow>(
        AuthorizationCodeFlow::Request{current, m_config.oidcClientId, m_config.redirectUri, m_config.scopes}, keys, clock(),
        http());
    QCoro::Task<OidcTokens> running = m_flow->run(browser, *listener);
    // A failure is noted and thrown later so that m_flow is reset in both cases; cancelLogin()
    // then finds no finished flow. Callers get a SolidAuthTokenException with the original message
    // for whichever QuelvioError ended the flow.
    std::optional<OidcTokens> tokens;
    QString failure;
    try {
        tokens = co_await running;
    } catch (const QuelvioError &error) {
        failure = error.message();
    }
    m_flow.reset();
    if (!tokens)
        throw SolidAuthTokenException(failure);
    QCoro::Task<> keeping = keepTokens(*tokens);
    co_await keeping;
    const std::optional<SolidAuthData> data = currentData();
    // The tokens have already been kept at this point. A caller that receives this exception has
    // to call forgetUser(), as signIn() does, to remove them.
    if (!data || data->webId.isEmpty())
        throw SolidAuthTokenException(QStringLiteral("The provider did not say which WebID signed in."));
    co_return *data;
}

void SolidAuthManager::cancelLogin()
{
    if (m_flow)
        m_flow->cancel();
}

QCoro::Task<> SolidAuthManager::keepTokens(OidcTokens tokens)
{
    // Memory is updated before storage, so the new tokens are usable in this run even if writing
    // them throws.
    m_tokens = tokens;
    QCoro::Task<> storing = m_store->writeTokens(tokens);
    co_await storing;
}

std::optional<SolidAuthData> SolidAuthManager::currentData() const
{
    if (!m_tokens || !m_provider)
        return std::nullopt;
    return SolidAuthData{m_tokens->accessToken, webIdOf(*m_tokens), m_provider->issuer, m_tokens->expiresAt};
}

QCoro::Task<std::optional<SolidAuthData>> SolidAuthManager::restore()
{
    const std::shared_ptr<SolidAuthSessionStore> store = m_store;
    QCoro::Task<std::optional<SolidAuthSessionStore::Record>> reading = store->read();
    const std::optional<SolidAuthSessionStore::Record> record = co_await reading;
    if (!record)
        co_return std::nullopt;
    // The stored key must be in place before initForIssuer(), which generates a new one when it
    // finds none. The stored tokens are bound to the old key and would not work with another.
    setDpopKeys(DpopKeyManager::restore(record->privatePem, record->publicPem));
    QCoro::Task<> initialising = initForIssuer(record->issuer, record->scopes);
    co_await initialising;
    QCoro::Task<std::optional<OidcTokens>> readingTokens = store->readTokens();
    m_tokens = co_await readingTokens;
    // An expired access token alone is no reason to give up: with a refresh token it is kept for
    // refresh() to renew. Without one, the session is over once expiresAt is reached.
    if (!m_tokens || (m_tokens->refreshToken.isEmpty() && m_tokens->expiresAt <= QDateTime::currentDateTimeUtc()))
        m_tokens.reset();
    co_return currentData();
}

QCoro::Task<std::optional<SolidAuthData>> SolidAuthManager::refresh()
{
    if (!m_tokens || m_tokens->refreshToken.isEmpty())
        co_return std::nullopt;
    const QUrl endpoint = provider().tokenEndpoint;
    // Holding the result in a local keeps a served listener alive until the provider has answered.
    // logout() does the same.
    const std::shared_ptr<LoopbackListener> serving = ClientIdentity::serve(m_config.oidcClientId, m_config.redirectUri);
    // A DPoP proof is valid for one method and one address, so both repeat those of this request.
    PodRequest request{"POST",
                       endpoint,
                       {{"Content-Type", "application/x-www-form-urlencoded"}, {"DPoP", DpopProof::make(dpopKeys(), endpoint, "POST", {}, clock().now())}},
                       formBody(form({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                      {QStringLiteral("refresh_token"), m_tokens->refreshToken},
                                      {QStringLiteral("client_id"), m_config.oidcClientId}})),
                       false};
    QCoro::Task<PodResponse> asking = http()->send(request);
    const PodResponse response = co_await asking;
    // A body that is not JSON becomes an empty object. An HTML page sent with status 200 therefore
    // has no access token and is handled as a failure.
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    if (response.status != 200 || answer.value(QStringLiteral("access_token")).toString().isEmpty()) {
        const QString error = answer.value(QStringLiteral("error")).toString();
        QUELVIO_WARN << "The token refresh at " << endpoint.toString() << " failed: HTTP " << response.status << ' ' << error;
        // Only the provider's refusal ends the stored session; an outage or a hiccup keeps it.
        if (error == QLatin1StringView("invalid_grant") || error == QLatin1StringView("invalid_client")) {
            QCoro::Task<> forgetting = forgetUser();
            co_await forgetting;
        }
        co_return std::nullopt;
    }
    // A token response may omit the refresh token when the old one stays in use, so the current
    // one is handed along.
    QCoro::Task<> keeping = keepTokens(OidcTokens::fromTokenResponse(answer, m_tokens->refreshToken));
    co_await keeping;
    co_return currentData();
}

QCoro::Task<> SolidAuthManager::logout()
{
    // With no refresh token or no revocation endpoint there is nothing to ask for. The local
    // tokens are left untouched either way.
    if (!m_provider || !m_tokens || m_tokens->refreshToken.isEmpty() || m_provider->revocationEndpoint.isEmpty())
        co_return;
    const std::shared_ptr<LoopbackListener> serving = ClientIdentity::serve(m_config.oidcClientId, m_config.redirectUri);
    PodRequest request{"POST",
                       m_provider->revocationEndpoint,
                       {{"Content-Type", "application/x-www-form-urlencoded"}},
                       formBody(form({{QStringLiteral("token"), m_tokens->refreshToken},
                                      {QStringLiteral("token_type_hint"), QStringLiteral("refresh_token")},
                                      {QStringLiteral("client_id"), m_config.oidcClientId}})),
                       false};
    QCoro::Task<PodResponse> revoking = http()->send(request);
    const PodResponse response = co_await revoking;
    if (response.status != 200)
        QUELVIO_WARN << "The provider did not revoke the refresh token: HTTP " << response.status;
}

QCoro::Task<> SolidAuthManager::forgetUser()
{
    // m_provider stays, so the engine can sign in again after initForIssuer() has made a new key.
    // The tokens and key leave memory before the storage is touched, and are gone even if clearing
    // it throws.
    m_tokens.reset();
    setDpopKeys(nullptr);
    QCoro::Task<> clearing = m_store->clear();
    co_await clearing;
}

// Has to be called before forgetUser() if the ID token hint is wanted, since the hint comes from
// m_tokens. Without tokens the address is still built, just without the hint.
QUrl SolidAuthManager::endSessionUrl() const
{
    if (!m_provider || m_provider->endSessionEndpoint.isEmpty())
        return {};
    QUrl url = m_provider->endSessionEndpoint;
    QUrlQuery query;
    if (m_tokens && !m_tokens->idToken.isEmpty())
        query.addQueryItem(QStringLiteral("id_token_hint"), m_tokens->idToken);
    query.addQueryItem(QStringLiteral("client_id"), QString::fromLatin1(QUrl::toPercentEncoding(m_config.oidcClientId)));
    query.addQueryItem(QStringLiteral("post_logout_redirect_uri"), QString::fromLatin1(QUrl::toPercentEncoding(m_config.redirectUri)));
    url.setQuery(query);
    return url;
}

void SolidAuthManager::serveUntilSignedOut() const
{
    // Needs only the configuration, which forgetUser() leaves alone.
    ClientIdentity::serveUntilReturn(m_config.oidcClientId, m_config.redirectUri);
}
