// The shared test pod server is up, makes separate accounts, publishes WebID profiles and keeps
// pods closed to anonymous writers.
#include "PodTestServer.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

using QuelvioTest::PodAccount;

// initTestCase fills m_accounts once, and the data-driven tests pick an account by index, so each
// check is made for both accounts.
class TestPodServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void profileIsPublic_data();
    void profileIsPublic();
    void anonymousWriteIsRefused_data();
    void anonymousWriteIsRefused();

private:
    // Kept out of the slots section, since Qt Test would run a private slot of this name as a
    // test.
    void addAccountRows();

    QNetworkAccessManager m_network;
    QList<PodAccount> m_accounts;
};

void TestPodServer::initTestCase()
{
    // Turns an exception into a failure that shows its text. When initTestCase fails, Qt Test
    // skips the other tests, so they can rely on both accounts being there.
    try {
        const QUrl base = QuelvioTest::podServerBaseUrl();
        for (const char *prefix : {"smoke-a", "smoke-b"})
            m_accounts.append(QuelvioTest::runTask(QuelvioTest::createPodAccount(m_network, base, QString::fromLatin1(prefix))));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    QCOMPARE_NE(m_accounts[0].webId, m_accounts[1].webId);
    QCOMPARE_NE(m_accounts[0].podRoot, m_accounts[1].podRoot);
    for (const PodAccount &account : std::as_const(m_accounts)) {
        QVERIFY(account.webId.startsWith(account.podRoot));
        QVERIFY(!account.clientId.isEmpty() && !account.clientSecret.isEmpty());
        QCOMPARE(account.issuer, QuelvioTest::podServerBaseUrl().toString());
    }
}

void TestPodServer::addAccountRows()
{
    QTest::addColumn<int>("index");
    // The values are positions in m_accounts in order of creation: 0 is smoke-a, 1 is smoke-b.
    QTest::newRow("first account") << 0;
    QTest::newRow("second account") << 1;
}

void TestPodServer::profileIsPublic_data()
{
    addAccountRows();
}

void TestPodServer::profileIsPublic()
{
    QFETCH(int, index);
    const PodAccount &account = m_accounts.at(index);
    // The profile document is what gets fetched; a fragment in the WebID names something inside it
    // and is not part of an HTTP request.
    QNetworkRequest request(QUrl(account.webId).adjusted(QUrl::RemoveFragment));
    request.setRawHeader("Accept", "text/turtle");
    QuelvioTest::HttpResponse response;
    try {
        response = QuelvioTest::runTask(QuelvioTest::sendRequest(m_network, "GET", request));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    QCOMPARE(response.status, 200);
    QVERIFY2(response.header("Content-Type").startsWith("text/turtle"), response.header("Content-Type"));
    // Looks for the full WebID in angle brackets, so a profile that named it only by a relative
    // reference would not pass.
    QVERIFY2(response.body.contains("<" + account.webId.toUtf8() + ">"), response.body);
}

void TestPodServer::anonymousWriteIsRefused_data()
{
    addAccountRows();
}

void TestPodServer::anonymousWriteIsRefused()
{
    QFETCH(int, index);
    QNetworkRequest request(QUrl(m_accounts.at(index).podRoot + QStringLiteral("anonymous.txt")));
    // With the content type set, the missing sign-in is what the server has left to object to.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
    QuelvioTest::HttpResponse response;
    try {
        response = QuelvioTest::runTask(QuelvioTest::sendRequest(m_network, "PUT", request, "written by nobody"));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    // The refusal has to arrive as an ordinary response; an exception from sendRequest would
    // already have ended the test above.
    QCOMPARE(response.status, 401);
}

QTEST_GUILESS_MAIN(TestPodServer)
#include "tst_podserver.moc"
