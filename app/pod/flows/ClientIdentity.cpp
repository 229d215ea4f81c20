/*
 * Settles which client id this application signs in with, and serves the document behind that id
 * when it lives on this machine. choose tries three ways in order: the loopback document when
 * provider and redirect are both local, the configured document when it can be fetched, and
 * registration with the provider. serve hosts the loopback document for as long as a caller keeps
 * the listener, and serveUntilReturn holds one open after sign-out until the browser comes back or
 * time runs out.
 */
#include "pod/transport/SecureChannel.h"
#include "pod/flows/ClientIdentity.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/LoopbackListener.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/flows/SolidOidcConfig.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>

namespace ClientIdentity {
namespace {

// Keeps a listener open for as long as it lives.
class ListenerHold final : public QObject {
public:
    explicit ListenerHold(std::shared_ptr<LoopbackListener> listener) : m_listener(std::move(listener)) {}

private:
    std::shared_ptr<LoopbackListener> m_listener;
};

// Shared by registration and the hosted document, so both describe the same client. The auth
// method is "none" because an installed application cannot keep a secret; the redirect URI doubles
// as the place to return to after sign-out.
QJsonObject metadata(const QString &redirectUri)
{
    return QJsonObject{
        {QStringLiteral("client_name"), QStringLiteral("Quelvio")},
        {QStringLiteral("application_type"), QStringLiteral("native")},
        {QStringLiteral("redirect_uris"), QJsonArray{redirectUri}},
        {QStringLiteral("post_logout_redirect_uris"), QJsonArray{redirectUri}},
        {QStringLiteral("grant_types"), QJsonArray{QStringLiteral("authorization_code"), QStringLiteral("refresh_token")}},
        {QStringLiteral("response_types"), QJsonArray{QStringLiteral("code")}},
        {QStringLiteral("scope"), SolidOidcConfig::defaultScopes().join(u' ')},
        {QStringLiteral("token_endpoint_auth_method"), QStringLiteral("none")},
    };
}

QCoro::Task<bool> documentReachable(std::shared_ptr<PodHttpClient> http, QString clientId)
{
    PodRequest request{"GET", QUrl(clientId), {{"Accept", "application/ld+json, application/json"}}, {}, false, 10'000};
    try {
        QCoro::Task<PodResponse> fetching = http->send(request);
        const PodResponse response = co_await fetching;
        const QJsonObject document = QJsonDocument::fromJson(response.body).object();
        // A page that merely answers 200 is not enough: Solid-OIDC requires the document to name
        // its own URL as client_id, so the text must match exactly.
        co_return response.status == 200 && document.value(QStringLiteral("client_id")).toString() == clientId;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The client identifier document " << clientId << " cannot be fetched: " << failure.text();
    }
    co_return false;
}

QCoro::Task<QString> registerClient(std::shared_ptr<PodHttpClient> http, OidcProvider provider, QString redirectUri)
{
    const QByteArray body = QJsonDocument(metadata(redirectUri)).toJson(QJsonDocument::Compact);
    PodRequest request{"POST", provider.registrationEndpoint, {{"Content-Type", "application/json"}}, body, false};
    QCoro::Task<PodResponse> registering = http->send(request);
    const PodResponse response = co_await registering;
    const QString clientId = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("client_id")).toString();
    // The id is not kept here, so another call registers another client.
    if (response.status != 201 || clientId.isEmpty())
        throw SolidAuthDiscoveryException(QStringLiteral("The registration of this application at %1 failed (HTTP %2): %3")
                                              .arg(provider.registrationEndpoint.toString())
                                              .arg(response.status)
                                              .arg(PodHttpClient::excerpt(response.body)));
    co_return clientId;
}

} // namespace

QString loopbackClientId(const QUrl &redirectUri)
{
    // Takes just the port from the redirect: port 4400 gives localhost:4400 followed by
    // documentPath, and a URI without a port counts as 80. serve compares ids against this exact
    // text.
    return QStringLiteral("http://localhost:%1%2").arg(redirectUri.port(80)).arg(QLatin1StringView(documentPath));
}

QByteArray clientDocument(const QString &clientId, const QString &redirectUri)
{
    QJsonObject document = metadata(redirectUri);
    document.insert(QStringLiteral("@context"), QJsonArray{QStringLiteral("https://www.w3.org/ns/solid/oidc-context.jsonld")});
    document.insert(QStringLiteral("client_id"), clientId);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

QCoro::Task<QString> choose(std::shared_ptr<PodHttpClient> http, OidcProvider provider, QString configuredClientId, QString redirectUri)
{
    const QUrl redirect(redirectUri);
    // A provider elsewhere could not fetch a document from this machine's localhost, so both ends
    // must be local.
    if (SecureChannel::isLoopback(QUrl(provider.issuer)) && SecureChannel::isLoopback(redirect))
        co_return loopbackClientId(redirect);
    if (!configuredClientId.isEmpty()) {
        QCoro::Task<bool> checking = documentReachable(http, configuredClientId);
        if (co_await checking)
            co_return configuredClientId;
    }
    if (provider.registrationEndpoint.isEmpty())
        throw SolidAuthDiscoveryException(
            QStringLiteral("The provider %1 cannot reach this application's client identifier document and offers no registration.")
                .arg(provider.issuer));
    QCoro::Task<QString> registering = registerClient(http, provider, redirectUri);
    co_return co_await registering;
}

std::shared_ptr<LoopbackListener> serve(const QString &clientId, const QString &redirectUri)
{
    const QUrl redirect(redirectUri);
    if (clientId != loopbackClientId(redirect))
        return nullptr;
    // Weak, so that the holders of the listener decide how long the port stays open; while one of
    // them has it, later calls share it instead of binding the port again.
    static std::weak_ptr<LoopbackListener> serving;
    if (std::shared_ptr<LoopbackListener> running = serving.lock())
        return running;
    auto listener = std::make_shared<LoopbackListener>(quint16(redirect.port(80)));
    listener->serveDocument(QLatin1StringView(documentPath), "application/ld+json", clientDocument(clientId, redirectUri));
    // The listener is returned even when the port is taken, so a caller that needs it open must
    // ask isListening, as serveUntilReturn does.
    if (!listener->listen())
        QUELVIO_LOG << "Port " << redirect.port(80) << " is taken; another copy of Quelvio serves the client document";
    serving = listener;
    return listener;
}

void serveUntilReturn(const QString &clientId, const QString &redirectUri)
{
    const QUrl redirect(redirectUri);
    if (!SecureChannel::isLoopback(redirect))
        return;
    std::shared_ptr<LoopbackListener> listener = serve(clientId, redirectUri);
    // Null means a client id other than the loopback one: there is no document to serve, but the
    // browser still needs a page to return to.
    if (!listener) {
        listener = std::make_shared<LoopbackListener>(quint16(redirect.port(80)));
        (void)listener->listen();
    }
    if (!listener->isListening())
        return;
    listener->expectSignOutReturn(redirect.path());
    // The hold has no parent and is deleted by whichever timer fires first. It is also the context
    // of both timers, so the later one does not run on a deleted object.
    auto *wait = new ListenerHold(listener);
    // A moment after the return, so that the browser gets its page before the port closes.
    QObject::connect(listener.get(), &LoopbackListener::redirected, wait,
                     [wait] { QTimer::singleShot(std::chrono::seconds(2), wait, &QObject::deleteLater); });
    // Covers a user who never comes back from the provider's page; without it the hold would keep
    // the port open until the program ends.
    QTimer::singleShot(std::chrono::minutes(10), wait, &QObject::deleteLater);
}

} // namespace ClientIdentity
