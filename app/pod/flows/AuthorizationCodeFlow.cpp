/*
 * Builds the authorization request, hands its URL to the browser, waits for the redirect and
 * trades the code in it for tokens; run drives these steps in that order. The verifier and the
 * state made in the constructor tie them together: the request carries the verifier's hash and the
 * state, codeFrom compares the state that comes back, and exchange reveals the verifier itself. An
 * object therefore stands for a single sign-in, and a new attempt needs a new one.
 */
#include "pod/flows/AuthorizationCodeFlow.h"

#include "pod/errors/PodErrors.h"
#include "pod/crypto/Crypto.h"
#include "pod/flows/BrowserHandOff.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/transport/DpopProof.h"
#include "pod/flows/LoopbackListener.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/transport/ServerClock.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <chrono>
#include <qcoro/qcorosignal.h>

namespace {

// Long enough to create an account on the way; the busy dialog's Cancel ends it sooner.
constexpr std::chrono::minutes redirectWait{15};

// Values are encoded before QUrlQuery sees them, because it leaves a "+" as it is and a form
// reader takes that for a space. "a+b c" goes out as "a%2Bb%20c".
QByteArray formBody(const QList<std::pair<QString, QString>> &fields)
{
    QUrlQuery query;
    for (const auto &[name, value] : fields)
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query.toString(QUrl::FullyEncoded).toLatin1();
}

// Gives the provider's own words when it answers with an OAuth error, such as "invalid_grant:
// expired"; a body without one, an HTML page for instance, is quoted as an excerpt.
QString oauthError(const QJsonObject &answer, const QByteArray &body)
{
    const QString error = answer.value(QStringLiteral("error")).toString();
    if (error.isEmpty())
        return PodHttpClient::excerpt(body);
    const QString description = answer.value(QStringLiteral("error_description")).toString();
    return description.isEmpty() ? error : error + QStringLiteral(": ") + description;
}

} // namespace

// Unpadded, 32 random bytes come to 43 base64url characters, the shortest verifier PKCE accepts,
// so the count must not go down. The state is a separate draw because it travels through the
// browser, while the verifier stays here until the exchange.
AuthorizationCodeFlow::AuthorizationCodeFlow(Request request, std::shared_ptr<const DpopKeyManager> keys, const ServerClock &clock,
                                             std::shared_ptr<PodHttpClient> http)
    : m_request(std::move(request)), m_keys(std::move(keys)), m_clock(clock), m_http(std::move(http)), m_verifier(Crypto::base64Url(Crypto::randomBytes(32))),
      m_state(QString::fromLatin1(Crypto::base64Url(Crypto::randomBytes(16))))
{
}

QString AuthorizationCodeFlow::accountPrompt(const QStringList &promptValues)
{
    // Not the Community Solid Server's own "account": its account login does not report back to
    // that prompt, which then asks again and again.
    return promptValues.contains(QLatin1StringView("select_account")) ? QStringLiteral("select_account") : QStringLiteral("login");
}

// Hashes the base64url text of the verifier, not its 32 raw bytes, since that text is what
// exchange sends and the provider hashes to compare.
QByteArray AuthorizationCodeFlow::codeChallenge() const
{
    return Crypto::base64Url(Crypto::sha256(m_verifier));
}

QCoro::Task<QUrl> AuthorizationCodeFlow::authorizationUrl()
{
    QList<std::pair<QString, QString>> fields{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), m_request.clientId},
        {QStringLiteral("redirect_uri"), m_request.redirectUri},
        {QStringLiteral("scope"), m_request.scopes.join(u' ')},
        {QStringLiteral("state"), m_state},
        {QStringLiteral("code_challenge"), QString::fromLatin1(codeChallenge())},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    };
    // OpenID Connect ties offline_access to the user's consent, so without that prompt the
    // provider may ignore the scope. With the scope and no select_account on offer, the prompt
    // reads "login consent".
    QStringList prompts{accountPrompt(m_request.provider.promptValues)};
    if (m_request.scopes.contains(QLatin1StringView("offline_access")))
        prompts.append(QStringLiteral("consent"));
    fields.append({QStringLiteral("prompt"), prompts.join(u' ')});
    QUrl url = m_request.provider.authorizationEndpoint;
    const QUrl pushEndpoint = m_request.provider.pushedAuthorizationRequestEndpoint;
    if (pushEndpoint.isEmpty()) {
        url.setQuery(QString::fromLatin1(formBody(fields)));
        co_return url;
    }
    // The fields go straight to the provider, which answers 201 with a request_uri; the browser
    // URL then carries just that and the client_id.
    PodRequest push{"POST", pushEndpoint, {{"Content-Type", "application/x-www-form-urlencoded"}}, formBody(fields), false};
    QCoro::Task<PodResponse> pushing = m_http->send(push);
    const PodResponse response = co_await pushing;
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    const QString requestUri = answer.value(QStringLiteral("request_uri")).toString();
    if (response.status != 201 || requestUri.isEmpty())
        throw SolidAuthTokenException(
            QStringLiteral("The sign-in request at %1 failed: %2").arg(pushEndpoint.toString(), oauthError(answer, response.body)));
    url.setQuery(QString::fromLatin1(
        formBody({{QStringLiteral("client_id"), m_request.clientId}, {QStringLiteral("request_uri"), requestUri}})));
    co_return url;
}

