/*
 * Builds fault rules as JSON objects and manages them on a proxy over its HTTP control interface.
 * A Fault carries the action and its settings; FaultProxy adds the method and path pattern, posts
 * the result and keeps the returned id, so that its rules can be removed later or at destruction.
 * The requests go through call(), which waits for the answer and turns a refusal into
 * PodTestError.
 */
#include "FaultInjection.h"

#include "PodTestServer.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

namespace QuelvioTest {

namespace {

QJsonObject action(const char *name)
{
    return {{QStringLiteral("action"), QLatin1String(name)}};
}

QUrl controlUrl()
{
    const QString text = textFromEnvironment("QUELVIO_TEST_FAULT_PROXY", "QUELVIO_TEST_FAULT_PROXY_FILE", QStringLiteral("fault-proxy"),
                                             QStringLiteral("fault proxy"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http"))
        throw PodTestError(("the fault proxy's control URL must be http://127.0.0.1:PORT/, not " + text).toStdString());
    return url;
}

} // namespace

Fault::Fault() : m_rule(action("pass")) {}

Fault::Fault(QJsonObject rule) : m_rule(std::move(rule)) {}

Fault Fault::respond(int status, HeaderList headers, QByteArray body)
{
    QJsonObject rule = action("respond");
    rule.insert(QStringLiteral("status"), status);
    // An array of pairs keeps the order and repeated names, which a JSON object would lose.
    QJsonArray pairs;
    for (const auto &[name, value] : headers)
        pairs.append(QJsonArray{QString::fromLatin1(name), QString::fromUtf8(value)});
    rule.insert(QStringLiteral("headers"), pairs);
    // The body travels as JSON text, so it has to be valid UTF-8 to arrive unchanged.
    rule.insert(QStringLiteral("body"), QString::fromUtf8(body));
    return Fault(rule);
}

Fault Fault::delay(std::chrono::milliseconds wait)
{
    QJsonObject rule = action("delay");
    rule.insert(QStringLiteral("delayMs"), qint64(wait.count()));
    return Fault(rule);
}

Fault Fault::hang()
{
    return Fault(action("hang"));
}

Fault Fault::reset()
{
    return Fault(action("reset"));
}

Fault Fault::applyThenDrop()
{
    return Fault(action("applyThenDrop"));
}

Fault Fault::applyThenHang()
{
    return Fault(action("applyThenHang"));
}

Fault Fault::truncateAnswer()
{
    return Fault(action("truncateAnswer"));
}

Fault Fault::cutBody(Cut where, bool holdClient)
{
    QJsonObject rule = action("cutBody");
    rule.insert(QStringLiteral("cut"), where == Cut::half ? QStringLiteral("half") : QStringLiteral("statement"));
    rule.insert(QStringLiteral("hold"), holdClient);
    return Fault(rule);
}

// Works on a copy, so one Fault can serve several rules. nth(3) sets skip to 2 and times to 1; a
// following times(2) replaces only times, which catches the third and fourth matching requests. In
// the other order nth() overwrites the count. n must be at least 1, or skip turns negative.
Fault Fault::nth(int n) const
{
    QJsonObject rule = m_rule;
    rule.insert(QStringLiteral("skip"), n - 1);
    rule.insert(QStringLiteral("times"), 1);
    return Fault(rule);
}

Fault Fault::times(int n) const
{
    QJsonObject rule = m_rule;
    rule.insert(QStringLiteral("times"), n);
    return Fault(rule);
}

// Returns the first value whose name matches in any case. A missing header gives an empty array.
QByteArray SeenRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FaultProxy::FaultProxy() : m_control(controlUrl()) {}

FaultProxy::~FaultProxy()
{
    // An exception must not leave a destructor, so a failed removal ends as a warning.
    try {
        clear();
    } catch (const PodTestError &error) {
        qWarning("Quelvio: the fault proxy kept rules of this test: %s", error.what());
    }
}

int FaultProxy::addRule(const QByteArray &method, const QUrl &resource, const Fault &fault)
{
    // Escaping makes dots and the like literal, and the anchors demand the whole path: without
    // them a rule for /a/card would also catch /a/card.acl. The encoded form keeps escapes such as
    // %20 in the pattern.
    return addPatternRule(method, u'^' + QRegularExpression::escape(resource.path(QUrl::FullyEncoded)) + u'$', fault);
}

int FaultProxy::addPatternRule(const QByteArray &method, const QString &pathPattern, const Fault &fault)
{
    QJsonObject rule = fault.rule();
    rule.insert(QStringLiteral("method"), QString::fromLatin1(method));
    rule.insert(QStringLiteral("path"), pathPattern);
    const int id = call("POST", QStringLiteral("rules"), rule).value(QStringLiteral("id")).toInt();
    // Reached only when the proxy accepted the rule; a refusal throws above and leaves nothing to
    // remove.
    m_rules.append(id);
    return id;
}

void FaultProxy::removeRule(int id)
{
    call("DELETE", QStringLiteral("rules/%1").arg(id));
    // Forgotten only after the proxy has confirmed, so a removal that threw can be tried again.
    m_rules.removeAll(id);
}

void FaultProxy::clear()
{
    // Ends because removeRule() takes the id off the list; if it throws, the remaining ids stay
    // listed.
    while (!m_rules.isEmpty())
        removeRule(m_rules.constLast());
}

int FaultProxy::hits(int id)
{
    return call("GET", QStringLiteral("rules/%1").arg(id)).value(QStringLiteral("hits")).toInt();
}

QList<SeenRequest> FaultProxy::seen(int id)
{
    QList<SeenRequest> requests;
    const QJsonArray list = call("GET", QStringLiteral("rules/%1").arg(id)).value(QStringLiteral("seen")).toArray();
    for (const QJsonValue &item : list) {
        const QJsonObject object = item.toObject();
        SeenRequest request{object.value(QStringLiteral("method")).toString().toLatin1(),
                            object.value(QStringLiteral("path")).toString(),
                            {}};
        for (const QJsonValue &pair : object.value(QStringLiteral("headers")).toArray())
            request.headers.append({pair[0].toString().toLatin1(), pair[1].toString().toUtf8()});
        requests.append(request);
    }
    return requests;
}

bool FaultProxy::waitForHit(int id, int count, std::chrono::milliseconds timeout)
{
    // The waiting happens in the proxy, within one request. The timeout is passed to call() as
    // well, so that its own limits leave room for it.
    const QString path = QStringLiteral("rules/%1?hits=%2&waitMs=%3").arg(id).arg(count).arg(timeout.count());
    return call("GET", path, {}, timeout).value(QStringLiteral("hits")).toInt() >= count;
}

QJsonObject FaultProxy::call(const QByteArray &verb, const QString &path, const QJsonObject &body,
                             std::chrono::milliseconds wait)
{
    QNetworkRequest request(m_control.resolved(QUrl(path)));
    QByteArray payload;
    if (!body.isEmpty()) {
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    }
    // The proxy answers at once, apart from the wait asked for.
    const auto limit = wait + std::chrono::seconds(10);
    // With waitForHit()'s default of 5 s, the transfer timeout is 15 s and runTask gets 16 s, so
    // the transfer gives up first.
    request.setTransferTimeout(int(limit.count()));
    const HttpResponse response = runTask(sendRequest(m_network, verb, request, payload), limit + std::chrono::seconds(1));
    // A body that is empty or not a JSON object gives an empty object here, from which callers
    // read 0 or empty strings.
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    if (response.status >= 300)
        throw PodTestError(QStringLiteral("the fault proxy refused %1 %2: %3")
                               .arg(QString::fromLatin1(verb), path, answer.value(QStringLiteral("message")).toString())
                               .toStdString());
    return answer;
}

} // namespace QuelvioTest
