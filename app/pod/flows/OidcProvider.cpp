#include "pod/flows/OidcProvider.h"

#include "pod/errors/PodErrors.h"
#include "pod/transport/PodHttpClient.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

QCoro::Task<OidcProvider> OidcProvider::discover(std::shared_ptr<PodHttpClient> http, QString issuer)
{
    QString base = issuer;
    if (!base.endsWith(u'/'))
        base += u'/';
    PodRequest request{"GET", QUrl(base + QStringLiteral(".well-known/openid-configuration")), {{"Accept", "application/json"}}, {}, false};
    QCoro::Task<PodResponse> fetching = http->send(request);
    const PodResponse response = co_await fetching;
    const QJsonObject document = QJsonDocument::fromJson(response.body).object();
    if (response.status != 200 || document.value(QStringLiteral("token_endpoint")).toString().isEmpty())
        throw SolidAuthDiscoveryException(
            QStringLiteral("The provider %1 has no usable OpenID configuration (HTTP %2).").arg(issuer).arg(response.status));
    auto url = [&document](const char *name) { return QUrl(document.value(QLatin1StringView(name)).toString()); };
    co_return OidcProvider{
        document.value(QStringLiteral("issuer")).toString(issuer),
        url("authorization_endpoint"),
        url("token_endpoint"),
        url("registration_endpoint"),
        url("pushed_authorization_request_endpoint"),
        url("end_session_endpoint"),
        url("revocation_endpoint"),
        document.value(QStringLiteral("prompt_values_supported")).toVariant().toStringList(),
    };
}
