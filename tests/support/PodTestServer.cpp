/*
 * Finds a running pod server through the environment, creates accounts on it over HTTP, and lets
 * ordinary test functions wait for the coroutines involved. Account creation is a chain of awaited
 * calls in which earlier answers supply the URLs and the token for later ones. The calls share one
 * sender, which returns any HTTP answer as a value and throws only when there is none. A failure
 * inside a task is stored in a shared end record and thrown again on the test's own stack once the
 * nested event loop has stopped.
 */
#include "PodTestServer.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopedPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <qcoro/qcoronetworkreply.h>

namespace QuelvioTest {

namespace {

constexpr int kTransferTimeoutMs = 30000;

// Each word is 32 random bits padded with zeros to 8 digits, so the length is fixed: 2 words give
// 16 characters, 4 give 32.
QString randomHex(int words)
{
    QString text;
    for (int i = 0; i < words; ++i)
        text += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return text;
}

// One call of the account API: a GET, or a POST of body. The token is the account's secret, so
// it never goes into a message.
QCoro::Task<QJsonObject> accountCall(QNetworkAccessManager &network, QUrl url, QByteArray token,
                                     std::optional<QJsonObject> body)
{
    // The URL, token and body are parameters by value, so they stay in the coroutine frame across
    // the co_await. The network manager is only a reference and must outlive the call.
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "CSS-Account-Token " + token);
    QByteArray verb = "GET";
    QByteArray payload;
    // An empty object still counts as a body: passing QJsonObject() sends a POST of {}, while
    // std::nullopt leaves the call a GET.
    if (body) {
        verb = "POST";
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    }
    auto sending = sendRequest(network, verb, request, payload);
    const HttpResponse response = co_await sending;

    // A body that is not JSON gives a null document, for which isObject() is false, so the two
    // checks below need no separate parse error.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QString where = QString::fromLatin1(verb) + QLatin1Char(' ') + url.toString();
    if (response.status < 200 || response.status > 299) {
        // A JSON error is reduced to its message member; for anything else the first 300 bytes of
        // the body keep the exception readable.
        const QString detail = document.isObject()
            ? document.object().value(QLatin1String("message")).toString()
            : QString::fromUtf8(response.body.left(300));
        throw PodTestError(QStringLiteral("%1 answered %2: %3").arg(where).arg(response.status).arg(detail).toStdString());
    }
    if (!document.isObject())
        throw PodTestError((where + QStringLiteral(" answered without a JSON object")).toStdString());
    co_return document.object();
}

// Follows the keys inwards. toObject() of a value that is no object gives an empty one, so a gap
// at any depth ends as an undefined value and meets the single check after the loop. An empty
// string is refused too. The error names the whole path, such as controls.account.create.
QString requireString(const QJsonObject &object, const QStringList &path)
{
    QJsonValue value = object;
    for (const QString &key : path)
        value = value.toObject().value(key);
    if (!value.isString() || value.toString().isEmpty())
        throw PodTestError(("the account API gave no " + path.join(QLatin1Char('.'))).toStdString());
    return value.toString();
}

// The folder of the fixture's server that ctest allocated to this test ("id:server1,slots:1"), or
// of the first one when ctest ran without the list of servers.
QString fixtureServerFolder()
{
    const QString servers = qEnvironmentVariable("QUELVIO_TEST_POD_SERVERS");
    if (servers.isEmpty())
        return {};
    QString id = QStringLiteral("server0");
    const QString allocation = qEnvironmentVariable("CTEST_RESOURCE_GROUP_0_PODS");
    // The id must fill a whole comma-separated entry: "id:server1,slots:1" gives server1, while
    // "grid:server1" does not match. An unset variable reads as empty text, matches nothing and
    // leaves server0.
    static const QRegularExpression allocated(QStringLiteral("(?:^|,)id:(server[0-9]+)(?:,|$)"));
    if (const QRegularExpressionMatch match = allocated.match(allocation); match.hasMatch())
        id = match.captured(1);
    return servers + QLatin1Char('/') + id;
}

} // namespace

