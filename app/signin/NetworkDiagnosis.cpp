/*
 * Narrows down why a server could not be used and puts the answer into a sentence for the user.
 * diagnose() goes from near to far: a working network interface, a DNS lookup of the host, a TCP
 * connection to its port. If the lookup or the connection fails, it probes public addresses to
 * tell a server problem from a missing internet connection. Each single check races its answer
 * against a timer through an Outcome of its own, so the calling thread's event loop keeps running
 * meanwhile.
 */
#include "signin/NetworkDiagnosis.h"

#include "core/Log.h"
#include "core/SettingsStore.h"
#include "signin/CssAccountClient.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtCore/QTimer>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QTcpSocket>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

// These add up in the worst case: 5 s for the interfaces, 11 s for two lookups with the pause
// between them, 11 s for two connections and 3 s for each probe address, so 33 s with the two
// default addresses.
constexpr int interfaceTimeoutMsecs = 5000;
constexpr int lookupTimeoutMsecs = 5000;
constexpr int connectTimeoutMsecs = 5000;
constexpr int probeTimeoutMsecs = 3000;
constexpr std::chrono::seconds pauseBetweenTries{1};

// The first answer of an asynchronous check, or a fallback after a time-out. QCoro resumes the
// waiting coroutine through a queued connection, never from inside the signal that brought the
// answer, so the coroutine may destroy that signal's sender.
class Outcome : public QObject {
    Q_OBJECT
public:
    // The first call decides and later ones are ignored, so a late answer cannot overturn a
    // time-out, nor a late timer an answer.
    void settle(bool value)
    {
        if (m_value)
            return;
        m_value = value;
        emit settled();
    }

    QCoro::Task<bool> wait(int timeoutMsecs, bool onTimeout)
    {
        // The answer may have come before anyone waits. It is then already in m_value, and waiting
        // for settled() would miss the signal and last until the time-out.
        if (!m_value) {
            // The timer lives in the coroutine's frame, so it ends with the wait and cannot fire
            // afterwards.
            QTimer timer;
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, this, [this, onTimeout] { settle(onTimeout); });
            timer.start(timeoutMsecs);
            auto signal = qCoro(this, &Outcome::settled);
            co_await signal;
        }
        // Holds a value here on both paths, because settle() stores it before it emits settled().
        co_return *m_value;
    }

signals:
    void settled();

private:
    // Empty until the first answer, which keeps "no answer yet" apart from an answer of false.
    std::optional<bool> m_value;
};

// An empty list means the listing failed (every system has a loopback interface): that counts as
// connected, so a broken listing never blames the user's network.
bool anyInterfaceUp()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    if (interfaces.isEmpty())
        return true;
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // Loopback works without any network, so it proves nothing. An interface that is up and
        // running but has no address yet does not count either.
        if (!flags.testFlag(QNetworkInterface::IsLoopBack) && flags.testFlag(QNetworkInterface::IsUp)
            && flags.testFlag(QNetworkInterface::IsRunning) && !interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

QCoro::Task<bool> interfacePresent()
{
    // Declared before the watcher, so it is destroyed after it: the watcher's lambda holds a
    // reference to it.
    Outcome outcome;
    QFutureWatcher<bool> watcher;
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &outcome,
                     [&outcome, &watcher] { outcome.settle(watcher.result()); });
    // Listing the interfaces is a blocking call, so it runs on the thread pool. It uses no local
    // of this coroutine and may therefore finish after the time-out has ended the wait.
    watcher.setFuture(QtConcurrent::run(anyInterfaceUp));
    // A listing that takes too long counts as connected, just as an empty one does.
    QCoro::Task<bool> waiting = outcome.wait(interfaceTimeoutMsecs, true);
    const bool present = co_await waiting;
    co_return present;
}

QCoro::Task<bool> hostResolves(QString host)
{
    Outcome outcome;
    // The outcome is also the context object: once it is destroyed, Qt no longer calls the lambda
    // that refers to it.
    const int lookup = QHostInfo::lookupHost(host, &outcome, [&outcome](const QHostInfo &info) {
        outcome.settle(info.error() == QHostInfo::NoError && !info.addresses().isEmpty());
    });
    QCoro::Task<bool> waiting = outcome.wait(lookupTimeoutMsecs, false);
    const bool resolved = co_await waiting;
    // Matters after a time-out, when the lookup may still be running.
    QHostInfo::abortHostLookup(lookup);
    co_return resolved;
}

// Host and port are taken by value because the coroutine can outlive the caller's arguments. A
// refused connection settles at once through errorOccurred; only a silent host uses up the
// time-out.
QCoro::Task<bool> tcpConnects(QString host, quint16 port, int timeoutMsecs)
{
    Outcome outcome;
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::connected, &outcome, [&outcome] { outcome.settle(true); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &outcome, [&outcome] { outcome.settle(false); });
    socket.connectToHost(host, port);
    QCoro::Task<bool> waiting = outcome.wait(timeoutMsecs, false);
    const bool connected = co_await waiting;
    // Drops the connection, or the attempt still under way, without a graceful close. Signals this
    // may raise change nothing, as the outcome is settled.
    socket.abort();
    co_return connected;
}

QCoro::Task<> pauseBeforeRetry()
{
    QCoro::Task<> sleeping = QCoro::sleepFor(pauseBetweenTries);
    co_await sleeping;
}

