#include "core/Pause.h"
#include "core/SignInState.h"
#include "pod/session/AuthDataManager.h"
#include "pod/session/ClientCredentialsSession.h"
#include "pod/session/DpopKeyManager.h"
#include "pod/session/IssuerDiscovery.h"
#include "pod/PodErrors.h"
#include "pod/session/PodHttpClient.h"
#include "pod/session/SessionEngine.h"
#include "PodTestServer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

using QuelvioTest::runTask;

namespace {

// A session whose token expires when the test says so, counting how often it is renewed.
class CountingSession : public SessionEngine {
public:
    int refreshes = 0;
    QDateTime expiresAt;

    std::optional<SolidAuthData> currentData() const override
    {
        return SolidAuthData{"token", "http://localhost/alice/profile/card#me", "http://localhost/", expiresAt};
    }
    QCoro::Task<std::optional<SolidAuthData>> refresh() override
    {
        ++refreshes;
        QCoro::Task<> waiting = pause(50);
        co_await waiting;
        expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        co_return currentData();
    }
    const DpopKeyManager &dpopKeys() const override { return DpopKeyManager::ensure(); }
    QCoro::Task<> logout() override { co_return; }
};

QCoro::Task<> loadTwice(int &loaded)
{
    QCoro::Task<std::optional<SolidAuthData>> first = AuthDataManager::instance().loadAuthData();
    QCoro::Task<std::optional<SolidAuthData>> second = AuthDataManager::instance().loadAuthData();
    if (co_await first)
        ++loaded;
    if (co_await second)
        ++loaded;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { AuthDataManager::instance().removeAuthData(); }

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
        auto session = std::make_shared<CountingSession>();
        session->expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresInSecs);
        AuthDataManager::instance().saveAuthData(session);
        QVERIFY(SignInState::instance().isSignedIn());
        int loaded = 0;
        runTask(loadTwice(loaded));
        QCOMPARE(loaded, 2);
        QTEST(session->refreshes, "refreshes");
    }

    void tokensNeedALogin()
    {
        AuthDataManager::instance().removeAuthData();
        QVERIFY(!SignInState::instance().isSignedIn());
        try {
            runTask(AuthDataManager::instance().getTokensForResource(QUrl("http://localhost/x"), "GET"));
            QFAIL("no login, yet tokens");
        } catch (const NotLoggedInException &error) {
            QCOMPARE(error.message(), QString("Authentication data not available. Please login first."));
        }
    }

    void issuerFromProfiles_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("issuer");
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
        const QByteArray profile = QJsonDocument(QJsonObject{{"webId", account.webId},
                                                             {"clientId", account.clientId},
                                                             {"clientSecret", account.clientSecret}})
                                       .toJson();
        std::shared_ptr<ClientCredentialsSession> session =
            runTask(ClientCredentialsSession::signIn(ClientCredentialsSession::readProfile(profile)));
        QCOMPARE(session->currentData()->webId, account.webId);
        // Asking twice must not use the login up.
        QCOMPARE(session->currentData()->webId, account.webId);
        QCOMPARE(QUrl(session->currentData()->issuer).port(), QuelvioTest::podServerBaseUrl().port());
        AuthDataManager::instance().saveAuthData(session);

        const PodResponse own = runTask(PodHttpClient::instance().send({"GET", QUrl(account.podRoot), {}, {}}));
        QCOMPARE(own.status, 200);
        const QByteArray rights = own.header("WAC-Allow");
        for (const QByteArray mode : {"read", "write", "append", "control"})
            QVERIFY2(rights.contains("user=\"") && rights.split('"').value(1).split(' ').contains(mode), rights.constData());

        const QUrl privateFile(account.podRoot + "private.txt");
        const PodResponse created = runTask(PodHttpClient::instance().send(
            {"PUT", privateFile, {{"Content-Type", "text/plain"}}, "secret"}));
        QCOMPARE(created.status, 201);
        const PodResponse anonymous = runTask(PodHttpClient::instance().send({"GET", privateFile, {}, {}, false}));
        QCOMPARE(anonymous.status, 401);
    }

    void badProfilesAreRefused()
    {
        QVERIFY_THROWS_EXCEPTION(PodError, (void)ClientCredentialsSession::readProfile("{\"webId\":\"x\"}"));
        QVERIFY_THROWS_EXCEPTION(PodError, (void)ClientCredentialsSession::readProfile("not json"));
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
