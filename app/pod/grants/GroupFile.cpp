/*
 * Names, addresses, writes and reads the Turtle files that hold a group's members. A group name
 * passes through fileName, fileUrl and groupIri to become the IRI used in an ACL, and
 * nameOfGroupIri leads back from that IRI to the file name. write and readMembers are the two ends
 * of the same format.
 */
#include "pod/grants/GroupFile.h"

#include "pod/errors/PodErrors.h"
#include "pod/grants/GrantText.h"
#include "pod/grants/GrantTypes.h"
#include "pod/resources/PodPaths.h"

#include <QtCore/QUrl>

namespace GroupFile {
namespace {

QString dataFolderUrl(const QString &ownerWebId)
{
    return getDirUrl(getDataDirPath(), ownerWebId);
}

bool hasScheme(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

} // namespace

QString fileName(const QString &groupName)
{
    if (groupName.trimmed().isEmpty())
        throw PodError(QStringLiteral("A group needs a name."));
    if (groupName.contains(u';'))
        throw PodError(QStringLiteral("The group name \"%1\" holds \";\", which permission logs cannot carry.").arg(groupName));
    QString name = groupName;
    // Each space is replaced on its own: "My Team" becomes "My-Team.ttl", and two spaces become
    // two hyphens.
    name.replace(u' ', u'-');
    return name + QStringLiteral(".ttl");
}

QString fileUrl(const QString &nameOrUrl, const QString &ownerWebId)
{
    if (hasScheme(nameOrUrl))
        return GrantText::withoutFragment(nameOrUrl);
    return getFileUrl(getDataDirPath() + u'/' + nameOrUrl, ownerWebId);
}

QString groupIri(const QString &groupFileUrl)
{
    return groupFileUrl + QStringLiteral("#me");
}

QString nameOfGroupIri(const QString &iri, const QString &ownerWebId)
{
    const QString folder = dataFolderUrl(ownerWebId);
    const QString file = GrantText::withoutFragment(iri);
    // An IRI outside the folder, or the folder itself with no name after it, comes back unchanged,
    // fragment included.
    if (!file.startsWith(folder) || file.size() == folder.size())
        return iri;
    // Decoding restores the readable name: "a%20b.ttl" becomes "a b.ttl".
    return QUrl::fromPercentEncoding(file.mid(folder.size()).toUtf8());
}

QString write(const QString &groupFileUrl, const QStringList &members)
{
    using namespace GrantVocabulary;
    const QString me = groupIri(groupFileUrl);
    TripleMap map;
    map.add(me, rdf + QStringLiteral("type"), TripleValue::iri(vcard + QStringLiteral("Group")));
    QList<TripleValue> values;
    for (const QString &member : members) {
        const TripleValue value = TripleValue::iri(member);
        // A repeated member is written once, at its first position.
        if (!values.contains(value))
            values.append(value);
    }
    // An empty group is still written as a vcard Group, just without hasMember.
    if (!values.isEmpty())
        map.set(me, vcard + QStringLiteral("hasMember"), values);
    return tripleMapToTurtle(map, {{QString(), groupFileUrl + u'#'}, {QStringLiteral("vcard"), vcard}});
}

QStringList readMembers(const QString &turtle, const QString &groupFileUrl)
{
    const TripleMap map = turtleToTripleMap(turtle, groupFileUrl);
    QStringList members;
    // Members are collected under every subject, not only "#me", so a file that names its group
    // differently can be read too.
    for (const auto &[subject, predicates] : map) {
        Q_UNUSED(subject);
        for (const auto &[predicate, values] : predicates) {
            if (predicate != GrantVocabulary::vcard + QStringLiteral("hasMember"))
                continue;
            for (const TripleValue &value : values) {
                if (!members.contains(value.text()))
                    members.append(value.text());
            }
        }
    }
    return members;
}

} // namespace GroupFile
