// Registration through the account API of the real test pod server, and the refusals for servers
// that cannot or must not take a password.
#include "PodTestServer.h"
#include "signin/CssAccountClient.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

namespace {

// Random names keep the tests apart from each other and from accounts that the server already
// holds, for example reg-1a2b3c4d.
QString uniqueName(const QString &prefix)
{
    return prefix + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 16);
}

// A stand-in for a server without the account API: answers every request with one canned reply.
class CannedServer {
public:
    // Listens on a free port picked by the system; a failure to listen shows only in listening().
    // The handlers capture this, so the object has to stay where it was created, and they run only
    // while the event loop of the test is turning.
    CannedServer(const QHostAddress &address, QByteArray reply) : m_reply(std::move(reply))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Counted on arrival, before a single byte is read: a client that connects and
                // sends nothing is counted as well.
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so the bytes are gathered for each socket
                    // until the empty line that ends the HTTP headers.
                    m_received[socket] += socket->readAll();
                    if (m_received[socket].contains("\r\n\r\n")) {
                        socket->write(m_reply);
                        // Closes only after the reply has been written out, so the client gets it
                        // whole.
                        socket->disconnectFromHost();
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(address);
    }

    [[nodiscard]] bool listening() const { return m_server.isListening(); }

    // Connects once more and waits until the server takes that connection: any made before it
    // has been counted by then.
    [[nodiscard]] bool takeOneMore()
    {
        // The spy has to exist before the connection is made, or it could miss the signal. wait()
        // turns the event loop and gives false when no connection arrives within its time limit.
        QSignalSpy taken(&m_server, &QTcpServer::newConnection);
        QTcpSocket probe;
        const QHostAddress address = m_server.serverAddress();
        const bool anyAddress = address.isEqual(QHostAddress::AnyIPv6, QHostAddress::ConvertUnspecifiedAddress);
        probe.connectToHost(anyAddress ? QHostAddress(QHostAddress::LocalHost) : address, m_server.serverPort());
        return taken.wait();
    }
    [[nodiscard]] QString url() const
    {
        QUrl url;
        url.setScheme("http");
        url.setHost(m_server.serverAddress().toString());
        url.setPort(m_server.serverPort());
        url.setPath("/");
        return url.toString();
    }

    // The number of connections taken so far. The tests read it to prove how often a client came,
    // or that it never did.
    int connections = 0;

private:
    QTcpServer m_server;
    QByteArray m_reply;
    QHash<QTcpSocket *, QByteArray> m_received;
};

// Builds a complete reply whose Content-Length is taken from the body, 2 for "{}". "Connection:
// close" agrees with CannedServer, which hangs up after each reply.
QByteArray httpReply(int status, const QByteArray &reason, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

// Global because a Qt message handler is a plain function and cannot carry any state of its own.
QStringList g_logLines;

// Only collects: while this handler is installed, nothing is printed.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logLines.append(message);
}

} // namespace

// Runs the account client against the real server for the outcomes that need one, and against
// CannedServer for replies the real one would not give. A refusal is told by the type of the
// exception and its message together. Each slot makes its own names, so none depends on another
// having run.
class TestCssAccount : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void registersAccountAndPod();
    void takenEmailIsReported();
    void malformedEmailIsNotTakenEmail();
    void serverWithoutAccountApi_data();
    void serverWithoutAccountApi();
    void plainHttpPasswordIsRefused_data();
    void plainHttpPasswordIsRefused();

private:
    QuelvioTest::HttpResponse post(const QUrl &url, const QJsonObject &body);

    QUrl m_base;
    QNetworkAccessManager m_network;
};