// A missing header and one with an empty value both come back as an empty array.
QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString textFromEnvironment(const char *valueVariable, const char *fileVariable, const QString &fixtureFile,
                            const QString &service)
{
    // A variable set to nothing counts as unset here and for the file variable below. The direct
    // value is returned as it stands; only file contents are trimmed, which drops a final newline.
    const QString text = qEnvironmentVariable(valueVariable);
    if (!text.isEmpty())
        return text;
    QString path = qEnvironmentVariable(fileVariable);
    if (path.isEmpty()) {
        const QString server = fixtureServerFolder();
        if (server.isEmpty())
            throw PodTestError(QStringLiteral("no %1: run this test through ctest, or set %2").arg(service, QLatin1String(valueVariable)).toStdString());
        path = server + QLatin1Char('/') + fixtureFile;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PodTestError(QStringLiteral("cannot read %1: no PodServerStart test started the %2").arg(path, service).toStdString());
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The name is built from a hash because a web ID contains slashes. Writing the same account to the
// same folder again replaces its file. A file that cannot be opened ends the whole test process
// through qFatal instead of throwing.
QString writeToolProfile(const PodAccount &account, const QString &folder)
{
    QFile profile(folder + "/profile-" + QString::number(qHash(account.webId)) + ".json");
    if (!profile.open(QIODevice::WriteOnly))
        qFatal("could not write %s", qPrintable(profile.fileName()));
    profile.write(QJsonDocument(QJsonObject{{"webId", account.webId}, {"clientId", account.clientId}, {"clientSecret", account.clientSecret}})
                      .toJson());
    return profile.fileName();
}

QUrl podServerBaseUrl()
{
    const QString text = textFromEnvironment("QUELVIO_TEST_POD_BASE", "QUELVIO_TEST_POD_BASE_FILE", QStringLiteral("base-url"),
                                             QStringLiteral("test pod server"));
    const QUrl url(text, QUrl::StrictMode);
    // Any other host makes the server treat every signed-in request as anonymous.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != QLatin1String("localhost")
        || url.port() <= 0 || url.path() != QLatin1String("/"))
        throw PodTestError(("the test pod server's base URL must be http://localhost:PORT/, not " + text).toStdString());
    return url;
}

QCoro::Task<HttpResponse> sendRequest(QNetworkAccessManager &network, QByteArray verb,
                                      QNetworkRequest request, QByteArray body)
{
    // Zero means that no time-out is set. The default applies only if neither the request nor the
    // manager brings its own.
    if (request.transferTimeout() == 0 && network.transferTimeout() == 0)
        request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
    // The coroutine can resume from within a signal of the reply, where deleting it directly would
    // destroy the sender; deleteLater waits for the event loop.
    const QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> owner(reply);
    co_await reply;

    HttpResponse response;
    // Without an HTTP status the attribute is invalid and toInt() gives 0. A 404 or 500 is
    // non-zero and goes back to the caller as a normal response.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (response.status == 0) {
        // A transfer time-out shows up as a cancelled reply.
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError
            || reply->error() == QNetworkReply::TimeoutError;
        const QString reason = timedOut
            ? QStringLiteral("nothing arrived for %1 ms").arg(request.transferTimeout())
            : reply->errorString();
        throw PodTestError(QStringLiteral("%1 %2 got no HTTP answer: %3")
                               .arg(QString::fromLatin1(verb), request.url().toString(), reason)
                               .toStdString());
    }
    response.body = reply->readAll();
    for (const auto &[key, value] : reply->rawHeaderPairs())
        response.headers.append({key, value});
    co_return response;
}

