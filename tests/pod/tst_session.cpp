/*
 * Exercises a signed-in session from first token to sign-out: renewal, issuer lookup in profiles,
 * client credentials, keys, user switches and which addresses may receive tokens. Where the
 * token's lifetime matters, a CountingSession stands in as the engine, so the test sets the
 * expiry; tests of rights and keys use accounts on a pod server. An engine goes into an
 * AuthDataManager or straight into a PodSession, and requests are then sent through the session.
 * runTask drives the asynchronous calls; where two of them must overlap, their tasks are created
 * first and awaited later.
 */
#include "core/Pause.h"
#include "core/SignInState.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/ClientCredentialsSession.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/flows/IssuerDiscovery.h"
#include "pod/errors/PodErrors.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/keys/KeyManager.h"
#include "pod/transport/PodSession.h"
#include "pod/transport/SessionEngine.h"
#include "GrantTestPods.h"
#include "PodTestServer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

using QuelvioTest::runTask;

namespace {

// A session whose token expires when the test says so, counting how often it is renewed.
class CountingSession : public SessionEngine {
public:
    // The key pair has to exist from the start: signingOutDropsTheKeys takes it from the engine
    // before any manager has seen it.
    CountingSession() { setDpopKeys(DpopKeyManager::generateNow()); }

    int refreshes = 0;
    // To be set before the engine is handed over, since a default QDateTime is invalid. refresh()
    // moves it one hour ahead.
    QDateTime expiresAt;

    // Returns data even when expiresAt has passed, so the decision to renew lies wholly with the
    // code that calls it.
    std::optional<SolidAuthData> currentData() const override
    {
        return SolidAuthData{"token", "http://localhost/alice/profile/card#me", "http://localhost/", expiresAt};
    }
    QCoro::Task<std::optional<SolidAuthData>> refresh() override
    {
        // Counted before the first suspension, so a second renewal started while this one waits
        // would show up as 2.
        ++refreshes;
        // The pause keeps the renewal open while the second caller arrives. If it finished at
        // once, that caller would simply find the new expiry, and nothing would be shown about
        // sharing one renewal.
        QCoro::Task<> waiting = pause(50);
        co_await waiting;
        expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        co_return currentData();
    }
    QCoro::Task<> logout() override { co_return; }
};

// Both loads are started before either is awaited, because a QCoro task runs up to its first
// suspension as soon as it is called. Awaiting the first before creating the second would run them
// one after the other. The counter is a reference and must outlive this coroutine.
QCoro::Task<> loadTwice(PodSessionPtr session, int &loaded)
{
    QCoro::Task<std::optional<SolidAuthData>> first = session->loadAuthData();
    QCoro::Task<std::optional<SolidAuthData>> second = session->loadAuthData();
    if (co_await first)
        ++loaded;
    if (co_await second)
        ++loaded;
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot ending in _data first,
// to fill the table for its namesake. Managers and engines are local to each test, but SignInState
// is one instance for the process.
class TestSession : public QObject {
    Q_OBJECT
private slots:

    // The rows bracket the renewal threshold: it must lie above 100 s and, because a moment passes
    // between setting the expiry and checking it, below 300 s.
    void renewsOnlyNearExpiryAndOnlyOnce_data()
    {
        QTest::addColumn<int>("expiresInSecs");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("expires in 100 s: renewed once for two callers") << 100 << 1;
        QTest::newRow("expires in 300 s: used as it is") << 300 << 0;
    }

    void renewsOnlyNearExpiryAndOnlyOnce()
    {
        QFETCH(int, expiresInSecs);
        auto engine = std::make_shared<CountingSession>();
        engine->expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresInSecs);
        AuthDataManager auth;
        // Saving the engine also switches the process-wide sign-in state on, and removeAuthData()
        // below has to switch it off again.
        auth.saveAuthData(engine);
        QVERIFY(SignInState::instance().isSignedIn());
        int loaded = 0;
        runTask(loadTwice(auth.session(), loaded));
        QCOMPARE(loaded, 2);
        QTEST(engine->refreshes, "refreshes");
        auth.removeAuthData();
        QVERIFY(!SignInState::instance().isSignedIn());
    }

    void tokensNeedALogin()
    {
        AuthDataManager auth;
        // With an empty restorer and no saved engine there is no source left for a login, so the
        // request for tokens has to throw.
        auth.setRestorer({});
        try {
            runTask(auth.getTokensForResource(QUrl("http://localhost/x"), "GET"));
            QFAIL("no login, yet tokens");
        } catch (const NotLoggedInException &error) {
            QCOMPARE(error.message(), QString("Authentication data not available. Please login first."));
        }
    }

    void issuerFromProfiles_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("issuer");
        // The prefix is declared as "solid:" but used as "SOLID:", followed by two spaces, so the
        // lookup has to tolerate both. The JSON-LD row puts the issuer in the second node under
        // its full name, and a body without an issuer gives an empty string.
        QTest::newRow("turtle") << QByteArray("@prefix solid: <http://www.w3.org/ns/solid/terms#>.\n<#me> SOLID:oidcIssuer  <https://id.example/>.")
                                << "https://id.example/";
        QTest::newRow("json-ld") << QByteArray("[{\"@id\":\"x\"},{\"http://www.w3.org/ns/solid/terms#oidcIssuer\":[{\"@id\":\"https://op.example/\"}]}]")
                                 << "https://op.example/";
        QTest::newRow("none") << QByteArray("<html>hello</html>") << "";
    }

