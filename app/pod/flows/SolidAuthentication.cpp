/*
 * Joins provider discovery, the sign-in engine, the stored login and the key material into the
 * application's sign-in, restore and logout operations. A sign-in reuses a valid session or takes
 * a prewarmed or new engine through discovery and the browser, then saves it in AuthDataManager.
 * That object also holds the slot naming the engine now signing in, which serves cancelling and
 * lets an older attempt notice that it was overtaken. Logouts clear keys first, then end the
 * session, then delete the login. Failures mostly become log lines and plain results.
 */
#include "pod/flows/SolidAuthentication.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/BrowserHandOff.h"
#include "pod/flows/IssuerDiscovery.h"
#include "pod/flows/LoginRecord.h"
#include "pod/flows/OidcTokens.h"
#include "pod/flows/SolidAuthManager.h"
#include "pod/flows/SolidAuthSessionStore.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodResources.h"
#include "pod/transport/PodHttpClient.h"

#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

namespace SolidAuth {
namespace {

std::shared_ptr<SolidAuthManager> newEngine(AuthDataManager &auth, const QString &clientId, const QString &redirectUri)
{
    // Engines of one AuthDataManager share its session store, so two sign-ins at once write to the
    // same record. signIn() checks for that before it cleans up.
    return std::make_shared<SolidAuthManager>(SolidOidcConfig{clientId, redirectUri, redirectUri}, auth.sessionStore());
}

// Without a browser the sign-in page is still there to be opened by hand: the flow keeps waiting
// for the redirect while the user copies the address.
class HandOffOrAnnounce final : public BrowserHandOff {
public:
    HandOffOrAnnounce(std::shared_ptr<BrowserHandOff> browser, AuthDataManager &auth) : m_browser(std::move(browser)), m_auth(auth) {}

