#pragma once

#include "pod/flows/OidcProvider.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <memory>
#include <qcoro/qcorotask.h>
#include <memory>

class PodHttpClient;

class LoopbackListener;

// Which client identifier the application signs in with. A provider on this machine cannot fetch
// a document from the public web, so there the application serves its own client identifier
// document from the loopback listener; elsewhere it uses the published document. When no
// document can be reached, it registers itself with the provider instead.
namespace ClientIdentity {

// Where the application serves its own document, next to the redirect URI.
inline constexpr const char *documentPath = "/client-profile.jsonld";

[[nodiscard]] QString loopbackClientId(const QUrl &redirectUri);
// The JSON-LD client identifier document for that identifier and redirect URI.
[[nodiscard]] QByteArray clientDocument(const QString &clientId, const QString &redirectUri);

// Picks the identifier for a sign-in at this provider: the loopback document for a provider on
// this machine, the configured document when it can be fetched, otherwise a registration.
// Throws SolidAuthDiscoveryException when none of these is possible.
QCoro::Task<QString> choose(std::shared_ptr<PodHttpClient> http, OidcProvider provider, QString configuredClientId, QString redirectUri);

// While the returned listener lives, the provider can fetch the loopback document (it does so at
// every token request). Null when the identifier is not served from here; when the port is held
// by another copy of the application, that copy serves the same document.
[[nodiscard]] std::shared_ptr<LoopbackListener> serve(const QString &clientId, const QString &redirectUri);
// Waits on the loopback redirect URI for the browser's return from ending the session, serving the
// document meanwhile when it is served from here; for ten minutes at most.
void serveUntilReturn(const QString &clientId, const QString &redirectUri);

} // namespace ClientIdentity
