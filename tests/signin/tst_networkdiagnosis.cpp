// The connection diagnosis tells the five situations apart, with local stand-ins for the server
// and for "the internet", and never stalls the event loop while it looks.
#include "PodTestServer.h"
#include "signin/NetworkDiagnosis.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QTcpServer>
#include <QtTest/QtTest>

namespace {

// Whether this machine has a working network connection of any kind; without one every server
// counts as offline, whatever the case.
bool connectedInterface()
{
    // Loopback is left out because it works without any network. Another interface counts only if
    // it is switched on, running and has an address.
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsLoopBack) && flags.testFlag(QNetworkInterface::IsUp)
            && flags.testFlag(QNetworkInterface::IsRunning) && !interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

} // namespace

// The situations are built from two local ports: m_open accepts connections for the whole run, and
// m_closedPort refuses them. The same pair plays both the server and the internet, so no outside
// machine has to answer.
class TestNetworkDiagnosis : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void diagnoses_data();
    void diagnoses();
    void failureMessageJoinsTheSentences();

private:
    // Nobody takes the connections from this server: the system completes them while it listens,
    // and that is enough to count as reachable.
    QTcpServer m_open;
    quint16 m_closedPort = 0;
};

void TestNetworkDiagnosis::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Quelvio");
    QCoreApplication::setApplicationName("QuelvioDiagnosisTest");
    QSettings().clear();
    QVERIFY(m_open.listen(QHostAddress::LocalHost));
    // Only lends its port number: the server closes at the end of this function, and from then on
    // the port refuses connections.
    QTcpServer closing;
    QVERIFY(closing.listen(QHostAddress::LocalHost));
    m_closedPort = closing.serverPort();
}

// CLOSED and OPEN in the addresses are replaced by the real port numbers in the test. The
// "internet" column decides whether the probe addresses answer.
void TestNetworkDiagnosis::diagnoses_data()
{
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<bool>("internet");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("sentence");

    QTest::newRow("unknown name, internet up")
        << "https://no-such-host.invalid/" << true << "unknownHost"
        << "The internet is reachable but the server name no-such-host.invalid cannot be found — check that the address is correct.";
    // The same name as in the row above: only the state of the internet turns "unknownHost" into
    // "offline".
    QTest::newRow("unknown name, internet down")
        << "https://no-such-host.invalid/" << false << "offline"
        << "This device is not connected to the internet — check your Wi-Fi or cable and try again.";
    QTest::newRow("closed port, internet up")
        << "http://localhost:CLOSED/" << true << "unreachable"
        << "localhost is not responding — the server may be down, or blocked by a firewall.";
    QTest::newRow("closed port, internet down")
        << "http://localhost:CLOSED/" << false << "offline"
        << "This device is not connected to the internet — check your Wi-Fi or cable and try again.";
    // The internet is down here on purpose: a server that answers is reachable, whatever the
    // probes would say.
    QTest::newRow("open port")
        << "http://localhost:OPEN/" << false << "reachable"
        << "localhost is reachable, so the connection is fine. The sign-in did not complete — the login window may "
           "have been closed, or the server refused the request. Please try again.";
    // An address typed without a scheme must still be split into host and port.
    QTest::newRow("open port, no scheme")
        << "127.0.0.1:OPEN" << false << "reachable"
        << "127.0.0.1 is reachable, so the connection is fine. The sign-in did not complete — the login window may "
           "have been closed, or the server refused the request. Please try again.";
    QTest::newRow("empty text") << "" << true << "unknown" << "The server may be inaccessible or down.";
    QTest::newRow("scheme without host") << "https://" << true << "unknown" << "The server may be inaccessible or down.";
}

void TestNetworkDiagnosis::diagnoses()
{
    QFETCH(QString, serverText);
    QFETCH(bool, internet);
    QFETCH(QString, status);
    QFETCH(QString, sentence);
    serverText.replace("CLOSED", QString::number(m_closedPort)).replace("OPEN", QString::number(m_open.serverPort()));
    // On a machine without a network even the open port is expected to be "offline"; only the rows
    // with no host to look for keep their own result.
    if (status != "unknown" && !connectedInterface()) {
        status = "offline";
        sentence = "This device is not connected to the internet — check your Wi-Fi or cable and try again.";
    }

    // "The internet": the first address refuses (nothing listens on 127.0.0.2), so the second is
    // tried too; it answers only when the internet is meant to be up.
    QSettings settings;
    settings.setValue(NetworkDiagnosisSettings::probeAddressesKey,
                      QStringList{"127.0.0.2", "127.0.0.1"});
    settings.setValue(NetworkDiagnosisSettings::probePortKey, internet ? m_open.serverPort() : m_closedPort);
    settings.sync();

    // The event loop keeps turning throughout.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(20);
    // restart() gives the time since the last tick and begins anew. Ticks are due every 20 ms, so
    // a call that blocks the loop for 600 ms shows up as a gap of about that length and breaks the
    // limit of 500 checked below.
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    // Started before the ticker, because restart() needs a timer that is already running.
    sinceTick.start();
    ticker.start();
    ConnectionDiagnosis diagnosis;
    try {
        diagnosis = QuelvioTest::runTask(diagnose(serverText));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    ticker.stop();

    QCOMPARE(networkStatusName(diagnosis.status), status);
    QCOMPARE(diagnosis.sentence(), sentence);
    QVERIFY2(longestGap < 500, qPrintable(QString("the event loop stood still for %1 ms").arg(longestGap)));
}

void TestNetworkDiagnosis::failureMessageJoinsTheSentences()
{
    // An address of nothing but spaces counts as empty, so the diagnosis is "unknown" and does not
    // depend on the network. One space joins the two sentences.
    const QString message = QuelvioTest::runTask(connectionFailureMessage("Unable to check your Pod.", "  "));
    QCOMPARE(message, QString("Unable to check your Pod. The server may be inaccessible or down."));
}

// The timer and the sockets need only the event loop of a core application.
QTEST_GUILESS_MAIN(TestNetworkDiagnosis)
#include "tst_networkdiagnosis.moc"
