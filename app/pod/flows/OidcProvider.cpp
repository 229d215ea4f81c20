/*
 * Fetches a provider's discovery document and turns it into an OidcProvider, or throws
 * SolidAuthDiscoveryException. The checks run in a fixed order: the issuer address before any
 * request is sent, then the HTTP status and token endpoint, then the issuer the document names,
 * and last the transport of the endpoints. A provider is returned only once all of them have
 * passed.
 */
#include "pod/flows/OidcProvider.h"

#include "pod/errors/PodErrors.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/transport/SecureChannel.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

// Lets two spellings of an issuer compare equal, with and without the final slash, and gives a
// base to which the well-known path can be appended.
QString withTrailingSlash(QString url)
{
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

// Codes, tokens and client secrets go to these endpoints: each must be encrypted on the way or
// stay on this machine.
void requireSecureEndpoints(const OidcProvider &provider)
{
    for (const QUrl &endpoint : {provider.authorizationEndpoint, provider.tokenEndpoint, provider.registrationEndpoint,
                                 provider.pushedAuthorizationRequestEndpoint, provider.endSessionEndpoint, provider.revocationEndpoint}) {
        // An endpoint the document leaves out is an empty URL and is skipped here. Only the token
        // endpoint is known to be present afterwards, so callers have to test the others before
        // use.
        if (!endpoint.isEmpty() && !SecureChannel::mayCarrySecrets(endpoint))
            throw SolidAuthDiscoveryException(QStringLiteral("The provider %1 names %2, which uses plain http and would carry your sign-in "
                                                             "unencrypted; only https, or a provider on this machine, can be used.")
                                                  .arg(provider.issuer, endpoint.toString()));
    }
}

} // namespace

QCoro::Task<OidcProvider> OidcProvider::discover(std::shared_ptr<PodHttpClient> http, QString issuer)
{
    // The discovery document decides where the secrets go, so it must not be open to tampering.
    if (!SecureChannel::mayCarrySecrets(QUrl(issuer)))
        throw SolidAuthDiscoveryException(
            QStringLiteral("The provider %1 uses plain http, which would carry your sign-in unencrypted; only https, or a provider on this "
                           "machine, can be used.")
                .arg(issuer));
    const QString base = withTrailingSlash(issuer);
    PodRequest request{"GET", QUrl(base + QStringLiteral(".well-known/openid-configuration")), {{"Accept", "application/json"}}, {}, false};
    QCoro::Task<PodResponse> fetching = http->send(request);
    const PodResponse response = co_await fetching;
    // A body that is not a JSON object becomes an empty object, so it fails the token endpoint
    // test below instead of needing its own check.
    const QJsonObject document = QJsonDocument::fromJson(response.body).object();
    if (response.status != 200 || document.value(QStringLiteral("token_endpoint")).toString().isEmpty())
        throw SolidAuthDiscoveryException(
            QStringLiteral("The provider %1 has no usable OpenID configuration (HTTP %2).").arg(issuer).arg(response.status));
    // A document that names another issuer speaks for someone else (OpenID Connect Discovery 4.3).
    const QString named = document.value(QStringLiteral("issuer")).toString();
    // Apart from the final slash the comparison is exact, letter case included. A document without
    // an issuer gives "/" here and is refused too.
    if (withTrailingSlash(named) != base)
        throw SolidAuthDiscoveryException(
            QStringLiteral("The provider %1 says it is \"%2\"; it cannot be used for this sign-in.").arg(issuer, named));
    auto url = [&document](const char *name) { return QUrl(document.value(QLatin1StringView(name)).toString()); };
    // The values follow the declaration order of the struct; two swapped URLs would still compile.
    // The issuer is kept as the document spells it, which may differ from the argument by the
    // final slash.
    OidcProvider provider{
        named,
        url("authorization_endpoint"),
        url("token_endpoint"),
        url("registration_endpoint"),
        url("pushed_authorization_request_endpoint"),
        url("end_session_endpoint"),
        url("revocation_endpoint"),
        document.value(QStringLiteral("prompt_values_supported")).toVariant().toStringList(),
    };
    // Endpoints may lie on another host than the issuer, so the check at the top does not cover
    // them.
    requireSecureEndpoints(provider);
    co_return provider;
}
