/*
 * Turns the address a user typed into an OpenID issuer with one GET. getIssuer passes the body to
 * issuerInProfile, which picks the format from the body itself: whatever parses as JSON is read as
 * JSON-LD, anything else is searched as Turtle text. If neither way yields an issuer, the origin
 * of the typed address is returned.
 */
#include "pod/flows/IssuerDiscovery.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/transport/PodHttpClient.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace IssuerDiscovery {
namespace {

const QString issuerPredicate = QStringLiteral("http://www.w3.org/ns/solid/terms#oidcIssuer");

QString issuerInJsonLd(const QJsonDocument &document)
{
    // Expanded JSON-LD is an array of nodes; a lone object is wrapped so that one loop handles
    // both.
    QJsonArray nodes = document.isArray() ? document.array() : QJsonArray{document.object()};
    for (const QJsonValue &node : nodes) {
        // Only the full predicate IRI with an array value counts; a node with a compacted key or a
        // bare string yields an empty array and is passed over.
        const QJsonArray values = node.toObject().value(issuerPredicate).toArray();
        if (values.isEmpty())
            continue;
        const QJsonObject first = values.first().toObject();
        const QString id = first.value(QStringLiteral("@id")).toString();
        return id.isEmpty() ? first.value(QStringLiteral("@value")).toString() : id;
    }
    return {};
}

} // namespace

QString issuerInProfile(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // JSON without an issuer returns empty here and never reaches the Turtle search.
    if (error.error == QJsonParseError::NoError && (document.isArray() || document.isObject()))
        return issuerInJsonLd(document);
    // From solid:oidcIssuer <X> this captures X. It needs the literal prefix "solid:", so a
    // profile that spells out the whole predicate IRI does not match.
    static const QRegularExpression turtle(QStringLiteral(R"(solid:oidcIssuer\s+<([^>\s]+)>)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = turtle.match(QString::fromUtf8(body));
    return match.hasMatch() ? match.captured(1) : QString();
}

QCoro::Task<QString> getIssuer(std::shared_ptr<PodHttpClient> http, QString serverOrWebId)
{
    const QUrl url(serverOrWebId.trimmed());
    PodRequest request{"GET", url, {{"Accept", "application/ld+json, text/turtle;q=0.9"}}, {}, false};
    QCoro::Task<PodResponse> fetching = http->send(request);
    const PodResponse response = co_await fetching;
    if (response.status != 200)
        throw SolidAuthDiscoveryException(QStringLiteral("Failed to fetch WebID profile: HTTP %1").arg(response.status));
    const QString issuer = issuerInProfile(response.body);
    if (!issuer.isEmpty())
        co_return issuer;
    QUELVIO_LOG << "No OpenID provider named at " << url.toString() << "; using its origin";
    // Scheme, host and port stay, so a path such as /alice/card#me shrinks to a single slash.
    co_return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString() + u'/';
}

} // namespace IssuerDiscovery