    bool open(const QUrl &url) override
    {
        // The address is announced before the browser is tried, so it is on offer while the
        // browser opens.
        emit m_auth.signInPageOffered(url);
        if (m_browser->open(url))
            return true;
        QUELVIO_WARN << "No web browser could be opened for the sign-in; its address is offered instead";
        emit m_auth.signInPageUnopened(url);
        // Success is reported here too, so the flow is never told that no browser opened.
        return true;
    }

private:
    std::shared_ptr<BrowserHandOff> m_browser;
    AuthDataManager &m_auth;
};

QCoro::Task<QString> fetchProfile(PodSessionPtr session)
{
    QString document = session->webId();
    // A fragment is not part of the document to fetch: "card#me" becomes "card". Only this exact
    // ending is cut; other WebIDs are used as they are.
    if (document.endsWith(QLatin1StringView("#me")))
        document.chop(3);
    QCoro::Task<QByteArray> fetching = PodResources::getResource(session, document);
    co_return QString::fromUtf8(co_await fetching);
}

// Builds the result from an existing session without any browser. Lack of a session or of its
// tokens is signalled by NotLoggedInException, which tryRestoreSession() treats as an ordinary
// case and does not log.
QCoro::Task<SignIn> currentSignIn(AuthDataManager &auth)
{
    QCoro::Task<PodSessionPtr> finding = auth.currentSession();
    const PodSessionPtr session = co_await finding;
    if (!session)
        throw NotLoggedInException(QStringLiteral("Authentication data not available. Please login first."));
    QCoro::Task<std::optional<SolidAuthData>> loading = session->loadAuthData();
    const std::optional<SolidAuthData> data = co_await loading;
    if (!data)
        throw NotLoggedInException(QStringLiteral("Authentication data not available. Please login first."));
    QCoro::Task<QString> fetching = fetchProfile(session);
    const QString profile = co_await fetching;
    co_return SignIn{*data, data->webId, profile};
}

QCoro::Task<SignIn> signIn(AuthDataManager &auth, QString serverOrWebId, QString oidcClientId, QStringList redirectUris)
{
    // A session that is still valid answers at once, whichever server or WebID was asked for;
    // switching users requires a logout first.
    QCoro::Task<bool> checking = isUserLoggedIn(auth);
    if (co_await checking) {
        QCoro::Task<SignIn> current = currentSignIn(auth);
        co_return co_await current;
    }
    if (oidcClientId.isEmpty())
        throw PodError(QStringLiteral("oidcClientId is required for Solid-OIDC authentication. "
                                      "Provide the URL of your app's client profile JSON-LD document."));
    const QString redirectUri = pickRedirectUri(redirectUris);
    if (!auth.browser())
        throw PodError(QStringLiteral("No web browser is available for the sign-in."));

    // The exchange empties the slot, so a prewarmed engine is used for at most one sign-in and is
    // dropped when it does not match.
    std::optional<AuthDataManager::Prewarmed> prewarmed = std::exchange(auth.prewarmed(), std::nullopt);
    // The engine was built for one client and redirect URI, and its issuer was found for one
    // server. A difference in any of the three makes it unusable here.
    const bool reuse = prewarmed && prewarmed->server == serverOrWebId && prewarmed->clientId == oidcClientId
                       && prewarmed->redirectUri == redirectUri;
    std::shared_ptr<SolidAuthManager> engine = reuse ? prewarmed->engine : newEngine(auth, oidcClientId, redirectUri);
    QString issuer;
    if (reuse) {
        issuer = prewarmed->issuer;
    } else {
        QCoro::Task<QString> finding = IssuerDiscovery::getIssuer(engine->http(), serverOrWebId);
        issuer = co_await finding;
    }
    // Also needed for a prewarmed engine: if its issuer is already set up this returns early, but
    // a key lost since then is replaced first.
    QCoro::Task<> initialising = engine->initForIssuer(issuer);
    co_await initialising;

    // From here cancelSolidAuthenticate() can reach this engine, and a later sign-in takes over by
    // putting its own engine in the slot.
    auth.signingIn() = engine;
    // login() holds this by reference, so it must stay in this coroutine until the login has
    // ended.
    HandOffOrAnnounce handOff(auth.browser(), auth);
    QCoro::Task<SolidAuthData> loggingIn = engine->login(handOff);
    // A handler cannot contain co_await, and the clean-up has to wait for storage. The failure is
    // therefore only noted here and dealt with below.
    std::optional<SolidAuthData> data;
    QString failure;
    bool notSaved = false;
    try {
        data = co_await loggingIn;
    } catch (const SecureStorageError &error) {
        failure = error.message();
        // Storage failures are kept apart so that they can be thrown again as such and reach the
        // caller as SignInFailure::notSaved.
        notSaved = true;
    } catch (const QuelvioError &error) {
        failure = error.message();
    }
    // A sign-in started meanwhile owns the stored session record now: leave it alone.
    const bool superseded = auth.signingIn() != engine;
    if (!superseded)
        auth.signingIn().reset();
    if (!data) {
        if (!superseded) {
            // login() stores the session record before the browser opens, so a failed attempt has
            // something to remove. Trouble in removing it is only logged, which lets the original
            // failure reach the caller.
            QCoro::Task<> forgetting = engine->forgetUser();
            try {
                co_await forgetting;
            } catch (const QuelvioError &leftover) {
                QUELVIO_WARN << "The failed sign-in could not be forgotten: " << leftover.text();
            }
        }
        if (notSaved)
            throw SecureStorageError(failure);
        throw SolidAuthTokenException(failure);
    }
    // A login overtaken by another is reported as failed even though it received tokens, and is
    // not saved as the current one.
    if (superseded)
        throw SolidAuthTokenException(QStringLiteral("Login cancelled or failed."));

    // The client identifier comes from the engine, because login() may have replaced the one
    // passed in. restoreStoredSession() later needs the one that was really used.
    QCoro::Task<> saving = auth.saveAuthData(engine, LoginRecord{data->webId, engine->config().oidcClientId, redirectUri});
    co_await saving;
    QCoro::Task<QString> fetching = fetchProfile(auth.session());
    const QString profile = co_await fetching;
    co_return SignIn{*data, data->webId, profile};
}

QCoro::Task<> endSessionQuietly(std::shared_ptr<PodHttpClient> http, QUrl endSession)
{
    PodRequest request{"GET", endSession, {}, {}, false, 10'000};
    try {
        QCoro::Task<PodResponse> asking = http->send(request);
        // The status of the answer is not looked at; only a request that throws is logged. The
        // local logout is complete by now and does not depend on it.
        co_await asking;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "silentLogout() headless logout failed (non-critical): " << failure.text();
    }
}

QCoro::Task<> clearKeysQuietly(PodSessionPtr session, bool keepSecurityKey)
{
    // Having no session means there are no keys to reach and is not an error. An exception from
    // clear() does pass on, and sends the logouts to forgetAfterFailure().
    if (!session)
        co_return;
    QCoro::Task<> clearing = KeyManager::of(session).clear(keepSecurityKey);
    co_await clearing;
}

// Revokes the refresh token at the provider, then forgets the session here: tokens, session
// record and DPoP key.
QCoro::Task<> endSessionHere(AuthDataManager &auth, std::shared_ptr<SessionEngine> engine)
{
    if (auto interactive = std::dynamic_pointer_cast<SolidAuthManager>(engine)) {
        // Revocation comes first because it needs the refresh token that forgetUser() drops.
        QCoro::Task<> revoking = interactive->logout();
        co_await revoking;
        QCoro::Task<> forgetting = interactive->forgetUser();
        co_await forgetting;
        co_return;
    }
    // Reached for another kind of engine and for none at all, since casting a null pointer gives
    // null. A stored session is then removed without asking a provider.
    QCoro::Task<> clearing = auth.sessionStore()->clear();
    co_await clearing;
}

// After an unexpected failure the login and the keys still go; the logout reports false.
QCoro::Task<bool> forgetAfterFailure(AuthDataManager &auth, bool keepSecurityKey)
{
    // The session is taken before deleteLogIn(), because the keys are found through it. The login
    // goes before the keys here, so a second failure in clearing keys cannot keep it.
    const PodSessionPtr session = auth.session();
    QCoro::Task<bool> removing = auth.deleteLogIn();
    co_await removing;
    QCoro::Task<> clearing = clearKeysQuietly(session, keepSecurityKey);
    co_await clearing;
    co_return false;
}

} // namespace

QString pickRedirectUri(const QStringList &redirectUris)
{
    if (redirectUris.isEmpty())
        throw PodError(QStringLiteral("redirectUris must not be empty"));
    // The first entry is the fallback. Given a custom-scheme URI followed by a localhost one, the
    // localhost one is picked; given two without localhost, the first.
    QString picked = redirectUris.first();
    if (redirectUris.size() > 1) {
        for (const QString &uri : redirectUris) {
            if (uri.startsWith(QLatin1StringView("http://localhost"))) {
                picked = uri;
                break;
            }
        }
    }
    // A list can be non-empty and still yield an empty string, which could not serve as a
    // redirect.
    if (picked.isEmpty())
        throw PodError(QStringLiteral("A redirect URI is required. Provide at least one URI via redirectUris."));
    return picked;
}

QCoro::Task<std::optional<SignIn>> solidAuthenticate(AuthDataManager &auth, QString serverOrWebId, QString oidcClientId,
                                                     QStringList redirectUris)
{
    QCoro::Task<SignInOutcome> signingIn = solidAuthenticateWithOutcome(auth, serverOrWebId, oidcClientId, redirectUris);
    SignInOutcome outcome = co_await signingIn;
    // The reason for a failure is dropped here; callers who need it use the variant with the
    // outcome.
    co_return std::move(outcome.signIn);
}

QCoro::Task<SignInOutcome> solidAuthenticateWithOutcome(AuthDataManager &auth, QString serverOrWebId, QString oidcClientId,
                                                        QStringList redirectUris)
{
    SignInOutcome outcome;
    // Each QuelvioError ends here, so callers test the outcome instead of catching. Only a storage
    // failure sets a reason; for others the field keeps its default.
    try {
        QCoro::Task<SignIn> signingIn = signIn(auth, serverOrWebId, oidcClientId, redirectUris);
        outcome.signIn = co_await signingIn;
    } catch (const SecureStorageError &failure) {
        QUELVIO_WARN << "Solid Authenticate Failed: " << failure.text();
        outcome.failure = SignInFailure::notSaved;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Solid Authenticate Failed: " << failure.text();
    }
    co_return outcome;
}

void cancelSolidAuthenticate(AuthDataManager &auth)
{
    // Only the flow is cancelled. The slot is left for signIn() to clear once login() has
    // returned, and with no sign-in running nothing happens.
    if (std::shared_ptr<SolidAuthManager> engine = auth.signingIn())
        engine->cancelLogin();
}

QCoro::Task<std::optional<SignIn>> tryRestoreSession(AuthDataManager &auth)
{
    try {
        QCoro::Task<SignIn> restoring = currentSignIn(auth);
        co_return co_await restoring;
    } catch (const NotLoggedInException &) {
        // Nothing stored, or nothing usable: the login screen takes over.
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "tryRestoreSession failed: " << failure.text();
    }
    co_return std::nullopt;
}

QCoro::Task<> prewarmSolidAuthenticate(AuthDataManager &auth, QString oidcClientId, QStringList redirectUris, QString defaultServer)
{
    // Nobody waits for this: the application may end, and its sign-in state with it, meanwhile.
    QPointer<AuthDataManager> alive(&auth);
    try {
        if (oidcClientId.isEmpty() || redirectUris.isEmpty())
            co_return;
        QCoro::Task<bool> checking = isUserLoggedIn(auth);
        // The wait is evaluated first, so alive is tested after it, when the answer matters. From
        // here until the last check auth is used only before the next wait.
        if (co_await checking || !alive)
            co_return;
        const QString redirectUri = pickRedirectUri(redirectUris);
        // The engine shares ownership of the session store, so it can finish its preparation even
        // if auth is destroyed meanwhile.
        std::shared_ptr<SolidAuthManager> engine = newEngine(auth, oidcClientId, redirectUri);
        QCoro::Task<QString> finding = IssuerDiscovery::getIssuer(engine->http(), defaultServer);
        const QString issuer = co_await finding;
        QCoro::Task<> initialising = engine->initForIssuer(issuer);
        co_await initialising;
        // The inputs are kept beside the engine for signIn() to compare, and the issuer so that it
        // need not be looked up again.
        if (alive)
            auth.prewarmed() = AuthDataManager::Prewarmed{engine, defaultServer, oidcClientId, redirectUri, issuer};
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "prewarmSolidAuthenticate() failed: " << failure.text();
    }
}

QCoro::Task<bool> isUserLoggedIn(AuthDataManager &auth)
{
    // auth may be destroyed during the first wait, as when prewarming outlives the application; it
    // is not touched again in that case.
    QPointer<AuthDataManager> alive(&auth);
    QCoro::Task<QString> naming = auth.getWebId();
    if ((co_await naming).isEmpty() || !alive)
        co_return false;
    QCoro::Task<std::optional<SolidAuthData>> loading = auth.loadAuthData();
    const std::optional<SolidAuthData> data = co_await loading;
    if (!data || data->accessToken.isEmpty())
        co_return false;
    // A token without an "exp" claim gives 0 and counts as expired. One that expires at second
    // 1000 still counts at 1000 and no longer at 1001.
    const qint64 expiry = jwtClaims(data->accessToken).value(QStringLiteral("exp")).toInteger();
    co_return expiry >= QDateTime::currentSecsSinceEpoch();
}

QCoro::Task<bool> logoutPod(AuthDataManager &auth)
{
    // Taken first, while the login still exists, because the keys are cleared through it.
    const PodSessionPtr session = auth.session();
    try {
        QCoro::Task<> clearing = clearKeysQuietly(session, false);
        co_await clearing;
        // The address and the engine are fetched before endSessionHere(), which drops the tokens
        // that supply the ID token hint.
        const QUrl endSession = auth.getLogoutUrl();
        const std::shared_ptr<SessionEngine> engine = auth.engine();
        // The inner block confines trouble with the provider or the browser: it is logged and the
        // login is still deleted below. Failures outside it go to forgetAfterFailure().
        try {
            QCoro::Task<> ending = endSessionHere(auth, engine);
            co_await ending;
            if (!endSession.isEmpty() && auth.browser()) {
                // Serving starts before the page opens, because the provider may fetch the client
                // document as soon as the browser arrives.
                if (auto interactive = std::dynamic_pointer_cast<SolidAuthManager>(engine))
                    interactive->serveUntilSignedOut();
                auth.browser()->open(endSession);
            }
        } catch (const QuelvioError &failure) {
            QUELVIO_WARN << "logoutPod() OAuth2 logout warning (non-critical): " << failure.text();
        }
        QCoro::Task<bool> removing = auth.deleteLogIn();
        co_return co_await removing;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "logoutPod() CRITICAL ERROR: " << failure.text();
    }
    // Only the handler leads here, as the try block returns on success. The wait stands outside
    // the handler because co_await is not allowed inside one.
    QCoro::Task<bool> forgetting = forgetAfterFailure(auth, false);
    co_return co_await forgetting;
}

// Signs out without opening a browser: the end-session address is requested directly. Unlike
// logoutPod(), it can keep the security key, and a failure while ending the session goes straight
// to forgetAfterFailure().
QCoro::Task<bool> silentLogout(AuthDataManager &auth, bool keepSecurityKey)
{
    const PodSessionPtr session = auth.session();
    try {
        QCoro::Task<> clearing = clearKeysQuietly(session, keepSecurityKey);
        co_await clearing;
        const QUrl endSession = auth.getLogoutUrl();
        const std::shared_ptr<SessionEngine> engine = auth.engine();
        QCoro::Task<> ending = endSessionHere(auth, engine);
        co_await ending;
        QCoro::Task<bool> removing = auth.deleteLogIn();
        const bool removed = co_await removing;
        // The request goes through the engine's own HTTP client, so without an engine it is
        // skipped. It comes after the login is deleted, and the result reported is that of the
        // deletion.
        if (!endSession.isEmpty() && engine) {
            QCoro::Task<> telling = endSessionQuietly(engine->http(), endSession);
            co_await telling;
        }
        co_return removed;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "silentLogout() CRITICAL: " << failure.text();
    }
    QCoro::Task<bool> forgetting = forgetAfterFailure(auth, keepSecurityKey);
    co_return co_await forgetting;
}

QCoro::Task<std::shared_ptr<SessionEngine>> restoreStoredSession(AuthDataManager &auth)
{
    QCoro::Task<std::optional<LoginRecord>> reading = LoginRecord::read();
    const std::optional<LoginRecord> record = co_await reading;
    // Both values are needed to rebuild the engine; an incomplete record means there is nothing to
    // restore.
    if (!record || record->oidcClientId.isEmpty() || record->redirectUri.isEmpty())
        co_return std::shared_ptr<SessionEngine>();
    auto engine = std::make_shared<SolidAuthManager>(SolidOidcConfig{record->oidcClientId, record->redirectUri, {}}, auth.sessionStore());
    QCoro::Task<std::optional<SolidAuthData>> restoring = engine->restore();
    std::optional<SolidAuthData> data;
    try {
        data = co_await restoring;
    } catch (const QuelvioError &failure) {
        // An outage or a broken provider says nothing about the tokens: keep them for the next try.
        // Only missing tokens, or a refresh the provider refuses, end the stored session.
        QUELVIO_WARN << "Session restore failed; the stored session is kept: " << failure.text();
        co_return std::shared_ptr<SessionEngine>();
    }
    // No data without an exception means that the session record or usable tokens are missing.
    // What is left could not be resumed next time either, so it is removed.
    if (!data) {
        QCoro::Task<> forgetting = engine->forgetUser();
        co_await forgetting;
        co_return std::shared_ptr<SessionEngine>();
    }
    // The access token may already have expired if a refresh token came with it; the engine is
    // then returned for refresh() to renew it.
    co_return engine;
}

} // namespace SolidAuth
