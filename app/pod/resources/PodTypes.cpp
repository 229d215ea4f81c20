/*
 * Translates between the data layer's enums and the words used in HTTP headers and Web Access
 * Control documents, and looks up recorded errors of a batch delete. Unknown access modes and
 * recipients throw PodError, while an unknown file type falls back to opaque bytes.
 */
#include "pod/resources/PodTypes.h"

#include "pod/errors/PodErrors.h"

#include <QtCore/QMimeDatabase>

namespace {

const QString aclNamespace = QStringLiteral("http://www.w3.org/ns/auth/acl#");
const QString octetStream = QStringLiteral("application/octet-stream");

// The local name of an ACL predicate; other vocabularies have no recipients.
QString aclLocalName(const QString &predicate)
{
    // The full IRI is tried first, then "acl:agent", then a bare "agent". A name from elsewhere,
    // such as "foaf:agent", gives an empty text, which matches no recipient and makes
    // getRecipientType throw.
    if (predicate.startsWith(aclNamespace))
        return predicate.mid(aclNamespace.size());
    if (predicate.startsWith(QLatin1String("acl:")))
        return predicate.mid(4);
    if (!predicate.contains(QLatin1Char(':')) && !predicate.contains(QLatin1Char('/')))
        return predicate;
    return {};
}

} // namespace

QString mediaTypeOf(ResourceContentType type, const QString &fileName)
{
    switch (type) {
    case ResourceContentType::turtleText:
        return QStringLiteral("text/turtle");
    case ResourceContentType::directory:
    case ResourceContentType::binary:
    case ResourceContentType::any:
        return octetStream;
    case ResourceContentType::auto_: {
        // "*/*" is not a media type a server can store and serve back; unknown bytes are opaque.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        // Only the extension is looked at, so the file need not exist: "photo.png" gives
        // "image/png", and an unknown extension gives the octet stream.
        return mime.isValid() && !mime.isDefault() ? mime.name() : octetStream;
    }
    }
    return octetStream;
}

AccessMode getAccessMode(const QString &text)
{
    const QString mode = text.toLower();
    if (mode == QLatin1String("read"))
        return AccessMode::read;
    if (mode == QLatin1String("write"))
        return AccessMode::write;
    if (mode == QLatin1String("control"))
        return AccessMode::control;
    if (mode == QLatin1String("append"))
        return AccessMode::append;
    throw PodError(QStringLiteral("Wrong access mode given\nMode: ") + text);
}

RecipientType getRecipientType(const QString &predicate, const QString &object)
{
    const QString name = aclLocalName(predicate);
    if (name == QLatin1String("agent"))
        return RecipientType::individual;
    if (name == QLatin1String("agentGroup"))
        return RecipientType::group;
    // This predicate needs its object to tell the public from signed-in users; another class falls
    // through to the exception.
    if (name == QLatin1String("agentClass")) {
        if (object == QLatin1String("http://xmlns.com/foaf/0.1/Agent"))
            return RecipientType::public_;
        if (object == aclNamespace + QLatin1String("AuthenticatedAgent"))
            return RecipientType::authUser;
    }
    throw PodError(QStringLiteral("No recipient is named by the predicate ") + predicate + QStringLiteral(" with the object ")
                   + object + QLatin1Char('.'));
}

QString BatchDeleteResult::errorFor(const QString &name) const
{
    // The first match wins; for a file and a folder of one name, the later error is reachable
    // through failures().
    for (const auto &[item, error] : m_failures) {
        if (item == name)
            return error;
    }
    return {};
}
