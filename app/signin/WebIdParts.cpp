/*
 * Splits a WebID into host and first path segment with one regular expression.
 */
#include "signin/WebIdParts.h"

#include <QtCore/QRegularExpression>

std::optional<WebIdParts> WebIdParts::parse(const QString &webId)
{
    static const QRegularExpression pattern(QStringLiteral("^https?://([^/]+)/([^/]+)/"));
    const QRegularExpressionMatch match = pattern.match(webId);
    if (!match.hasMatch())
        return std::nullopt;
    return WebIdParts{match.captured(1), match.captured(2)};
}
