/*
 * Judges a URL by its text alone, so the answer needs no network and can be had before a request
 * is built.
 */
#include "pod/transport/SecureChannel.h"

#include <QtNetwork/QHostAddress>

namespace SecureChannel {

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1StringView(".localhost"), Qt::CaseInsensitive))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool mayCarrySecrets(const QUrl &url)
{
    return url.scheme().compare(QLatin1StringView("http"), Qt::CaseInsensitive) != 0 || isLoopback(url);
}

} // namespace SecureChannel