    void issuerFromProfiles()
    {
        QFETCH(QByteArray, body);
        QTEST(IssuerDiscovery::issuerInProfile(body), "issuer");
    }

    // The server answers a request it cannot verify as anonymous, so the granted rights prove
    // that token and proof were accepted.
    void clientCredentialsActAsTheUser()
    {
        QNetworkAccessManager network;
        const QuelvioTest::PodAccount account = runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), "session"));
        // readProfile() takes JSON bytes. The webId alone is not enough, as badProfilesAreRefused
        // shows.
        const QByteArray profile = QJsonDocument(QJsonObject{{"webId", account.webId},
                                                             {"clientId", account.clientId},
                                                             {"clientSecret", account.clientSecret}})
                                       .toJson();
        std::shared_ptr<ClientCredentialsSession> session =
            runTask(ClientCredentialsSession::signIn(ClientCredentialsSession::readProfile(profile)));
        QCOMPARE(session->currentData()->webId, account.webId);
        // Asking twice must not use the login up.
        QCOMPARE(session->currentData()->webId, account.webId);
        // Only the ports are compared, which leaves open how the provider spells its host.
        QCOMPARE(QUrl(session->currentData()->issuer).port(), QuelvioTest::podServerBaseUrl().port());
        const PodSessionPtr pod = AuthDataManager::openSession(session);
        QCOMPARE(pod->webId(), account.webId);

        const PodResponse own = runTask(pod->send({"GET", QUrl(account.podRoot), {}, {}}));
        QCOMPARE(own.status, 200);
        const QByteArray rights = own.header("WAC-Allow");
        // Cutting user="read write",public="read" at the quotes leaves the modes of the first
        // group at index 1, and cutting that at spaces gives whole words. This relies on the user
        // group standing first in the header.
        for (const QByteArray mode : {"read", "write", "append", "control"})
            QVERIFY2(rights.contains("user=\"") && rights.split('"').value(1).split(' ').contains(mode), rights.constData());

        // The file name is appended as plain text, so podRoot has to end in a slash.
        const QUrl privateFile(account.podRoot + "private.txt");
        const PodResponse created = runTask(pod->send({"PUT", privateFile, {{"Content-Type", "text/plain"}}, "secret"}));
        QCOMPARE(created.status, 201);
        // The fifth field turns authentication off. The same session without its token gets 401,
        // so the file is private and the 201 above was owed to the login.
        const PodResponse anonymous = runTask(pod->send({"GET", privateFile, {}, {}, false}));
        QCOMPARE(anonymous.status, 401);
    }

    // A server that takes requests and never answers, so they stay in flight.
    void signingOutEndsTheRequestsInFlight()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // What each connection has sent: a connection comes before its request, so only a request
        // whose head is complete counts as held.
        QHash<QTcpSocket *, QByteArray> received;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection()) {
                received.insert(socket, {});
                connect(socket, &QTcpSocket::readyRead, this, [&received, socket] { received[socket] += socket->readAll(); });
            }
        });
        // Cuts each complete head at its first space, so "GET /alice/photo.jpg HTTP/1.1" yields
        // "GET". The list is sorted because a QHash has no fixed order and either request may
        // arrive first.
        const auto heldMethods = [&received] {
            QList<QByteArray> methods;
            for (const QByteArray &data : std::as_const(received)) {
                if (data.contains("\r\n\r\n"))
                    methods.append(data.left(data.indexOf(' ')));
            }
            std::sort(methods.begin(), methods.end());
            return methods;
        };
        // The address it listens on, not "localhost": Qt would also try ::1, where nothing listens.
        const QUrl url(QString("http://127.0.0.1:%1/alice/photo.jpg").arg(silent.serverPort()));

        auto engine = std::make_shared<CountingSession>();
        engine->expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        AuthDataManager auth;
        const PodSessionPtr session = auth.saveAuthData(engine);
        // Time-outs far beyond runTask's: a request left to its time-out fails the test.
        PodRequest get{"GET", url, {}, {}};
        get.timeoutMsecs = 600'000;
        PodRequest put{"PUT", url, {}, "bytes"};
        put.timeoutMsecs = 600'000;
        // Both tasks are held without being awaited. Signing out before the server has both heads
        // would only test requests that had not been sent yet.
        QCoro::Task<PodResponse> first = session->send(get);
        QCoro::Task<PodResponse> second = session->send(put);
        QTRY_COMPARE_WITH_TIMEOUT(heldMethods(), (QList<QByteArray>{"GET", "PUT"}), int(QuelvioTest::taskTimeout.count()));

        auth.removeAuthData();
        QVERIFY_THROWS_EXCEPTION(SessionEndedError, runTask(std::move(first)));
        QVERIFY_THROWS_EXCEPTION(SessionEndedError, runTask(std::move(second)));
        // A request begun after the sign-out must end the same way, although the test still holds
        // the session pointer.
        QVERIFY_THROWS_EXCEPTION(SessionEndedError, runTask(session->send(get)));
    }

    void signingOutDropsTheKeys()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("forget", "forget's key");
        // A weak pointer, so that the test does not itself keep the key pair alive.
        std::weak_ptr<const DpopKeyManager> dpopKey;
        {
            AuthDataManager auth;
            const PodSessionPtr session = auth.saveAuthData(user.session->engine());
            KeyManager &keys = KeyManager::of(session);
            keys.setStoredKeyUse(KeyManager::StoredKeyUse::none);
            runTask(keys.setSecurityKey(user.securityKey));
            // The master key must have been obtained once before the sign-out, otherwise the
            // exception below could just mean that it never worked.
            QVERIFY(!runTask(keys.getMasterKey()).isEmpty());
            auth.removeAuthData();
            QVERIFY(!runTask(keys.hasSecurityKey()));
            QVERIFY_THROWS_EXCEPTION(PodError, runTask(keys.getMasterKey()));
        }
        {
            auto engine = std::make_shared<CountingSession>();
            engine->expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
            // Taken before the hand-over, since std::move leaves the local pointer empty.
            dpopKey = engine->dpopKeyPair();
            AuthDataManager auth;
            auth.saveAuthData(std::move(engine));
            auth.removeAuthData();
        }
        // Checked outside the block, when the manager and the local pointers are gone: an owner
        // left now would be one that outlives them.
        QVERIFY2(dpopKey.expired(), "the DPoP key pair outlived the sign-out");
    }

    // Alice's unlock is still on its way when Bob signs in: whatever it fetched must not become
    // Bob's, or Alice's key would open Bob's pod.
    void aUserSwitchNeverInstallsThePreviousUsersKeys()
    {
        const GrantTestPods::User alice = GrantTestPods::createUser("switch-a", "alice's key");
        const GrantTestPods::User bob = GrantTestPods::createUser("switch-b", "bob's key");
        AuthDataManager auth;
        const PodSessionPtr aliceSession = auth.saveAuthData(alice.session->engine());
        KeyManager::of(aliceSession).setStoredKeyUse(KeyManager::StoredKeyUse::none);
        // Started but not awaited, so it is still under way when Bob's engine replaces Alice's
        // without a logout in between.
        QCoro::Task<> unlocking = KeyManager::of(aliceSession).setSecurityKey(alice.securityKey);

        const PodSessionPtr bobSession = auth.saveAuthData(bob.session->engine());
        KeyManager &bobsKeys = KeyManager::of(bobSession);
        bobsKeys.setStoredKeyUse(KeyManager::StoredKeyUse::none);
        QVERIFY_THROWS_EXCEPTION(NotLoggedInException, runTask(std::move(unlocking)));
        QVERIFY(!runTask(bobsKeys.hasSecurityKey()));
        // Alice's key must fail verification against Bob's pod. Bob's own key is then accepted, so
        // neither the abandoned unlock nor this refusal spoils his KeyManager.
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException, runTask(bobsKeys.setSecurityKey(alice.securityKey)));
        runTask(bobsKeys.setSecurityKey(bob.securityKey));
        QVERIFY(runTask(bobsKeys.hasSecurityKey()));
        QCOMPARE(auth.webId(), bob.webId());
    }

    void tokensTravelOnlyOverHttpsOrToThisMachine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("refused");
        // Names ending in .invalid are reserved and never resolve, so the https row cannot reach a
        // real host. The local rows use port 1, where no server is expected.
        QTest::newRow("plain http elsewhere") << "http://pods.invalid/alice/x.ttl" << true;
        QTest::newRow("plain http, upper-case scheme") << "HTTP://pods.invalid/alice/x.ttl" << true;
        QTest::newRow("https elsewhere") << "https://pods.invalid/alice/x.ttl" << false;
        QTest::newRow("localhost") << "http://localhost:1/alice/x.ttl" << false;
        QTest::newRow("a name below localhost") << "http://pods.localhost:1/alice/x.ttl" << false;
        QTest::newRow("loopback address") << "http://127.0.0.1:1/alice/x.ttl" << false;
        QTest::newRow("IPv6 loopback") << "http://[::1]:1/alice/x.ttl" << false;
    }

    // Refused before anything is sent; the others fail only because nobody answers there.
    void tokensTravelOnlyOverHttpsOrToThisMachine()
    {
        QFETCH(QString, url);
        QFETCH(bool, refused);
        auto engine = std::make_shared<CountingSession>();
        engine->expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        const PodSessionPtr session = PodSession::open(engine);
        // The type of the exception tells the cases apart: AccessForbiddenException is the
        // refusal, while another PodError means the request was allowed and then failed to
        // connect.
        try {
            runTask(session->send({"GET", QUrl(url), {}, {}, true, 5000}));
            QFAIL("the request was answered");
        } catch (const AccessForbiddenException &error) {
            QVERIFY2(refused, qPrintable(error.text()));
            QVERIFY(error.message().contains("plain http"));
        } catch (const PodError &error) {
            QVERIFY2(!refused, qPrintable(error.text()));
        }
    }

    void badProfilesAreRefused()
    {
        // Valid JSON without clientId and clientSecret is refused just like text that is no JSON
        // at all.
        QVERIFY_THROWS_EXCEPTION(PodError, (void)ClientCredentialsSession::readProfile("{\"webId\":\"x\"}"));
        QVERIFY_THROWS_EXCEPTION(PodError, (void)ClientCredentialsSession::readProfile("not json"));
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
