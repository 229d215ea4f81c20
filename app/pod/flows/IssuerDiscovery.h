#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>
#include <memory>

class PodHttpClient;

// Finds the OpenID provider of a WebID or pod server address the user typed.
namespace IssuerDiscovery {

// Reads the solid:oidcIssuer of a profile body (JSON-LD or Turtle); empty when it names none.
[[nodiscard]] QString issuerInProfile(const QByteArray &body);

// GETs the address; without an issuer in the answer, the address's origin serves as issuer.
// Throws SolidAuthDiscoveryException when the profile cannot be fetched.
QCoro::Task<QString> getIssuer(std::shared_ptr<PodHttpClient> http, QString serverOrWebId);

} // namespace IssuerDiscovery