QString AuthorizationCodeFlow::codeFrom(const QUrl &redirect) const
{
    // Providers encode the answer as a form, where "+" stands for a space.
    const QUrlQuery query(redirect.query(QUrl::FullyEncoded).replace(u'+', QLatin1StringView("%20")));
    auto item = [&query](const char *name) { return query.queryItemValue(QLatin1StringView(name), QUrl::FullyDecoded); };
    if (redirect.isEmpty())
        throw SolidAuthTokenException(QStringLiteral("Login cancelled or failed."));
    // The state is compared before anything else in the answer is used, so that an unrelated
    // redirect cannot even get its error text shown.
    const QByteArray returnedState = item("state").toUtf8();
    const QByteArray expectedState = m_state.toUtf8();
    if (!Crypto::constantTimeEquals(returnedState, expectedState))
        throw SolidAuthTokenException(QStringLiteral("The sign-in answer does not belong to this sign-in."));
    // A missing iss is accepted, as not all providers send it; one that is there must equal the
    // issuer exactly, down to a trailing slash.
    if (query.hasQueryItem(QStringLiteral("iss")) && item("iss") != m_request.provider.issuer)
        throw SolidAuthTokenException(QStringLiteral("The sign-in answer comes from %1, not from %2.").arg(item("iss"), m_request.provider.issuer));
    if (query.hasQueryItem(QStringLiteral("error"))) {
        const QString description = item("error_description");
        throw SolidAuthTokenException(QStringLiteral("The provider refused the sign-in: %1").arg(description.isEmpty() ? item("error") : description));
    }
    const QString code = item("code");
    if (code.isEmpty())
        throw SolidAuthTokenException(QStringLiteral("Login cancelled or failed."));
    return code;
}

QCoro::Task<OidcTokens> AuthorizationCodeFlow::exchange(QString code)
{
    const QUrl endpoint = m_request.provider.tokenEndpoint;
    // The redirect URI and the client id must repeat those of the authorization request, and the
    // proof is made with the key pair the tokens are to be bound to.
    PodRequest request{"POST",
                       endpoint,
                       {{"Content-Type", "application/x-www-form-urlencoded"}, {"DPoP", DpopProof::make(*m_keys, endpoint, "POST", {}, m_clock.now())}},
                       formBody({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                 {QStringLiteral("code"), code},
                                 {QStringLiteral("redirect_uri"), m_request.redirectUri},
                                 {QStringLiteral("client_id"), m_request.clientId},
                                 {QStringLiteral("code_verifier"), QString::fromLatin1(m_verifier)}}),
                       false};
    QCoro::Task<PodResponse> exchanging = m_http->send(request);
    const PodResponse response = co_await exchanging;
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    if (response.status != 200 || answer.value(QStringLiteral("access_token")).toString().isEmpty())
        throw SolidAuthTokenException(
            QStringLiteral("The code exchange at %1 failed: %2").arg(endpoint.toString(), oauthError(answer, response.body)));
    co_return OidcTokens::fromTokenResponse(answer);
}

QCoro::Task<OidcTokens> AuthorizationCodeFlow::run(BrowserHandOff &browser, LoopbackListener &listener)
{
    m_listener = &listener;
    listener.expectRedirect(QUrl(m_request.redirectUri).path());
    QCoro::Task<QUrl> building = authorizationUrl();
    const QUrl url = co_await building;
    // Waiting starts before the browser opens, since a fast redirect could otherwise be signalled
    // with nobody listening.
    auto redirect = qCoro(&listener, &LoopbackListener::redirected, redirectWait);
    if (!browser.open(url))
        throw SolidAuthTokenException(QStringLiteral("No web browser could be opened for the sign-in."));
    const std::optional<QUrl> arrived = co_await redirect;
    m_listener = nullptr;
    // A wait that runs out after fifteen minutes yields no URL; the empty one put in its place
    // makes codeFrom throw before any exchange.
    QCoro::Task<OidcTokens> exchanging = exchange(codeFrom(arrived.value_or(QUrl())));
    co_return co_await exchanging;
}

void AuthorizationCodeFlow::cancel()
{
    // Null before run starts and once the redirect has arrived, when cancelling has no effect; a
    // code exchange under way is not interrupted.
    if (m_listener)
        m_listener->abandonRedirect();
}