QCoro::Task<bool> internetReachable()
{
    using namespace NetworkDiagnosisSettings;
    const QStringList keys{QString::fromLatin1(probeAddressesKey), QString::fromLatin1(probePortKey)};
    QCoro::Task<QVariantMap> reading = readSettings(keys);
    const QVariantMap stored = co_await reading;
    QStringList addresses = stored.value(keys[0]).toStringList();
    // Blank entries are dropped first, so a list holding nothing else falls back to the defaults
    // as an unset one does.
    addresses.removeAll(QString());
    if (addresses.isEmpty())
        addresses = defaultProbeAddresses;
    bool isNumber = false;
    const int port = stored.value(keys[1]).toInt(&isNumber);
    // Port 0, 70000 or text that is no number gives the default port; the range check comes before
    // the cast, which would otherwise wrap 70000 to 4464.
    const quint16 probePort = isNumber && port > 0 && port < 65536 ? quint16(port) : quint16(defaultProbePort);
    // One address that accepts is enough. They are tried in turn, so each silent one adds its full
    // time-out.
    for (const QString &address : std::as_const(addresses)) {
        QCoro::Task<bool> probing = tcpConnects(address, probePort, probeTimeoutMsecs);
        if (co_await probing)
            co_return true;
    }
    co_return false;
}

} // namespace

QString networkStatusName(NetworkStatus status)
{
    switch (status) {
    case NetworkStatus::offline:
        return QStringLiteral("offline");
    case NetworkStatus::unknownHost:
        return QStringLiteral("unknownHost");
    case NetworkStatus::unreachable:
        return QStringLiteral("unreachable");
    case NetworkStatus::reachable:
        return QStringLiteral("reachable");
    case NetworkStatus::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString ConnectionDiagnosis::sentence() const
{
    switch (status) {
    case NetworkStatus::offline:
        return QStringLiteral("This device is not connected to the internet — check your Wi-Fi or cable and try again.");
    case NetworkStatus::unknownHost:
        return QStringLiteral("The internet is reachable but the server name ") + host
            + QStringLiteral(" cannot be found — check that the address is correct.");
    case NetworkStatus::unreachable:
        return host + QStringLiteral(" is not responding — the server may be down, or blocked by a firewall.");
    case NetworkStatus::reachable:
        return host
            + QStringLiteral(" is reachable, so the connection is fine. The sign-in did not complete — the login "
                             "window may have been closed, or the server refused the request. Please try again.");
    case NetworkStatus::unknown:
        break;
    }
    return QStringLiteral("The server may be inaccessible or down.");
}

QCoro::Task<ConnectionDiagnosis> diagnose(QString serverText)
{
    ConnectionDiagnosis result;
    const QUrl url = serverUrlFromText(serverText);
    // Without a host there is nothing to check, and the status stays unknown.
    result.host = url.host();
    if (result.host.isEmpty())
        co_return result;

    QCoro::Task<bool> listing = interfacePresent();
    if (!co_await listing) {
        result.status = NetworkStatus::offline;
        QUELVIO_LOG << "Connection diagnosis for " << result.host << ": no network interface";
        co_return result;
    }

    bool resolved = false;
    // A second try after a pause keeps one lost packet or a slow resolver from deciding the
    // result; success on the first try skips both.
    for (int attempt = 0; attempt < 2 && !resolved; ++attempt) {
        if (attempt > 0) {
            QCoro::Task<> waiting = pauseBeforeRetry();
            co_await waiting;
        }
        QCoro::Task<bool> resolving = hostResolves(result.host);
        resolved = co_await resolving;
    }

    bool connected = false;
    if (resolved) {
        // A port written in the URL wins, such as 3000; otherwise http gives 80 and any other
        // scheme 443.
        const quint16 port = quint16(url.port(url.scheme().compare(QLatin1StringView("http"), Qt::CaseInsensitive) == 0 ? 80 : 443));
        for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
            if (attempt > 0) {
                QCoro::Task<> waiting = pauseBeforeRetry();
                co_await waiting;
            }
            QCoro::Task<bool> connecting = tcpConnects(result.host, port, connectTimeoutMsecs);
            connected = co_await connecting;
        }
    }

    if (connected) {
        result.status = NetworkStatus::reachable;
    } else {
        // The internet is probed only after a failure. If no probe answers, the result is offline
        // even when the name was resolved. If one does, a resolved name means unreachable and an
        // unresolved one unknownHost.
        QCoro::Task<bool> probing = internetReachable();
        const bool internet = co_await probing;
        if (!internet)
            result.status = NetworkStatus::offline;
        else
            result.status = resolved ? NetworkStatus::unreachable : NetworkStatus::unknownHost;
    }
    QUELVIO_LOG << "Connection diagnosis for " << result.host << ": " << networkStatusName(result.status);
    co_return result;
}

QCoro::Task<QString> connectionFailureMessage(QString firstSentence, QString serverText)
{
    QCoro::Task<ConnectionDiagnosis> diagnosing = diagnose(serverText);
    const ConnectionDiagnosis diagnosis = co_await diagnosing;
    co_return firstSentence + QLatin1Char(' ') + diagnosis.sentence();
}

#include "NetworkDiagnosis.moc"