void TestCssAccount::initTestCase()
{
    try {
        m_base = QuelvioTest::podServerBaseUrl();
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
}

// Speaks to the server without the client under test, so a login is confirmed independently of it.
// Blocks until the reply is there, whatever its HTTP status; the caller checks that.
QuelvioTest::HttpResponse TestCssAccount::post(const QUrl &url, const QJsonObject &body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Accept", "application/json");
    return QuelvioTest::runTask(
        QuelvioTest::sendRequest(m_network, "POST", request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

void TestCssAccount::registersAccountAndPod()
{
    const QString name = uniqueName("reg");
    const QString email = name + "@example.org";
    // Random as well, so a match in the log can only come from this password and not from an
    // ordinary word.
    const QString password = "pw-" + uniqueName("secret");

    // The password must not reach the log, whatever the client writes there.
    g_logLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    QString podUrl;
    QString failure;
    // The exception is kept as text and judged later. A QFAIL in the catch block would return at
    // once and leave captureLog installed for the rest of the run.
    try {
        podUrl = QuelvioTest::runTask(createCssAccount(email, password, name, m_base.toString()));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    qInstallMessageHandler(previous);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(podUrl, m_base.resolved(QUrl(name + "/")).toString());
    // With no captured lines, the loop below would pass without having checked anything.
    QVERIFY(!g_logLines.isEmpty());
    for (const QString &line : std::as_const(g_logLines))
        QVERIFY2(!line.contains(password), qPrintable(line));

    // The pod is there, with the owner's public profile.
    QNetworkRequest profile(QUrl(podUrl + "profile/card"));
    profile.setRawHeader("Accept", "text/turtle");
    const QuelvioTest::HttpResponse card = QuelvioTest::runTask(QuelvioTest::sendRequest(m_network, "GET", profile));
    QCOMPARE(card.status, 200);
    QVERIFY2(card.body.contains((podUrl + "profile/card#me").toUtf8()), card.body);

    // The e-mail and password log in, and a wrong password does not.
    const QUrl login = m_base.resolved(QUrl(".account/login/password/"));
    const QuelvioTest::HttpResponse good = post(login, {{"email", email}, {"password", password}});
    QCOMPARE(good.status, 200);
    // A status of 200 alone would not prove a login; the reply must also carry a token.
    QVERIFY(!QJsonDocument::fromJson(good.body).object().value("authorization").toString().isEmpty());
    // Differs from the successful login by one added character, so the password alone decides.
    QCOMPARE_NE(post(login, {{"email", email}, {"password", password + "x"}}).status, 200);
}

void TestCssAccount::takenEmailIsReported()
{
    const QString email = uniqueName("twice") + "@example.org";
    // Without a pod name the account gets a login but no pod.
    try {
        QCOMPARE(QuelvioTest::runTask(createCssAccount(email, "first-password", QString(), m_base.toString())), QString());
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    try {
        // Password and pod name differ from the first registration, which leaves the e-mail
        // address as the only cause for a refusal.
        QuelvioTest::runTask(createCssAccount(email, "second-password", uniqueName("twice"), m_base.toString()));
        QFAIL("the second registration of one e-mail was accepted");
    } catch (const CssEmailAlreadyRegisteredException &error) {
        QCOMPARE(error.message(),
                 QString("An account with email \"%1\" is already registered on %2").arg(email, m_base.toString()));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
}

void TestCssAccount::malformedEmailIsNotTakenEmail()
{
    // The server refuses this with a 400 of its own; that is not "already registered".
    try {
        QuelvioTest::runTask(createCssAccount("not-an-email", "some-password", uniqueName("bad"), m_base.toString()));
        QFAIL("a malformed e-mail was accepted");
    } catch (const CssEmailAlreadyRegisteredException &error) {
        QFAIL(qPrintable("reported as taken: " + error.message()));
    } catch (const CssAccountException &error) {
        // Only the start is compared, since what follows the colon depends on the wording of the
        // server.
        QVERIFY2(error.message().startsWith("Failed to register email/password login (HTTP 400): "),
                 qPrintable(error.message()));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
}

// The %1 stands for the address of the server, which is known only once a port has been picked, so
// the test fills it in. An empty reply marks the row where no server runs.
void TestCssAccount::serverWithoutAccountApi_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("404 on the index") << httpReply(404, "Not Found", "{}")
                                      << "The server does not expose the CSS account API (HTTP 404 for %1.account/)";
    QTest::newRow("not JSON") << httpReply(200, "OK", "<html>hello</html>")
                              << "Unexpected response from the account API at %1.account/";
    // Valid JSON with a list of controls, but none for creating an account: unlike the row above,
    // this is an account API that lacks one feature.
    QTest::newRow("no create control") << httpReply(200, "OK", "{\"controls\":{\"main\":{}}}")
                                       << "The server's account API does not support account creation (CSS v7+ is required)";
    QTest::newRow("nothing listening") << QByteArray() << "Could not reach the account API at %1.account/";
}

void TestCssAccount::serverWithoutAccountApi()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QString server;
    std::unique_ptr<CannedServer> canned;
    if (reply.isEmpty()) {
        // A port that was free a moment ago: nothing answers there.
        CannedServer probe(QHostAddress::LocalHost, {});
        QVERIFY(probe.listening());
        // The address is read while the probe still listens; the port closes when the probe goes
        // out of scope at the end of this block.
        server = probe.url();
    } else {
        // Held by a pointer declared outside the block, because the server must still be there
        // when the client connects further down.
        canned = std::make_unique<CannedServer>(QHostAddress::LocalHost, reply);
        QVERIFY(canned->listening());
        server = canned->url();
    }
    try {
        QuelvioTest::runTask(createCssAccount("a@example.org", "some-password", "pod", server));
        QFAIL("an account was reported as created");
    } catch (const CssAccountApiNotSupportedException &error) {
        // arg() warns when a text has no place marker, so messages without one are compared as
        // they are.
        QCOMPARE(error.message(), message.contains("%1") ? message.arg(server) : message);
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    // Each reply ends its connection, so a count of 1 means that the client gave up after its
    // first request.
    if (canned)
        QCOMPARE(canned->connections, 1);
}

void TestCssAccount::plainHttpPasswordIsRefused_data()
{
    QTest::addColumn<QString>("host");
    QHostAddress outward;
    // Takes the first IPv4 address that is not loopback. Without one the row for it is left out,
    // and the row with a name still runs.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            outward = address;
            break;
        }
    }
    if (!outward.isNull())
        QTest::newRow("this machine's network address") << outward.toString();
    // Names under .invalid never resolve, so the expected message has to come from looking at the
    // address and not from a failed lookup.
    QTest::newRow("a name") << "pods.example.invalid";
}

void TestCssAccount::plainHttpPasswordIsRefused()
{
    QFETCH(QString, host);
    // A listener on a real address of this machine shows that not even a connection is made.
    CannedServer listener(QHostAddress(host), httpReply(404, "Not Found", "{}"));
    QUrl server("http://" + host + "/");
    // Points the client at the listener's own port; a connection made in spite of the refusal
    // would then be counted.
    if (listener.listening())
        server.setPort(QUrl(listener.url()).port());
    try {
        QuelvioTest::runTask(createCssAccount("a@example.org", "some-password", "pod", server.toString()));
        QFAIL("a password went to a plain http server");
    } catch (const CssAccountApiNotSupportedException &error) {
        // This catch stands before the more general one: in the reverse order, a handler for a
        // base class would take this exception too and hide the wrong type.
        QFAIL(qPrintable("reported as unsupported: " + error.message()));
    } catch (const CssAccountException &error) {
        // The message names the host alone, without the port that may have been added above.
        QCOMPARE(error.message(),
                 host + " uses plain http, which would send your password unencrypted. Use its https:// address instead.");
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    if (listener.listening()) {
        // The test's own connection is the only one.
        QVERIFY(listener.takeOneMore());
        // takeOneMore() adds one connection itself, so 1 here means there were 0 before it; with
        // one from the client the count would be 2.
        QCOMPARE(listener.connections, 1);
    }
}

// Networking needs an event loop but no window, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestCssAccount)
#include "tst_cssaccount.moc"
