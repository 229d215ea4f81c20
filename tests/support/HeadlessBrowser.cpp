/*
 * Signs in to a test server through its JSON account interface. open() records the URL and starts
 * drive() without waiting for it, so the outcome appears later, while the event loop runs, in
 * m_redirect, m_prompts or m_failure. drive() sends the authorization request, then asks for the
 * pending prompt, answers it and follows the location it gets, round after round, until that leads
 * out of the account pages. The shared cookie jar ties these requests into one session, and the
 * object must outlive a running sign-in.
 */
#include "HeadlessBrowser.h"

#include "PodTestServer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookieJar>
#include <QtNetwork/QTcpServer>

namespace QuelvioTest {
namespace {

QNetworkRequest jsonRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // drive() checks the 303 itself and reads the Location header; automatic following would hide
    // both.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    return request;
}

// A body that isn't a JSON object gives an empty one, so lookups in it yield empty strings. In
// drive() a lost prompt therefore ends as "unexpected prompt".
QJsonObject json(const HttpResponse &response)
{
    return QJsonDocument::fromJson(response.body).object();
}

} // namespace

HeadlessBrowser::HeadlessBrowser(QString email, QString password, Behaviour behaviour)
    : m_email(std::move(email)), m_password(std::move(password)), m_behaviour(behaviour),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setCookieJar(new QNetworkCookieJar(m_network.get()));
}

HeadlessBrowser::~HeadlessBrowser() = default;

bool HeadlessBrowser::open(const QUrl &url)
{
    m_opened.append(url);
    if (m_behaviour == Behaviour::cannotStart)
        return false;
    // An idle user still counts as a started browser, so the answer stays true. So does a page
    // without "/auth" in its path: it is recorded, but nothing is driven.
    if (m_behaviour != Behaviour::stayIdle && url.path().contains(QLatin1StringView("/auth")))
        drive(url);
    return true;
}

// Takes the URL by value because open() returns at the first suspension, when a reference to its
// argument could dangle. Nobody awaits the task, so exceptions are caught inside and kept as text
// in m_failure.
QCoro::Task<> HeadlessBrowser::drive(QUrl url)
{
    try {
        QCoro::Task<HttpResponse> authorizing = sendRequest(*m_network, "GET", jsonRequest(url));
        const HttpResponse start = co_await authorizing;
        if (start.status != 303)
            throw PodTestError("authorization request answered " + std::to_string(start.status));
        const QUrl account = url.resolved(QUrl(QStringLiteral("/.account/")));
        // Each round answers one prompt, so account, login and consent take three. The limit stops
        // a server that keeps prompting.
        for (int step = 0; step < 8; ++step) {
            QCoro::Task<HttpResponse> indexing = sendRequest(*m_network, "GET", jsonRequest(account));
            const QJsonObject controls = json(co_await indexing).value(QStringLiteral("controls")).toObject();
            const QJsonObject oidc = controls.value(QStringLiteral("oidc")).toObject();
            QCoro::Task<HttpResponse> prompting =
                sendRequest(*m_network, "GET", jsonRequest(QUrl(oidc.value(QStringLiteral("prompt")).toString())));
            const QString prompt = json(co_await prompting).value(QStringLiteral("prompt")).toString();
            m_prompts.append(prompt);
            QUrl target;
            QJsonObject body;
            if (prompt == QLatin1StringView("account")) {
                target = QUrl(controls.value(QStringLiteral("password")).toObject().value(QStringLiteral("login")).toString());
                body = {{QStringLiteral("email"), m_email}, {QStringLiteral("password"), m_password}, {QStringLiteral("remember"), true}};
            } else if (prompt == QLatin1StringView("login")) {
                target = QUrl(oidc.value(QStringLiteral("webId")).toString());
                QCoro::Task<HttpResponse> picking = sendRequest(*m_network, "GET", jsonRequest(target));
                const QJsonArray webIds = json(co_await picking).value(QStringLiteral("webIds")).toArray();
                // The first WebID is picked, so the account needs at least one.
                body = {{QStringLiteral("webId"), webIds.first().toString()}, {QStringLiteral("remember"), true}};
            } else if (prompt == QLatin1StringView("consent")) {
                target = QUrl(oidc.value(QStringLiteral("consent")).toString());
                body = {{QStringLiteral("remember"), true}};
            } else {
                throw PodTestError("unexpected prompt " + prompt.toStdString());
            }
            QNetworkRequest post = jsonRequest(target);
            post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QCoro::Task<HttpResponse> answering = sendRequest(*m_network, "POST", post, QJsonDocument(body).toJson());
            const HttpResponse answered = co_await answering;
            if (answered.status >= 300)
                throw PodTestError(prompt.toStdString() + " step answered " + std::to_string(answered.status));
            QCoro::Task<HttpResponse> continuing =
                sendRequest(*m_network, "GET", jsonRequest(QUrl(json(answered).value(QStringLiteral("location")).toString())));
            // This answer matters only for its Location header. An account page or no header at
            // all means that another round is needed; any other address is taken as the
            // application's redirect.
            const QUrl next = QUrl(QString::fromUtf8((co_await continuing).header("Location")));
            if (next.path().contains(QLatin1StringView("/.account/")) || next.isEmpty())
                continue;
            // Stored before the behaviour is checked, so that a test with skipRedirect can still
            // read the address that was not followed.
            m_redirect = next;
            if (m_behaviour == Behaviour::skipRedirect)
                co_return;
            QCoro::Task<HttpResponse> returning = sendRequest(*m_network, "GET", jsonRequest(next));
            const HttpResponse landed = co_await returning;
            if (landed.status != 200)
                throw PodTestError("the redirect answered " + std::to_string(landed.status));
            co_return;
        }
        throw PodTestError("the sign-in did not finish");
    } catch (const std::exception &error) {
        m_failure = QString::fromUtf8(error.what());
    }
}

QString freeRedirectUri()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. It has to be read while the probe listens; the
    // probe then closes on return, which lets the application listen there itself.
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://localhost:%1/redirect.html").arg(probe.serverPort());
}

} // namespace QuelvioTest
