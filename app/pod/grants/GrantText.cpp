/*
 * Checks and escapes text before it goes into Turtle, SPARQL or log lines, and splits IRIs at "#".
 * isWebId builds on isWritableIri, and requireWebId turns its answer into an exception.
 * sparqlString refuses nothing and escapes instead.
 */
#include "pod/grants/GrantText.h"

#include "pod/errors/PodErrors.h"
#include "pod/crypto/Crypto.h"

#include <QtCore/QUrl>

namespace GrantText {

bool isWritableIri(const QString &iri)
{
    // Unpaired surrogates are refused because they have no UTF-8 form. The character test covers
    // control characters, the space and whatever would end or break an IRI in angle brackets.
    return !iri.isEmpty() && iri.isValidUtf16() && std::none_of(iri.cbegin(), iri.cend(), [](QChar c) {
        return c.unicode() <= 0x20 || QStringView(u"<>\"{}|^`\\").contains(c);
    });
}

bool isWebId(const QString &webId)
{
    if (!isWritableIri(webId) || webId.contains(u';'))
        return false;
    const QUrl url(webId, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}

void requireWebId(const QString &webId, const QString &role)
{
    if (!isWebId(webId))
        throw PodError(QStringLiteral("The %1 \"%2\" is not a WebID: an absolute http or https address is needed.").arg(role, webId));
}

QString sparqlString(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    // One pass over the source keeps added backslashes from being escaped again: a"b becomes
    // "a\"b".
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '"':
            escaped += QStringLiteral("\\\"");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            escaped += c;
        }
    }
    escaped += u'"';
    return escaped;
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(Crypto::sha256(text.toUtf8()).toHex());
}

QString afterHash(const QString &text)
{
    // This cuts at the last "#", withoutFragment at the first: "x#a#b" gives "b" here and "x"
    // there.
    const qsizetype hash = text.lastIndexOf(u'#');
    return hash < 0 ? text : text.mid(hash + 1);
}

QString withoutFragment(const QString &url)
{
    const qsizetype hash = url.indexOf(u'#');
    return hash < 0 ? url : url.left(hash);
}

} // namespace GrantText
