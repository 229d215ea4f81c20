/*
 * Builds the signed token that ties a request to the client's key. htuOf() normalises the URL,
 * make() puts it with the method, a random id and the time into a payload, and the RS256 signature
 * covers header and payload together. No state is kept between calls, so two calls with the same
 * arguments still differ in their jti.
 */
#include "pod/transport/DpopProof.h"

#include "pod/crypto/Crypto.h"
#include "pod/transport/DpopKeyManager.h"

#include <QtCore/QUuid>
#include <nlohmann/json.hpp>

namespace DpopProof {
namespace {

// What JavaScript's encodeURIComponent leaves alone.
const QByteArray uriComponentSafe = "-_.!~*'()";

QByteArray canonicalPath(const QString &path)
{
    const QList<QByteArray> segments = path.toUtf8().split('/');
    QList<QByteArray> canonical;
    canonical.reserve(segments.size());
    // Decoding before encoding gives one spelling per segment: `%7e` and `~` both end as `~`. The
    // split comes first, so an encoded slash stays inside its segment: `a%2fb` becomes `a%2Fb`,
    // not two segments.
    for (const QByteArray &segment : segments)
        canonical.append(QByteArray::fromPercentEncoding(segment).toPercentEncoding(uriComponentSafe));
    return canonical.join('/');
}

} // namespace

QString htuOf(const QUrl &url)
{
    QString htu = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.port() != -1)
        htu += u':' + QString::number(url.port());
    return htu + QString::fromLatin1(canonicalPath(url.path(QUrl::FullyEncoded)));
}

QByteArray make(const DpopKeyManager &keys, const QUrl &url, const QByteArray &method, const QByteArray &accessToken,
                const QDateTime &now)
{
    nlohmann::ordered_json header;
    header["alg"] = "RS256";
    header["typ"] = "dpop+jwt";
    header["jwk"] = nlohmann::ordered_json::parse(keys.publicJwk().toStdString());

    nlohmann::ordered_json payload;
    payload["htu"] = htuOf(url).toStdString();
    payload["htm"] = method.toUpper().toStdString();
    payload["jti"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
    payload["iat"] = (now.toMSecsSinceEpoch() + 500) / 1000;
    if (!accessToken.isEmpty())
        payload["ath"] = Crypto::base64Url(Crypto::sha256(accessToken)).toStdString();

    const QByteArray signingInput = Crypto::base64Url(QByteArray::fromStdString(header.dump())) + '.' +
                                    Crypto::base64Url(QByteArray::fromStdString(payload.dump()));
    return signingInput + '.' + Crypto::base64Url(keys.signingKey().signRs256(signingInput));
}

} // namespace DpopProof
