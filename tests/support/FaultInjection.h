#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>

#include <chrono>
#include <utility>

// Faults on purpose between the tests and the PodServer fixture's server, through the fault proxy
// that sits on the server's base URL (tools/pod-server/lib/fault-proxy.cjs).
namespace QuelvioTest {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// What the proxy does to the requests a rule catches, and which of the matching requests it
// catches: every one unless nth() or times() narrow it.
class Fault {
public:
    // Passes requests on unchanged; the rule only counts and records them.
    Fault();

    // Answers without asking the server.
    static Fault respond(int status, HeaderList headers = {}, QByteArray body = {});
    // Waits, then passes the request on.
    static Fault delay(std::chrono::milliseconds wait);
    // Reads the request and never answers, keeping the connection open.
    static Fault hang();
    // Resets the connection before the server sees the request.
    static Fault reset();
    // The server applies the whole request, even when the client gives up meanwhile; then the
    // connection closes without its answer.
    static Fault applyThenDrop();
    // The server applies the whole request, even when the client gives up meanwhile; then the
    // answer never comes.
    static Fault applyThenHang();
    // The server applies the request; its status and headers arrive, then half of its body, then
    // the connection closes.
    static Fault truncateAnswer();
    // The request reaches the server with its full Content-Length but only part of its body, then
    // both connections close, as when the network drops in the middle of an upload: half of the
    // body, or up to the last Turtle statement of its first half (what still parses). With
    // holdClient the client's connection stays open and unanswered instead: a client that is
    // killed in mid-upload.
    enum class Cut { half, statement };
    static Fault cutBody(Cut where = Cut::half, bool holdClient = false);

    // Starts catching at the nth matching request (1 is the first) and catches that one only,
    // unless times() follows.
    [[nodiscard]] Fault nth(int n) const;
    // Catches n matching requests, then lets the rest pass.
    [[nodiscard]] Fault times(int n) const;

    [[nodiscard]] const QJsonObject &rule() const { return m_rule; }

private:
    explicit Fault(QJsonObject rule);

    QJsonObject m_rule;
};

// A request a rule matched, as it reached the proxy.
struct SeenRequest {
    QByteArray method;
    // With the query, as sent.
    QString path;
    HeaderList headers;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// The test's handle on the fault proxy. Rules match by method and path, so a rule on a fresh
// account's paths touches no other test, even when tests run at once. Each call waits for the
// proxy in a nested event loop; every failure throws PodTestError. Removes its rules when it goes.
class FaultProxy {
public:
    // Finds the control URL in QUELVIO_TEST_FAULT_PROXY (a proxy started by hand) or in the file
    // QUELVIO_TEST_FAULT_PROXY_FILE names, which the PodServer fixture writes.
    FaultProxy();
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    // A rule for requests with this method ("" for any) on exactly this resource's path; returns its id.
    int addRule(const QByteArray &method, const QUrl &resource, const Fault &fault);
    // A rule for requests whose path (without query) matches an ECMAScript regular expression.
    int addPatternRule(const QByteArray &method, const QString &pathPattern, const Fault &fault);
    void removeRule(int id);
    // Removes every rule this handle added.
    void clear();

    // How often the rule's fault took effect: for applyThenDrop and applyThenHang once the server
    // has answered, for hang once the whole request has arrived, for cutBody once both
    // connections are cut.
    [[nodiscard]] int hits(int id);
    // Every request the rule matched, caught or not, oldest first (the last 50).
    [[nodiscard]] QList<SeenRequest> seen(int id);
    // Waits until the rule has count hits; false when the time runs out first.
    [[nodiscard]] bool waitForHit(int id, int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    QJsonObject call(const QByteArray &verb, const QString &path, const QJsonObject &body = {},
                     std::chrono::milliseconds wait = std::chrono::milliseconds(0));

    QUrl m_control;
    QNetworkAccessManager m_network;
    QList<int> m_rules;
};

} // namespace QuelvioTest