QCoro::Task<PodAccount> createPodAccount(QNetworkAccessManager &network, QUrl base, QString namePrefix)
{
    PodAccount account;
    // Pod names become path segments: keep to lower-case letters, digits and dashes.
    const QString name = namePrefix + QLatin1Char('-') + randomHex(2);
    account.email = name + QStringLiteral("@example.org");
    account.password = randomHex(4);

    auto indexCall = accountCall(network, base.resolved(QUrl(QStringLiteral(".account/"))), {}, std::nullopt);
    const QJsonObject index = co_await indexCall;

    auto createCall = accountCall(network, QUrl(requireString(index, {"controls", "account", "create"})), {},
                                  QJsonObject());
    const QJsonObject created = co_await createCall;
    const QByteArray token = requireString(created, {"authorization"}).toUtf8();

    // Fetched with the new token, because the password, pod and credentials URLs used below are
    // read from this answer and not from the first index.
    auto controlsCall = accountCall(network, QUrl(requireString(index, {"controls", "main", "index"})), token,
                                    std::nullopt);
    const QJsonObject controls = co_await controlsCall;

    QJsonObject login;
    login.insert(QLatin1String("email"), account.email);
    login.insert(QLatin1String("password"), account.password);
    auto loginCall = accountCall(network, QUrl(requireString(controls, {"controls", "password", "create"})), token,
                                 login);
    // The answer is not needed, but awaiting it still stops the chain with an exception if the
    // login is refused.
    co_await loginCall;

    QJsonObject podRequest;
    podRequest.insert(QLatin1String("name"), name);
    auto podCall = accountCall(network, QUrl(requireString(controls, {"controls", "account", "pod"})), token,
                               podRequest);
    const QJsonObject pod = co_await podCall;
    account.webId = requireString(pod, {"webId"});
    account.podRoot = requireString(pod, {"pod"});

    // Comes after the pod call, since the credentials are requested for the web ID which that call
    // returned.
    QJsonObject credentialsRequest;
    credentialsRequest.insert(QLatin1String("name"), name + QStringLiteral("-credentials"));
    credentialsRequest.insert(QLatin1String("webId"), account.webId);
    auto credentialsCall = accountCall(
        network, QUrl(requireString(controls, {"controls", "account", "clientCredentials"})), token,
        credentialsRequest);
    const QJsonObject credentials = co_await credentialsCall;
    account.clientId = requireString(credentials, {"id"});
    account.clientSecret = requireString(credentials, {"secret"});

    auto discoveryCall = accountCall(
        network, base.resolved(QUrl(QStringLiteral(".well-known/openid-configuration"))), {}, std::nullopt);
    const QJsonObject discovery = co_await discoveryCall;
    account.issuer = requireString(discovery, {"issuer"});
    co_return account;
}

namespace detail {
// Catches everything, so the failure reaches the waiting test through the record. The error is
// stored before finish() marks the end, and finish() stands after the handler so that it runs on
// success and failure alike.
QCoro::Task<> captureError(QCoro::Task<> task, std::shared_ptr<TaskEnd> end)
{
    try {
        co_await task;
    } catch (...) {
        end->error = std::current_exception();
    }
    end->finish();
}

void awaitEnd(TaskEnd &end, std::chrono::milliseconds timeout, const char *file, int line)
{
    // A task may already have ended before this is called. Its finish() then had no loop to quit,
    // so entering one now would only wait for the timer.
    if (!end.done) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        end.waiting = &loop;
        timer.start(timeout);
        loop.exec();
        // The loop is about to be destroyed; a task that ends later must not call quit() on it.
        end.waiting = nullptr;
    }
    // The flag decides, not what stopped the loop: a task that finished just as the timer fired
    // still counts as finished.
    if (!end.done) {
        const QString message = QStringLiteral("the task did not finish within %1 ms").arg(timeout.count());
        // Recorded first, so the test fails even where a caller catches the exception.
        QTest::qFail(qPrintable(message), file, line);
        throw TaskTimeoutError(message.toStdString());
    }
    if (end.error)
        std::rethrow_exception(end.error);
}
} // namespace detail

void runTask(QCoro::Task<> task, std::chrono::milliseconds timeout, const char *file, int line)
{
    // Shared with the runner's frame, so a task that ends after awaitEnd has thrown still has a
    // valid record to write to.
    auto end = std::make_shared<detail::TaskEnd>();
    auto runner = detail::captureError(std::move(task), end);
    detail::awaitEnd(*end, timeout, file, line);
}

} // namespace QuelvioTest
