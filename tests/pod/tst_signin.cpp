/*
 * Runs the browser sign-in against a pod server and follows a login through storing, restoring,
 * renewal, logout and revocation. One account and one redirect address serve all tests, while
 * HeadlessBrowser plays the user and its behaviour decides how far a sign-in gets. The stored
 * login outlives the AuthDataManager that made it, which lets restart() imitate a new start of the
 * application and is why cleanup() logs out after each test. Discovery rules are checked against
 * DocumentServer, which serves made-up provider documents. Overlapping sign-ins are started as
 * tasks and awaited later.
 */
#include "HeadlessBrowser.h"
#include "PodTestServer.h"
#include "core/Pause.h"
#include "pod/errors/PodErrors.h"
#include "pod/resources/PodResources.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/AuthorizationCodeFlow.h"
#include "pod/flows/ClientIdentity.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/flows/LoginRecord.h"
#include "pod/flows/OidcProvider.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/flows/SolidAuthManager.h"
#include "pod/flows/SolidAuthSessionStore.h"
#include "pod/flows/SolidAuthentication.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

using QuelvioTest::HeadlessBrowser;
using QuelvioTest::runTask;

namespace {

// Cancels a sign-in once its browser has been asked to open the provider's page.
QCoro::Task<std::optional<SolidAuth::SignIn>> signInThenCancel(AuthDataManager &auth, QString server, QStringList redirects,
                                                                const HeadlessBrowser &browser)
{
    // Started here and awaited only after the cancel, so the sign-in proceeds while the loop below
    // polls. The manager and the browser are references and must outlive this coroutine.
    QCoro::Task<std::optional<SolidAuth::SignIn>> signingIn =
        SolidAuth::solidAuthenticate(auth, server, QStringLiteral("https://quelvio.invalid/clientid.jsonld"), redirects);
    // Polls at most 200 times with 50 ms between, about 10 s. After that the sign-in is cancelled
    // even if no page was opened, so a stuck start cannot hang the test.
    for (int waited = 0; browser.opened().isEmpty() && waited < 200; ++waited) {
        QCoro::Task<> waiting = pause(50);
        co_await waiting;
    }
    SolidAuth::cancelSolidAuthenticate(auth);
    co_return co_await signingIn;
}

// Calls refresh() on the engine directly, so the token is renewed however long it is still valid.
// An engine of another type, or none, gives nullopt, which looks the same to the caller as a
// refused renewal.
QCoro::Task<std::optional<SolidAuthData>> refreshNow(AuthDataManager &auth)
{
    // The local shared pointer keeps the engine alive until the refresh has ended, even if the
    // manager lets go of it meanwhile.
    auto engine = std::dynamic_pointer_cast<SolidAuthManager>(auth.engine());
    if (!engine)
        co_return std::nullopt;
    QCoro::Task<std::optional<SolidAuthData>> refreshing = engine->refresh();
    co_return co_await refreshing;
}

// Returns 0 when there is no session. No HTTP status has that value, so comparing with 200 fails
// for a missing login as well as for missing rights.
int statusOf(AuthDataManager &auth, const QString &url)
{
    const PodSessionPtr session = runTask(auth.currentSession());
    return session ? runTask(session->send({"GET", QUrl(url), {}, {}})).status : 0;
}

// A request nobody signs, as the provider's own endpoints take them.
PodResponse sendUnsigned(PodRequest request)
{
    // Set here for all callers, which therefore leave the field out of their requests.
    request.authenticated = false;
    // Held in a local so that the client lives until the answer is there.
    const std::shared_ptr<PodHttpClient> http = PodHttpClient::create();
    return runTask(http->send(request));
}

// Answers every request on this machine with one JSON document, as a provider's discovery
// endpoint would; "%1" in it stands for the server's own address.
class DocumentServer {
public:
    explicit DocumentServer(QByteArray document)
    {
        // Listening comes first because it picks the port, which base() needs for the replacement
        // below.
        m_server.listen(QHostAddress::LocalHost);
        m_document = document.replace("%1", base().toUtf8());
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Reads without the blank line that ends a request's head are dropped, and the
                // answer is sent once a read contains it.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // The length is that of the document after the replacement, in bytes, as
                // Content-Length demands.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(m_document.size()) + "\r\n\r\n" + m_document);
                // disconnectFromHost() still sends what has been written before it closes, so the
                // body is not cut off.
                socket->disconnectFromHost();
            });
            // Without this, finished sockets would stay until the server object, their parent, is
            // destroyed.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }

