/*
 * Builds the Turtle of an access control document that names a single agent, the owner, in three
 * authorizations, one per mode.
 */
#include "pod/resources/AclDocument.h"

#include "pod/errors/PodErrors.h"
#include "pod/resources/TurtleTripleMap.h"

namespace AclDocument {
namespace {
const QString acl = QStringLiteral("http://www.w3.org/ns/auth/acl#");
const QString rdfType = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
} // namespace

QString ownerOnly(const QString &resourceUrl, const QString &ownerWebId, bool isFile)
{
    if (ownerWebId.trimmed().isEmpty())
        throw PodError(QStringLiteral("Invalid owner WebID: cannot be empty"));
    // A container URL ends in "/", so its ACL sits inside it.
    const QString aclUrl = resourceUrl + QStringLiteral(".acl");
    TripleMap map;
    for (const char *mode : {"Read", "Write", "Control"}) {
        // For a container ending in "/logs/" the first subject ends in "/logs/.acl#Read".
        const QString subject = aclUrl + u'#' + QLatin1StringView(mode);
        map.add(subject, rdfType, TripleValue::iri(acl + QStringLiteral("Authorization")));
        map.add(subject, acl + QStringLiteral("accessTo"), TripleValue::iri(resourceUrl));
        // accessTo covers the container itself; without default, its contents would inherit
        // nothing from this document.
        if (!isFile)
            map.add(subject, acl + QStringLiteral("default"), TripleValue::iri(resourceUrl));
        map.add(subject, acl + QStringLiteral("agent"), TripleValue::iri(ownerWebId));
        map.add(subject, acl + QStringLiteral("mode"), TripleValue::iri(acl + QLatin1StringView(mode)));
    }
    const QString ownerDocument = ownerWebId.section(u'#', 0, 0) + u'#';
    return tripleMapToTurtle(map, {{QString(), aclUrl + u'#'}, {QStringLiteral("acl"), acl}, {QStringLiteral("c0"), ownerDocument}});
}

} // namespace AclDocument
