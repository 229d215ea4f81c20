/*
 * Runs a login through its whole life: signing in through the browser, restoring at start-up and
 * signing out. A sign-in keeps a live session if there is one; otherwise it takes a prewarmed
 * engine or builds one, logs in, saves the engine in AuthDataManager and fetches the profile. A
 * restore goes through AuthDataManager too, whose default restorer calls back into
 * restoreStoredSession() here. Static slots hold the browser, the prewarmed engine and the engine
 * being signed in between calls. solidAuthenticate() and tryRestoreSession() turn a QuelvioError
 * into none, while the helpers beneath them throw.
 */
#include "pod/session/SolidAuthentication.h"

#include "core/Log.h"
#include "pod/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodResources.h"
#include "pod/session/AuthDataManager.h"
#include "pod/session/BrowserHandOff.h"
#include "pod/session/DpopKeyManager.h"
#include "pod/session/IssuerDiscovery.h"
#include "pod/session/LoginRecord.h"
#include "pod/session/OidcTokens.h"
#include "pod/session/PodHttpClient.h"
#include "pod/session/SolidAuthManager.h"
#include "pod/session/SolidAuthSessionStore.h"

#include <QtCore/QJsonObject>

namespace SolidAuth {
namespace {

// An engine initialised ahead of the click, kept with the inputs it was made from. signIn() reuses
// it only when server, client id and redirect URI all match its own.
struct Prewarmed {
    std::shared_ptr<SolidAuthManager> engine;
    QString server;
    QString clientId;
    QString redirectUri;
    QString issuer;
};

std::shared_ptr<BrowserHandOff> &browser()
{
    static std::shared_ptr<BrowserHandOff> current;
    return current;
}

std::optional<Prewarmed> &prewarmSlot()
{
    static std::optional<Prewarmed> slot;
    return slot;
}

// The engine of the sign-in in progress, so Cancel can reach it.
std::shared_ptr<SolidAuthManager> &signingIn()
{
    static std::shared_ptr<SolidAuthManager> engine;
    return engine;
}

std::shared_ptr<SolidAuthManager> newEngine(const QString &clientId, const QString &redirectUri)
{
    return std::make_shared<SolidAuthManager>(SolidOidcConfig{clientId, redirectUri, redirectUri});
}

QCoro::Task<QString> fetchProfile(QString webId)
{
    // The fragment names the person inside the document and is no part of the resource to fetch:
    // "card#me" becomes "card". Only this exact ending is cut off.
    QString document = webId;
    if (document.endsWith(QLatin1StringView("#me")))
        document.chop(3);
    QCoro::Task<QByteArray> fetching = PodResources::getResource(document);
    co_return QString::fromUtf8(co_await fetching);
}

QCoro::Task<SignIn> currentSignIn()
{
    // The load may restore the stored login first. When it ends with nothing, the exception below
    // is what tryRestoreSession() takes as an ordinary start without a login.
    QCoro::Task<std::optional<SolidAuthData>> loading = AuthDataManager::instance().loadAuthData();
    const std::optional<SolidAuthData> data = co_await loading;
    if (!data)
        throw NotLoggedInException(QStringLiteral("Authentication data not available. Please login first."));
    QCoro::Task<QString> fetching = fetchProfile(data->webId);
    const QString profile = co_await fetching;
    co_return SignIn{*data, data->webId, profile};
}

QCoro::Task<SignIn> signIn(QString serverOrWebId, QString oidcClientId, QStringList redirectUris)
{
    // A session that is still valid is kept as it is; the server and client id asked for are then
    // not looked at.
    QCoro::Task<bool> checking = isUserLoggedIn();
    if (co_await checking) {
        QCoro::Task<SignIn> current = currentSignIn();
        co_return co_await current;
    }
    if (oidcClientId.isEmpty())
        throw PodError(QStringLiteral("oidcClientId is required for Solid-OIDC authentication. "
                                      "Provide the URL of your app's client profile JSON-LD document."));
    const QString redirectUri = pickRedirectUri(redirectUris);
    if (!browser())
        throw PodError(QStringLiteral("No web browser is available for the sign-in."));

    // Taking the engine empties the slot whether or not it fits, so a prewarmed engine serves one
    // sign-in at most.
    std::optional<Prewarmed> prewarmed = std::exchange(prewarmSlot(), std::nullopt);
    const bool reuse = prewarmed && prewarmed->server == serverOrWebId && prewarmed->clientId == oidcClientId
                       && prewarmed->redirectUri == redirectUri;
    std::shared_ptr<SolidAuthManager> engine = reuse ? prewarmed->engine : newEngine(oidcClientId, redirectUri);
    QString issuer;
    if (reuse) {
        issuer = prewarmed->issuer;
    } else {
        QCoro::Task<QString> finding = IssuerDiscovery::getIssuer(serverOrWebId);
        issuer = co_await finding;
    }
    QCoro::Task<> initialising = engine->initForIssuer(issuer);
    co_await initialising;

    // From here until the reset below, cancelSolidAuthenticate() can reach this engine.
    signingIn() = engine;
    // A share of its own keeps the hand-off alive through the login, even if setBrowser() replaces
    // it meanwhile.
    std::shared_ptr<BrowserHandOff> handOff = browser();
    QCoro::Task<SolidAuthData> loggingIn = engine->login(*handOff);
    std::optional<SolidAuthData> data;
    QString failure;
    // The message is carried out of the handler because C++ allows no co_await inside one, and
    // forgetUser() below has to be awaited.
    try {
        data = co_await loggingIn;
    } catch (const QuelvioError &error) {
        failure = error.message();
    }
    // Cleared before the outcome is looked at, so that after a success or a reported failure
    // Cancel finds nothing to act on.
    signingIn().reset();
    if (!data) {
        QCoro::Task<> forgetting = engine->forgetUser();
        co_await forgetting;
        throw SolidAuthTokenException(failure);
    }

    // The session is in AuthDataManager before the profile is requested, and the stored record
    // holds what restoreStoredSession() needs to build the engine again.
    QCoro::Task<> saving =
        AuthDataManager::instance().saveAuthData(engine, LoginRecord{data->webId, engine->config().oidcClientId, redirectUri});
    co_await saving;
    QCoro::Task<QString> fetching = fetchProfile(data->webId);
    const QString profile = co_await fetching;
    co_return SignIn{*data, data->webId, profile};
}

QCoro::Task<> endSessionQuietly(QUrl endSession)
{
    // The limit is 10 seconds where the default is 30, so that a provider that does not answer
    // holds up the logout less. The request carries no token, as the session here is already gone
    // by then.
    PodRequest request{"GET", endSession, {}, {}, false, 10'000};
    try {
        QCoro::Task<PodResponse> asking = PodHttpClient::instance().send(request);
        co_await asking;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "silentLogout() headless logout failed (non-critical): " << failure.text();
    }
}

QCoro::Task<> clearKeysQuietly(bool keepSecurityKey)
{
    QCoro::Task<> clearing = KeyManager::instance().clear(keepSecurityKey);
    co_await clearing;
}

// Revokes the refresh token at the provider, then forgets the session here: tokens, session
// record and DPoP key.
QCoro::Task<> endSessionHere(std::shared_ptr<SessionEngine> engine)
{
    // Revoking has to come first, since it needs the tokens that forgetUser() removes.
    if (auto interactive = std::dynamic_pointer_cast<SolidAuthManager>(engine)) {
        QCoro::Task<> revoking = interactive->logout();
        co_await revoking;
        QCoro::Task<> forgetting = interactive->forgetUser();
        co_await forgetting;
        co_return;
    }
    // Another kind of engine, or none at all, has nothing to revoke here, but a stored session and
    // the key may still exist and are cleared directly.
    QCoro::Task<> clearing = SolidAuthSessionStore::instance().clear();
    co_await clearing;
    DpopKeyManager::drop();
}

// After an unexpected failure the login and the keys still go; the logout reports false.
QCoro::Task<bool> forgetAfterFailure(bool keepSecurityKey)
{
    // The result is not used, because the answer is false either way.
    QCoro::Task<bool> removing = AuthDataManager::instance().deleteLogIn();
    co_await removing;
    QCoro::Task<> clearing = clearKeysQuietly(keepSecurityKey);
    co_await clearing;
    co_return false;
}

} // namespace

void setBrowser(std::shared_ptr<BrowserHandOff> handOff)
{
    browser() = std::move(handOff);
}

bool hasBrowser()
{
    return bool(browser());
}

QString pickRedirectUri(const QStringList &redirectUris)
{
    if (redirectUris.isEmpty())
        throw PodError(QStringLiteral("redirectUris must not be empty"));
    QString picked = redirectUris.first();
    // A single entry is taken as it is. Of several, the first that starts with the localhost
    // prefix wins, whatever its port: in a list of a custom scheme and two localhost URIs, the
    // second entry is picked. Without such an entry the first stays.
    if (redirectUris.size() > 1) {
        for (const QString &uri : redirectUris) {
            if (uri.startsWith(QLatin1StringView("http://localhost"))) {
                picked = uri;
                break;
            }
        }
    }
    // A list that is not empty can still hold an empty string, which the check at the top lets
    // through.
    if (picked.isEmpty())
        throw PodError(QStringLiteral("A redirect URI is required. Provide at least one URI via redirectUris."));
    return picked;
}

QCoro::Task<std::optional<SignIn>> solidAuthenticate(QString serverOrWebId, QString oidcClientId, QStringList redirectUris)
{
    // The caller learns only that there is no sign-in; the reason goes to the log.
    try {
        QCoro::Task<SignIn> signingIn = signIn(serverOrWebId, oidcClientId, redirectUris);
        co_return co_await signingIn;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "Solid Authenticate Failed: " << failure.text();
    }
    co_return std::nullopt;
}

void cancelSolidAuthenticate()
{
    // The local share keeps the engine alive during the call, which may let signIn() go on and
    // reset the slot.
    if (std::shared_ptr<SolidAuthManager> engine = signingIn())
        engine->cancelLogin();
}

QCoro::Task<std::optional<SignIn>> tryRestoreSession()
{
    try {
        QCoro::Task<SignIn> restoring = currentSignIn();
        co_return co_await restoring;
    } catch (const NotLoggedInException &) {
        // Nothing stored, or nothing usable: the login screen takes over.
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "tryRestoreSession failed: " << failure.text();
    }
    co_return std::nullopt;
}

QCoro::Task<> prewarmSolidAuthenticate(QString oidcClientId, QStringList redirectUris, QString defaultServer)
{
    try {
        // Prewarming is optional, so missing input ends it without an error, where signIn() would
        // throw for the same input.
        if (oidcClientId.isEmpty() || redirectUris.isEmpty())
            co_return;
        QCoro::Task<bool> checking = isUserLoggedIn();
        if (co_await checking)
            co_return;
        const QString redirectUri = pickRedirectUri(redirectUris);
        std::shared_ptr<SolidAuthManager> engine = newEngine(oidcClientId, redirectUri);
        QCoro::Task<QString> finding = IssuerDiscovery::getIssuer(defaultServer);
        const QString issuer = co_await finding;
        QCoro::Task<> initialising = engine->initForIssuer(issuer);
        co_await initialising;
        // Filled last, so the slot only ever receives an engine whose initialisation finished. A
        // failure before this line leaves an earlier entry in place, and a success replaces it.
        prewarmSlot() = Prewarmed{engine, defaultServer, oidcClientId, redirectUri, issuer};
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "prewarmSolidAuthenticate() failed: " << failure.text();
    }
}

QCoro::Task<bool> isUserLoggedIn()
{
    // Asking for the WebID first settles the case of no engine and no stored login without loading
    // any token.
    QCoro::Task<QString> naming = AuthDataManager::instance().getWebId();
    if ((co_await naming).isEmpty())
        co_return false;
    QCoro::Task<std::optional<SolidAuthData>> loading = AuthDataManager::instance().loadAuthData();
    const std::optional<SolidAuthData> data = co_await loading;
    if (!data || data->accessToken.isEmpty())
        co_return false;
    // The decision rests on the token's own "exp" claim in seconds since 1970, not on expiresAt,
    // and without a margin: a token expiring in this very second still counts. A missing claim
    // reads as 0 and so as expired.
    const qint64 expiry = jwtClaims(data->accessToken).value(QStringLiteral("exp")).toInteger();
    co_return expiry >= QDateTime::currentSecsSinceEpoch();
}

QCoro::Task<bool> logoutPod()
{
    AuthDataManager &auth = AuthDataManager::instance();
    try {
        QCoro::Task<> clearing = clearKeysQuietly(false);
        co_await clearing;
        // The URL comes from the engine, so it has to be read before deleteLogIn() lets the engine
        // go.
        const QUrl endSession = auth.getLogoutUrl();
        // This inner handler sets a failure at the provider aside, so the login record is still
        // deleted and the answer depends on that deletion alone.
        try {
            QCoro::Task<> ending = endSessionHere(auth.engine());
            co_await ending;
            if (!endSession.isEmpty() && browser())
                browser()->open(endSession);
        } catch (const QuelvioError &failure) {
            QUELVIO_LOG << "logoutPod() OAuth2 logout warning (non-critical): " << failure.text();
        }
        QCoro::Task<bool> removing = auth.deleteLogIn();
        const bool removed = co_await removing;
        // The client is closed last, after the revocation has used it.
        PodHttpClient::close();
        co_return removed;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "logoutPod() CRITICAL ERROR: " << failure.text();
    }
    // Reached only after the outer handler. The clean-up stands here because it has to be awaited,
    // which a handler does not allow.
    QCoro::Task<bool> forgetting = forgetAfterFailure(false);
    co_return co_await forgetting;
}

QCoro::Task<bool> silentLogout(bool keepSecurityKey)
{
    AuthDataManager &auth = AuthDataManager::instance();
    try {
        QCoro::Task<> clearing = clearKeysQuietly(keepSecurityKey);
        co_await clearing;
        const QUrl endSession = auth.getLogoutUrl();
        // Unlike in logoutPod(), an error here goes to the outer handler, so the clean-up after a
        // failure takes over and the answer is false.
        QCoro::Task<> ending = endSessionHere(auth.engine());
        co_await ending;
        // The login is deleted before the end-session page is requested, so a slow or failing
        // provider cannot keep it in place.
        QCoro::Task<bool> removing = auth.deleteLogIn();
        const bool removed = co_await removing;
        if (!endSession.isEmpty()) {
            QCoro::Task<> telling = endSessionQuietly(endSession);
            co_await telling;
        }
        // Only now is the client closed, since endSessionQuietly() sends through it.
        PodHttpClient::close();
        co_return removed;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "silentLogout() CRITICAL: " << failure.text();
    }
    QCoro::Task<bool> forgetting = forgetAfterFailure(keepSecurityKey);
    co_return co_await forgetting;
}

QCoro::Task<std::shared_ptr<SessionEngine>> restoreStoredSession()
{
    QCoro::Task<std::optional<LoginRecord>> reading = LoginRecord::read();
    const std::optional<LoginRecord> record = co_await reading;
    // An engine cannot be built without both values. Null tells freshData() that nobody is signed
    // in; the record itself is left alone.
    if (!record || record->oidcClientId.isEmpty() || record->redirectUri.isEmpty())
        co_return std::shared_ptr<SessionEngine>();
    auto engine = std::make_shared<SolidAuthManager>(SolidOidcConfig{record->oidcClientId, record->redirectUri, {}});
    QCoro::Task<std::optional<SolidAuthData>> restoring = engine->restore();
    std::optional<SolidAuthData> data;
    // Keeps an error apart from an empty result: after an error the stored session stays, while an
    // empty result makes forgetUser() remove it.
    bool failed = false;
    try {
        data = co_await restoring;
    } catch (const QuelvioError &failure) {
        // An outage or a broken provider says nothing about the tokens: keep them for the next try.
        // Only missing tokens, or a refresh the provider refuses, end the stored session.
        QUELVIO_LOG << "Session restore failed; the stored session is kept: " << failure.text();
        failed = true;
    }
    if (failed) {
        // Only the pair in memory goes, so a later sign-in does not pick up one left from this
        // attempt.
        DpopKeyManager::drop();
        co_return std::shared_ptr<SessionEngine>();
    }
    if (!data) {
        QCoro::Task<> forgetting = engine->forgetUser();
        co_await forgetting;
        co_return std::shared_ptr<SessionEngine>();
    }
    // The engine is not signed in yet; freshData() does that with the one it receives.
    co_return engine;
}

} // namespace SolidAuth