    // Ends in a slash because documents append endpoint names straight to it, and because it is
    // also the issuer that discovery compares.
    [[nodiscard]] QString base() const { return QStringLiteral("http://localhost:%1/").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_document;
};

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    // A pointer so that restart() can swap the manager in the middle of a test. References into
    // the old manager end there.
    std::unique_ptr<AuthDataManager> m_auth;
    QuelvioTest::PodAccount m_account;
    QString m_server;
    // Chosen once and used again by later sign-ins, so a listener left open on its port would get
    // in the way of the tests that follow.
    QString m_redirect;

    // Signs in with a fresh browser and logs what went wrong in it, since an empty result alone
    // does not tell why. Tests that look at the browser afterwards create their own.
    std::optional<SolidAuth::SignIn> signIn(HeadlessBrowser::Behaviour behaviour = HeadlessBrowser::Behaviour::signIn)
    {
        auto browser = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password, behaviour);
        m_auth->setBrowser(browser);
        auto result = runTask(SolidAuth::solidAuthenticate(*m_auth, m_server, QStringLiteral("https://quelvio.invalid/clientid.jsonld"), {m_redirect}));
        if (!browser->failure().isEmpty())
            qWarning() << "browser:" << browser->failure();
        return result;
    }

    // As at the next start of the application: nothing in memory, only what is stored.
    void restart()
    {
        // Nothing is logged out here, so the login record and the session store keep their
        // contents. The new manager has no browser until a test sets one.
        m_auth = std::make_unique<AuthDataManager>();
    }

