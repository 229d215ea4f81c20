/*
 * Registers an account by walking the Community Solid Server's account API: the public index, a
 * new account, the index again with the account's token, the login and then the pod. The later
 * steps take their addresses from the controls in an index answer, and the token returned by
 * account creation authorises them, so the order is fixed. accountCall() sends each request. The
 * JSON helpers turn anything missing into an empty value, which the steps test before going on.
 */
#include "signin/CssAccountClient.h"

#include "core/Log.h"
#include "pod/transport/SecureChannel.h"
#include "pod/errors/PodErrors.h"
#include "pod/transport/PodHttpClient.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QHostAddress>

namespace {

// parsed tells an unusable body from a valid but empty object.
struct JsonAnswer {
    bool parsed = false;
    QJsonObject object;
};

JsonAnswer parseJson(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A JSON array counts as not parsed, since callers look up members by name.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return {true, document.object()};
}

QString stringAt(const QJsonObject &root, std::initializer_list<const char *> path)
{
    // toObject() on a missing or non-object value gives an empty object, so a path that breaks off
    // anywhere ends as an empty string. For {"controls": {}}, the path controls, password, create
    // gives "".
    QJsonValue value = root;
    for (const char *key : path)
        value = value.toObject().value(QLatin1StringView(key));
    return value.toString();
}

// Control URLs are absolute in practice; resolving keeps a relative one working too.
QUrl controlUrl(const QUrl &index, const QString &text)
{
    // Empty text needs its own case: resolving an empty URL would give the index address itself,
    // and callers could no longer tell that a control is missing.
    return text.isEmpty() ? QUrl() : index.resolved(QUrl(text));
}

QString bodyText(const QByteArray &body)
{
    return PodHttpClient::excerpt(body);
}

// One account API call. The request body holds the password, so only the method, the address and
// the status are ever logged.
QCoro::Task<PodResponse> accountCall(QByteArray method, QUrl url, QByteArray token, QByteArray body)
{
    // Checked on each call before a request is built, so it covers the control addresses named by
    // the server as well as the one the user typed.
    if (!SecureChannel::mayCarrySecrets(url))
        throw CssAccountException(
            QStringLiteral("%1 uses plain http, which would send your password unencrypted. Use its https:// address instead.")
                .arg(url.host()));
    PodRequest request;
    request.method = method;
    request.url = url;
    request.authenticated = false;
    request.headers.emplaceBack("Accept", "application/json");
    if (method == "POST")
        request.headers.emplaceBack("Content-Type", "application/json");
    // The first index request and the account creation have no token yet and go out without this
    // header.
    if (!token.isEmpty())
        request.headers.emplaceBack("Authorization", "CSS-Account-Token " + token);
    request.body = body;
    // Held in this coroutine's frame so that the client lives until the answer has arrived.
    const std::shared_ptr<PodHttpClient> http = PodHttpClient::create();
    QCoro::Task<PodResponse> sending = http->send(request);
    const PodResponse response = co_await sending;
    QUELVIO_LOG << "Account API: " << method << " " << url.toString() << " answered " << response.status;
    co_return response;
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The server says the e-mail is taken: 409, or a 400 whose message says a login already exists
// (other 400s, such as a malformed address, are not this).
bool emailTaken(const PodResponse &response)
{
    if (response.status == 409)
        return true;
    if (response.status != 400)
        return false;
    // A body that is not a JSON object is searched as plain text instead. A JSON object without a
    // "message" gives an empty string and so counts as not taken.
    const JsonAnswer answer = parseJson(response.body);
    const QString message = answer.parsed ? answer.object.value(QLatin1StringView("message")).toString()
                                          : QString::fromUtf8(response.body);
    return message.contains(QLatin1StringView("already"), Qt::CaseInsensitive);
}

} // namespace

QUrl serverUrlFromText(const QString &serverText)
{
    const QString text = serverText.trimmed();
    QUrl url(text);
    // "localhost:3000" parses as a scheme and a path; a text that names its scheme keeps it.
    if (url.host().isEmpty() && !text.contains(QLatin1StringView("://")))
        url = QUrl(QStringLiteral("https://") + text);
    return url;
}

QCoro::Task<QString> createCssAccount(QString email, QString password, QString podName, QString serverUrl)
{
    QUrl base = serverUrlFromText(serverUrl);
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    const QUrl index = base.resolved(QUrl(QStringLiteral(".account/")));
    const QString indexText = index.toString();

    // 1. The public index.
    PodResponse answer;
    bool reached = false;
    // Only this first call turns a PodError into "not supported", as nothing is known about the
    // server yet. A PodError from a later call passes on to the caller unchanged.
    try {
        QCoro::Task<PodResponse> fetching = accountCall("GET", index, {}, {});
        answer = co_await fetching;
        reached = true;
    } catch (const PodError &error) {
        QUELVIO_WARN << "Account API index not reached: " << error.message();
    }
    if (!reached)
        throw CssAccountApiNotSupportedException(QStringLiteral("Could not reach the account API at ") + indexText);
    if (answer.status != 200)
        throw CssAccountApiNotSupportedException(
            QStringLiteral("The server does not expose the CSS account API (HTTP %1 for %2)").arg(answer.status).arg(indexText));

    // 2. The account creation control.
    JsonAnswer json = parseJson(answer.body);
    if (!json.parsed)
        throw CssAccountApiNotSupportedException(QStringLiteral("Unexpected response from the account API at ") + indexText);
    const QUrl createAccount = controlUrl(index, stringAt(json.object, {"controls", "account", "create"}));
    // Empty when the path is absent from the index, which is how a server without account creation
    // shows itself.
    if (createAccount.isEmpty())
        throw CssAccountApiNotSupportedException(
            QStringLiteral("The server's account API does not support account creation (CSS v7+ is required)"));

    // 3. A new account and its token.
    QCoro::Task<PodResponse> creating = accountCall("POST", createAccount, {}, QByteArrayLiteral("{}"));
    answer = co_await creating;
    // Any 2xx status counts as success for the creating requests, while the index requests need
    // exactly 200.
    if (answer.status < 200 || answer.status > 299)
        throw CssAccountException(
            QStringLiteral("Account creation failed (HTTP %1): %2").arg(answer.status).arg(bodyText(answer.body)));
    // An unparsed body yields an empty object and therefore an empty token, so the test below
    // covers both a malformed answer and a missing field.
    const QByteArray token = stringAt(parseJson(answer.body).object, {"authorization"}).toUtf8();
    if (token.isEmpty())
        throw CssAccountException(QStringLiteral("Account creation did not return an authorization token"));

    // 4. The controls of the new account.
    QCoro::Task<PodResponse> listing = accountCall("GET", index, token, {});
    // The same address as in step 1, but the token makes the server answer for the new account,
    // with the controls the next steps need.
    answer = co_await listing;
    if (answer.status != 200)
        throw CssAccountException(QStringLiteral("Failed to fetch the authenticated account API index (HTTP %1): %2")
                                      .arg(answer.status)
                                      .arg(bodyText(answer.body)));
    json = parseJson(answer.body);
    if (!json.parsed)
        throw CssAccountApiNotSupportedException(QStringLiteral("Unexpected response from the account API at ") + indexText);
    const QUrl createPassword = controlUrl(index, stringAt(json.object, {"controls", "password", "create"}));
    // May be empty at this point; it is tested in step 6, so that a registration without a pod
    // does not depend on it.
    const QUrl createPod = controlUrl(index, stringAt(json.object, {"controls", "account", "pod"}));
    if (createPassword.isEmpty())
        throw CssAccountApiNotSupportedException(
            QStringLiteral("The server's account API does not provide password login controls (CSS v7+ is required)"));

    // 5. The e-mail and password login.
    QJsonObject login;
    login.insert(QLatin1StringView("email"), email);
    login.insert(QLatin1StringView("password"), password);
    QCoro::Task<PodResponse> registering = accountCall("POST", createPassword, token, compactJson(login));
    answer = co_await registering;
    // Has to come before the general status test, which would report a 409 or 400 as an ordinary
    // failure and lose the exception type that the registration dialog reacts to.
    if (emailTaken(answer))
        throw CssEmailAlreadyRegisteredException(
            QStringLiteral("An account with email \"%1\" is already registered on %2").arg(email, serverUrl));
    if (answer.status < 200 || answer.status > 299)
        throw CssAccountException(QStringLiteral("Failed to register email/password login (HTTP %1): %2")
                                      .arg(answer.status)
                                      .arg(bodyText(answer.body)));

    // 6. The pod.
    if (podName.isEmpty())
        co_return QString();
    // The account and its login already exist when this throws.
    if (createPod.isEmpty())
        throw CssAccountException(QStringLiteral("The server does not support Pod creation via the account API"));
    QJsonObject pod;
    pod.insert(QLatin1StringView("name"), podName);
    QCoro::Task<PodResponse> podding = accountCall("POST", createPod, token, compactJson(pod));
    answer = co_await podding;
    // Passing the strings to arg() together replaces the placeholders in one pass, so a "%2"
    // inside the pod name stays as it is. That form takes strings only, hence the converted
    // status.
    if (answer.status < 200 || answer.status > 299)
        throw CssAccountException(QStringLiteral("Failed to create Pod \"%1\" (HTTP %2): %3")
                                      .arg(podName, QString::number(answer.status), bodyText(answer.body)));
    // The Community Solid Server names the new pod's address "pod"; "url" is taken when a server sends it.
    const QJsonObject created = parseJson(answer.body).object;
    QString podUrl = created.value(QLatin1StringView("url")).toString();
    // With neither field present, the address stays empty and is returned that way, although the
    // pod request succeeded.
    if (podUrl.isEmpty())
        podUrl = created.value(QLatin1StringView("pod")).toString();
    QUELVIO_LOG << "Account API: created the pod " << podUrl;
    co_return podUrl;
}