private slots:
    // Runs once before the tests. The account is created here because all sign-ins can share it.
    void initTestCase()
    {
        const QUrl base = QuelvioTest::podServerBaseUrl();
        m_server = base.toString();
        m_account = runTask(QuelvioTest::createPodAccount(m_network, base, "signin"));
        m_redirect = QuelvioTest::freeRedirectUri();
        m_auth = std::make_unique<AuthDataManager>();
    }

    // Runs after each test, failed ones included, so that a stored login does not reach the next.
    // The browser is released last, which drops the manager's share in the test's object.
    void cleanup()
    {
        runTask(SolidAuth::silentLogout(*m_auth));
        m_auth->setBrowser(nullptr);
    }

    void signsInThroughTheBrowserAndKeepsTheLogin()
    {
        const std::optional<SolidAuth::SignIn> result = signIn();
        QVERIFY(result);
        QCOMPARE(result->webId, m_account.webId);
        QVERIFY(result->profile.contains("oidcIssuer"));
        QVERIFY(!result->authData.isExpired());

        // A provider on this machine gets the application's own client document.
        const std::optional<LoginRecord> record = runTask(LoginRecord::read());
        QVERIFY(record);
        QCOMPARE(record->webId, m_account.webId);
        // The client id is built from the redirect address, although the sign-in was given the
        // address of a client document elsewhere.
        QCOMPARE(record->oidcClientId, ClientIdentity::loopbackClientId(QUrl(m_redirect)));
        QCOMPARE(record->redirectUri, m_redirect);
        const auto session = runTask(m_auth->sessionStore()->read());
        QVERIFY(session);
        // DPoP binds tokens to a key pair, so a stored session is only of use if its key is the
        // one the running engine signs with.
        QCOMPARE(session->publicPem, m_auth->engine()->dpopKeys().publicPem());
        QCOMPARE(session->scopes, SolidOidcConfig::defaultScopes());

        // The tokens carry the user's rights: the pod root is only readable by its owner.
        QCOMPARE(statusOf(*m_auth, m_account.podRoot), 200);
        QVERIFY(runTask(SolidAuth::isUserLoggedIn(*m_auth)));
        // Asked again while signed in, it answers without the browser.
        auto idle = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password, HeadlessBrowser::Behaviour::stayIdle);
        // Replaces the browser that signed in: this one has opened nothing yet, so a single opened
        // page would show that the provider was asked again.
        m_auth->setBrowser(idle);
        const auto again = runTask(SolidAuth::solidAuthenticate(*m_auth, m_server, "https://quelvio.invalid/clientid.jsonld", {m_redirect}));
        QVERIFY(again);
        QVERIFY(idle->opened().isEmpty());
    }

    // The provider fetches the client document again at every token request, long after the
    // sign-in's listener closed.
    void restoresAtStartAndRefreshes()
    {
        QVERIFY(signIn());
        // Kept for comparison after the restart. Tokens are bound to this key, so a newly
        // generated pair would make the restored ones unusable.
        const QByteArray key = m_auth->engine()->dpopKeys().privatePem();
        restart();
        const std::optional<SolidAuth::SignIn> restored = runTask(SolidAuth::tryRestoreSession(*m_auth));
        QVERIFY(restored);
        QCOMPARE(restored->webId, m_account.webId);
        QCOMPARE(m_auth->engine()->dpopKeys().privatePem(), key);

        const QString before = restored->authData.accessToken;
        // The access token must differ from the one before, and the request after it shows that
        // the pod accepts the new token together with the restored key.
        const std::optional<SolidAuthData> refreshed = runTask(refreshNow(*m_auth));
        QVERIFY(refreshed);
        QVERIFY(refreshed->accessToken != before);
        QCOMPARE(statusOf(*m_auth, m_account.podRoot), 200);
        // The rotated refresh token was stored, so a second start still works.
        restart();
        QVERIFY(runTask(SolidAuth::tryRestoreSession(*m_auth)));
        QVERIFY(runTask(refreshNow(*m_auth)));
    }

    // A refresh token the provider no longer honours ends the stored session.
    void aRefusedRefreshEndsTheStoredSession()
    {
        QVERIFY(signIn());
        // Held before the refusal, because the client id is still needed for the revocation
        // request.
        auto engine = std::dynamic_pointer_cast<SolidAuthManager>((*m_auth).engine());
        const auto tokens = runTask(m_auth->sessionStore()->readTokens());
        QVERIFY(tokens);
        const OidcProvider provider = runTask(OidcProvider::discover(PodHttpClient::create(), m_server));
        // Not read again, but it must live until the request is answered: it serves the client
        // document at the redirect address, where the provider may look it up.
        const std::shared_ptr<LoopbackListener> serving = ClientIdentity::serve(engine->config().oidcClientId, m_redirect);
        QUrlQuery form;
        form.addQueryItem("token", tokens->refreshToken);
        // Encoded beforehand because addQueryItem() leaves percent sequences as they are: a "%3A"
        // within the client id has to go out as "%253A" to arrive unchanged.
        form.addQueryItem("client_id", QUrl::toPercentEncoding(engine->config().oidcClientId));
        QCOMPARE(sendUnsigned({"POST", provider.revocationEndpoint, {{"Content-Type", "application/x-www-form-urlencoded"}},
                               form.toString(QUrl::FullyEncoded).toLatin1()})
                     .status,
                 200);
        // The refused renewal gives an empty result and also clears both the session and its
        // tokens from the store, so the next start does not try them again.
        QVERIFY(!runTask(refreshNow(*m_auth)));
        QVERIFY(!runTask(m_auth->sessionStore()->read()));
        QVERIFY(!runTask(m_auth->sessionStore()->readTokens()));
    }

    // Try another WebID: a logout between the prewarm and the click drops the process's key.
    void aPrewarmedSignInSurvivesALogout()
    {
        auto browser = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password);
        m_auth->setBrowser(browser);
        const QString clientId = "https://quelvio.invalid/clientid.jsonld";
        // The server comes last here but directly after the manager in solidAuthenticate(). Both
        // calls get the same server, client id and redirect.
        runTask(SolidAuth::prewarmSolidAuthenticate(*m_auth, clientId, {m_redirect}, m_server));
        QVERIFY(m_auth->prewarmed() && m_auth->prewarmed()->engine->dpopKeyPair());
        QVERIFY(runTask(SolidAuth::silentLogout(*m_auth)));
        // The prewarmed engine's key is its own: a logout of nobody in particular leaves it.
        QVERIFY(m_auth->prewarmed() && m_auth->prewarmed()->engine->dpopKeyPair());
        const auto result = runTask(SolidAuth::solidAuthenticate(*m_auth, m_server, clientId, {m_redirect}));
        QVERIFY2(result, qPrintable(browser->failure()));
        // A sign-in whose key had been lost on the way could not send a request that the pod
        // accepts, so 200 covers the key as well as the tokens.
        QCOMPARE(statusOf(*m_auth, m_account.podRoot), 200);
    }

    void cancelFreesTheListener()
    {
        auto browser = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password, HeadlessBrowser::Behaviour::skipRedirect);
        m_auth->setBrowser(browser);
        // A cancelled sign-in ends with an empty result rather than an exception, and leaves
        // neither a login record nor a signed-in manager.
        QVERIFY(!runTask(signInThenCancel(*m_auth, m_server, {m_redirect}, *browser)));
        QVERIFY(!runTask(LoginRecord::read()));
        QVERIFY(!(*m_auth).isSignedIn());
        // The port is free again for the next Login.
        QTcpServer next;
        QVERIFY(next.listen(QHostAddress::LocalHost, QUrl(m_redirect).port()));
        // The browser goes with this test, so it finishes first: gone while its coroutine waits for
        // the provider, that coroutine would be stranded and leak. The provider may be fetching the
        // client document from this port, and a listener that never answers would hold it up.
        next.close();
        QTRY_VERIFY_WITH_TIMEOUT(!browser->redirect().isEmpty() || !browser->failure().isEmpty(), 30'000);
    }

    // Login, Cancel, Login again at once: the first attempt ends while the second runs, and must
    // take nothing of the second with it (its key, its stored session).
    void aCancelledSignInLeavesTheNextOneAlone()
    {
        auto stalled = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password, HeadlessBrowser::Behaviour::skipRedirect);
        m_auth->setBrowser(stalled);
        // Not awaited yet. The task is kept so that its ending falls into the time when the second
        // sign-in is already running.
        QCoro::Task<std::optional<SolidAuth::SignIn>> first =
            SolidAuth::solidAuthenticate(*m_auth, m_server, "https://quelvio.invalid/clientid.jsonld", {m_redirect});
        QTRY_VERIFY(!stalled->opened().isEmpty());
        SolidAuth::cancelSolidAuthenticate(*m_auth);
        auto browser = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password);
        // Set before the second sign-in starts, so that its page goes to a browser that completes
        // the redirect. The test still holds the stalled one.
        m_auth->setBrowser(browser);
        QCoro::Task<std::optional<SolidAuth::SignIn>> second =
            SolidAuth::solidAuthenticate(*m_auth, m_server, "https://quelvio.invalid/clientid.jsonld", {m_redirect});
        QVERIFY(!runTask(std::move(first)));
        QVERIFY2(runTask(std::move(second)), qPrintable(browser->failure()));
        QCOMPARE(statusOf(*m_auth, m_account.podRoot), 200);
        const auto stored = runTask(m_auth->sessionStore()->read());
        QVERIFY(stored);
        // Were the first attempt's clean-up to hit the second, the store would be empty or hold a
        // key other than the engine's.
        QCOMPARE(stored->publicPem, m_auth->engine()->dpopKeys().publicPem());
    }

    void aRedirectForAnotherSignInIsRefused()
    {
        auto browser = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password, HeadlessBrowser::Behaviour::skipRedirect);
        m_auth->setBrowser(browser);
        const OidcProvider provider = runTask(OidcProvider::discover(PodHttpClient::create(), m_server));
        const ServerClock clock;
        // No page is opened with this flow. Only codeFrom() is used, so the client id need not be
        // known to the provider.
        AuthorizationCodeFlow flow({provider, "client", m_redirect, SolidOidcConfig::defaultScopes()}, DpopKeyManager::generateNow(), clock,
                                   PodHttpClient::create());
        const QString state = flow.state();
        auto redirect = [&](const QString &query) { return QUrl(m_redirect + "?" + query); };
        // The iss parameter is optional: with the right issuer or without one the code is taken,
        // while a foreign issuer is refused below. The state is required in both cases.
        QCOMPARE(flow.codeFrom(redirect("code=abc&state=" + state + "&iss=" + QUrl::toPercentEncoding(provider.issuer))), QString("abc"));
        QCOMPARE(flow.codeFrom(redirect("code=abc&state=" + state)), QString("abc"));
        // In order: a wrong state, no state, a foreign issuer, a refusal by the provider, a
        // missing code, and an empty address.
        const QStringList refused{
            "code=abc&state=other",
            "code=abc",
            "code=abc&state=" + state + "&iss=http%3A%2F%2Fevil.example%2F",
            "error=access_denied&error_description=The+user+said+no&state=" + state,
            "state=" + state,
            "",
        };
        for (const QString &query : refused) {
            // The empty entry is passed as an empty QUrl, not as the redirect address with an
            // empty query.
            try {
                (void)flow.codeFrom(query.isEmpty() ? QUrl() : redirect(query));
                QFAIL(qPrintable("accepted " + query));
            } catch (const SolidAuthTokenException &error) {
                // Only the provider's refusal has its text checked. The plus signs of
                // error_description must come out as spaces.
                if (query.startsWith("error="))
                    QCOMPARE(error.message(), QString("The provider refused the sign-in: The user said no"));
            }
        }
    }

    void logoutRevokesAndForgets_data()
    {
        QTest::addColumn<bool>("throughBrowser");
        QTest::newRow("logoutPod") << true;
        QTest::newRow("silentLogout") << false;
    }

    void logoutRevokesAndForgets()
    {
        QFETCH(bool, throughBrowser);
        auto browser = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password);
        m_auth->setBrowser(browser);
        QVERIFY(runTask(SolidAuth::solidAuthenticate(*m_auth, m_server, "https://quelvio.invalid/clientid.jsonld", {m_redirect})));
        // Kept so that the engine can be examined once the manager has dropped it: its key pair
        // must be gone although the object still lives.
        auto engine = std::dynamic_pointer_cast<SolidAuthManager>((*m_auth).engine());
        QVERIFY(engine);
        // Read before the logout, which empties the store. The refresh token is tried again at the
        // end to show that it was revoked at the provider and not merely forgotten here.
        const auto tokens = runTask(m_auth->sessionStore()->readTokens());
        QVERIFY(tokens && !tokens->refreshToken.isEmpty());

        QVERIFY(runTask(throughBrowser ? SolidAuth::logoutPod(*m_auth) : SolidAuth::silentLogout(*m_auth)));
        QVERIFY(!(*m_auth).isSignedIn());
        QVERIFY(!runTask(LoginRecord::read()));
        QVERIFY(!runTask(m_auth->sessionStore()->read()));
        QVERIFY(!runTask(m_auth->sessionStore()->readTokens()));
        QVERIFY(!engine->dpopKeyPair());
        // One comparison serves both rows: logoutPod opens the provider's end-session page last,
        // whereas after silentLogout the last page opened is still another one.
        QCOMPARE(browser->opened().last().path().endsWith("/session/end"), throughBrowser);
        // The revoked refresh token no longer renews anything.
        const OidcProvider provider = runTask(OidcProvider::discover(PodHttpClient::create(), m_server));
        // Serves the client document during the request, so that the refusal is due to the token
        // and not to a document that cannot be fetched.
        const std::shared_ptr<LoopbackListener> serving = ClientIdentity::serve(engine->config().oidcClientId, m_redirect);
        QUrlQuery form;
        form.addQueryItem("grant_type", "refresh_token");
        form.addQueryItem("refresh_token", tokens->refreshToken);
        form.addQueryItem("client_id", QUrl::toPercentEncoding(engine->config().oidcClientId));
        const PodResponse renewed = sendUnsigned(
            {"POST", provider.tokenEndpoint, {{"Content-Type", "application/x-www-form-urlencoded"}}, form.toString(QUrl::FullyEncoded).toLatin1()});
        // OAuth answers a refresh token that is no longer valid with status 400.
        QCOMPARE(renewed.status, 400);
        QVERIFY(!runTask(SolidAuth::tryRestoreSession(*m_auth)));
    }

    // A provider that cannot fetch the configured document gets a registered client instead.
    void registersWhenNoDocumentCanBeReached()
    {
        OidcProvider provider = runTask(OidcProvider::discover(PodHttpClient::create(), m_server));
        // The discovered provider is on this machine and would get the loopback client document. A
        // foreign issuer rules that out, while the registration endpoint stays that of the running
        // server.
        provider.issuer = QStringLiteral("https://pods.example/");
        const QString clientId = runTask(ClientIdentity::choose(PodHttpClient::create(), provider, QStringLiteral("http://localhost:1/clientid.jsonld"), m_redirect));
        QVERIFY(!clientId.isEmpty());
        // An id that is a document's address starts with "http", so this tells a registered client
        // from one.
        QVERIFY(!clientId.startsWith("http"));
        // Without a registration endpoint no way to a client id is left, and choose() has to throw
        // rather than return an empty one.
        provider.registrationEndpoint.clear();
        QVERIFY_THROWS_EXCEPTION(SolidAuthDiscoveryException,
                                 runTask(ClientIdentity::choose(PodHttpClient::create(), provider, QStringLiteral("http://localhost:1/clientid.jsonld"), m_redirect)));
    }

    void picksTheLoopbackRedirect_data()
    {
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<QString>("picked");
        // A loopback address wins over its place in the list. Only without one does the order
        // count, so "org.quelvio:/a" is taken before "org.quelvio:/b".
        QTest::newRow("loopback second") << QStringList{"org.quelvio:/callback", "http://localhost:4400/redirect.html"}
                                         << "http://localhost:4400/redirect.html";
        QTest::newRow("single custom scheme") << QStringList{"org.quelvio:/callback"} << "org.quelvio:/callback";
        QTest::newRow("no loopback: the first") << QStringList{"org.quelvio:/a", "org.quelvio:/b"} << "org.quelvio:/a";
    }

    void picksTheLoopbackRedirect()
    {
        QFETCH(QStringList, uris);
        QTEST(SolidAuth::pickRedirectUri(uris), "picked");
    }

    // Ending the session in the browser: the provider still reaches the client document and the
    // browser comes back here; the next sign-in asks who signs in although the browser still holds
    // a session at the provider.
    void theBrowserEndsTheSessionAndTheNextSignInAsksWhoSignsIn()
    {
        auto browser = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password);
        m_auth->setBrowser(browser);
        QVERIFY(runTask(SolidAuth::solidAuthenticate(*m_auth, m_server, "https://quelvio.invalid/clientid.jsonld", {m_redirect})));
        QVERIFY(runTask(SolidAuth::logoutPod(*m_auth)));

        // logoutPod has just run, so the last page opened is the one that ends the session.
        const QUrl endSession = browser->opened().constLast();
        QCOMPARE(QUrlQuery(endSession).queryItemValue("post_logout_redirect_uri", QUrl::FullyDecoded), m_redirect);
        // The test fetches the page itself, so the status shows whether the provider accepts the
        // client and the address to return to.
        const PodResponse confirmation = sendUnsigned({"GET", endSession, {}, {}});
        QVERIFY2(confirmation.status == 200, confirmation.body.constData());
        // Takes the browser's way back to the redirect address, where the listener must still be
        // answering after logoutPod has returned.
        const PodResponse back = sendUnsigned({"GET", QUrl(m_redirect), {}, {}});
        QVERIFY2(back.status == 200 && back.body.contains("signed out"), back.body.constData());
        QTcpServer port;
        // The listener may close a little after its answer, hence the polling. isListening() comes
        // first because the macro evaluates the condition once more after it has held, and a
        // second listen() on a listening server fails.
        QTRY_VERIFY_WITH_TIMEOUT(port.isListening() || port.listen(QHostAddress::LocalHost, quint16(QUrl(m_redirect).port())), 20000);
        port.close();

        // The number of prompts so far is the index of the next one: with 1 recorded, at(1) is the
        // first of the second sign-in. The size is checked before at(), which needs a valid index.
        const qsizetype answered = browser->prompts().size();
        QVERIFY(runTask(SolidAuth::solidAuthenticate(*m_auth, m_server, "https://quelvio.invalid/clientid.jsonld", {m_redirect})));
        QVERIFY2(browser->prompts().size() > answered, qPrintable(browser->failure()));
        QCOMPARE(browser->prompts().at(answered), QString("login"));
    }

    void theAccountPromptIsOneTheProviderTakes_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("asked");
        // select_account is used when it is offered, and "login" in all other rows, including an
        // empty list. A prompt named "account" does not count as a match.
        QTest::newRow("standard") << QStringList{"none", "login", "consent", "select_account"} << "select_account";
        QTest::newRow("Community Solid Server's own prompt") << QStringList{"none", "login", "consent", "account"} << "login";
        QTest::newRow("login only") << QStringList{"none", "login", "consent"} << "login";
        QTest::newRow("not said") << QStringList{} << "login";
    }

    void theAccountPromptIsOneTheProviderTakes()
    {
        QFETCH(QStringList, offered);
        QTEST(AuthorizationCodeFlow::accountPrompt(offered), "asked");
    }

    // Codes, tokens and client secrets go where the discovery document says: a document that
    // speaks for another issuer, or sends any of them over plain http off this machine, is refused.
    void discoveryIsTrustedOnlyWhenItCanBe_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("usable");
        // The authorization endpoint is plain http on this machine and the token endpoint https on
        // another host. Both are allowed, so the rows refused below fail for their issuer or for a
        // plain http address elsewhere.
        const QByteArray endpoints = "\"authorization_endpoint\": \"%1auth\", \"token_endpoint\": \"https://pods.example/token\"";
        QTest::newRow("its own issuer") << "{\"issuer\": \"%1\", " + endpoints + "}" << true;
        QTest::newRow("another issuer") << "{\"issuer\": \"https://pods.example/\", " + endpoints + "}" << false;
        QTest::newRow("no issuer") << "{" + endpoints + "}" << false;
        // Wrapped in QByteArray because a bare literal would enter the table as a QString and not
        // fit the column. The other rows are byte arrays through the concatenation.
        QTest::newRow("tokens over plain http") << QByteArray("{\"issuer\": \"%1\", \"token_endpoint\": \"http://pods.example/token\"}") << false;
        QTest::newRow("registration over plain http")
            << "{\"issuer\": \"%1\", \"registration_endpoint\": \"http://pods.example/reg\", " + endpoints + "}" << false;
    }

    void discoveryIsTrustedOnlyWhenItCanBe()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, usable);
        // Must live until discovery has ended, and its base() is both the address asked and the
        // issuer expected.
        const DocumentServer provider(document);
        if (usable) {
            const OidcProvider found = runTask(OidcProvider::discover(PodHttpClient::create(), provider.base()));
            QCOMPARE(found.issuer, provider.base());
            QCOMPARE(found.tokenEndpoint, QUrl("https://pods.example/token"));
        } else {
            QVERIFY_THROWS_EXCEPTION(SolidAuthDiscoveryException, runTask(OidcProvider::discover(PodHttpClient::create(), provider.base())));
        }
    }

    void aPlainHttpProviderIsNeverAsked()
    {
        // The address to ask is held to the same rule as the endpoints in a document: plain http
        // is only for this machine.
        QVERIFY_THROWS_EXCEPTION(SolidAuthDiscoveryException,
                                 runTask(OidcProvider::discover(PodHttpClient::create(), QStringLiteral("http://pods.example/"))));
        // The same provider without the trailing slash is the same issuer.
        const DocumentServer provider("{\"issuer\": \"%1\", \"token_endpoint\": \"%1token\"}");
        QString asked = provider.base();
        asked.chop(1);
        QCOMPARE(runTask(OidcProvider::discover(PodHttpClient::create(), asked)).tokenEndpoint, QUrl(provider.base() + "token"));
    }

    void unusableRedirectListsAreRefused()
    {
        // An empty list and a list with only an empty entry both throw, so a caller never gets an
        // empty redirect address for them.
        QVERIFY_THROWS_EXCEPTION(PodError, (void)SolidAuth::pickRedirectUri({}));
        QVERIFY_THROWS_EXCEPTION(PodError, (void)SolidAuth::pickRedirectUri({""}));
    }
};

// Starts a QCoreApplication, which is enough here: the browser is driven without a window, and
// only the event loop is needed for the network.
QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_signin.moc"
