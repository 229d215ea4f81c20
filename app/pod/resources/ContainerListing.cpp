/*
 * Turns the Turtle listing of a container into two lists, files and subfolders, with whatever
 * dates and sizes the server gave. parseContainerListing first gathers candidate IRIs from the
 * triples, each once, then lets memberName reject those that are no direct members, and finally
 * sorts the rest by type or trailing slash. Missing or unreadable metadata leaves a field without
 * a value and does not drop the member. An unusable member is skipped, while a body that cannot be
 * parsed fails the whole call.
 */
#include "pod/resources/ContainerListing.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/TurtleTripleMap.h"

#include <QtCore/QSet>
#include <algorithm>

namespace {

const QString rdfType = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
const QString ldp = QStringLiteral("http://www.w3.org/ns/ldp#");
const QString dcModified = QStringLiteral("http://purl.org/dc/terms/modified");
const QString posixMtime = QStringLiteral("http://www.w3.org/ns/posix/stat#mtime");
const QString posixSize = QStringLiteral("http://www.w3.org/ns/posix/stat#size");

bool hasType(const TripleValues &types, std::initializer_list<const char *> locals)
{
    return std::any_of(types.cbegin(), types.cend(), [&locals](const TripleValue &type) {
        return type.isIri() && std::any_of(locals.begin(), locals.end(), [&type](const char *local) {
                   return type.text() == ldp + QLatin1String(local);
               });
    });
}

// The member's segment as written, or nothing when the IRI is no direct member of the container.
std::optional<QString> memberName(const QString &container, const QString &iri)
{
    // The container ends in "/" here, so ".../notes2/a" is not taken for a member of ".../notes/".
    if (!iri.startsWith(container))
        return std::nullopt;
    QString name = iri.mid(container.size());
    // One slash is removed at most: "a/" becomes "a", while "a//" keeps a slash and is refused
    // below.
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('?')) || name.contains(QLatin1Char('#')))
        return std::nullopt;
    // The call serves as a check and its result is dropped, so the name keeps the server's
    // spelling: "a%20b" stays as it is, "a%2Fb" is refused.
    try {
        (void)canonicalPodPath(name);
    } catch (const InvalidPathException &) {
        return std::nullopt;
    }
    return name;
}

std::optional<QDateTime> modifiedOf(const TripleMap &map, const QString &iri)
{
    if (const auto modified = map.value(iri, dcModified)) {
        const QDateTime time = QDateTime::fromString(modified->text(), Qt::ISODateWithMs);
        // A date that cannot be read falls through to mtime instead of giving up.
        if (time.isValid())
            return time;
    }
    if (const auto mtime = map.value(iri, posixMtime)) {
        bool ok = false;
        // Whole seconds since 1970 in UTC; text with a fraction fails the conversion and gives no
        // time.
        const qint64 seconds = mtime->text().toLongLong(&ok);
        if (ok)
            return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    return std::nullopt;
}

std::optional<qint64> sizeOf(const TripleMap &map, const QString &iri)
{
    if (const auto size = map.value(iri, posixSize)) {
        bool ok = false;
        const qint64 bytes = size->text().toLongLong(&ok);
        // A negative or unreadable size gives none rather than 0, which would claim an empty file.
        if (ok && bytes >= 0)
            return bytes;
    }
    return std::nullopt;
}

QStringList namesOf(const QList<ContainerEntry> &entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const ContainerEntry &entry : entries)
        names.append(entry.name);
    return names;
}

} // namespace

QStringList ContainerListing::fileNames() const
{
    return namesOf(files);
}

QStringList ContainerListing::subDirNames() const
{
    return namesOf(subDirs);
}

ContainerListing parseContainerListing(const QString &body, const QString &containerUrl)
{
    // The slash matters for resolving relative IRIs: "a.ttl" against ".../notes" would become
    // ".../a.ttl", outside the container.
    const QString container = containerUrl.endsWith(QLatin1Char('/')) ? containerUrl : containerUrl + QLatin1Char('/');
    TripleMap map;
    try {
        map = turtleToTripleMap(body, container);
    } catch (const TurtleParseException &error) {
        throw TurtleParseException(QStringLiteral("The listing of ") + container + QStringLiteral(" could not be read. ")
                                   + error.message());
    }

    // Members named by ldp:contains come first, then any other described resource, once each.
    QStringList members;
    // The container starts out as known because listings usually describe it too, and it must not
    // become its own member.
    QSet<QString> known{container};
    const auto consider = [&members, &known](const QString &iri) {
        if (!known.contains(iri)) {
            known.insert(iri);
            members.append(iri);
        }
    };
    for (const TripleValue &member : map.values(container, ldp + QLatin1String("contains"))) {
        if (member.isIri())
            consider(member.text());
    }
    for (const auto &[subject, predicates] : map) {
        const TripleValues *types = predicates.find(rdfType);
        // Blank nodes have no URL to request, so they are passed over even when typed.
        if (types && !subject.startsWith(QLatin1String("_:"))
            && hasType(*types, {"Resource", "Container", "BasicContainer"}))
            consider(subject);
    }

    ContainerListing listing;
    for (const QString &iri : std::as_const(members)) {
        // Candidates come from the server's text and may point anywhere, so each is checked before
        // it becomes an entry.
        const std::optional<QString> name = memberName(container, iri);
        if (!name) {
            QUELVIO_LOG << "Leaving " << iri << " out of the listing of " << container << ": it is no direct member.";
            continue;
        }
        ContainerEntry entry{*name, iri, modifiedOf(map, iri), sizeOf(map, iri)};
        // Either sign is enough: a typed container without a trailing slash is a subfolder, and so
        // is an untyped IRI that has one.
        if (iri.endsWith(QLatin1Char('/')) || hasType(map.values(iri, rdfType), {"Container", "BasicContainer"}))
            listing.subDirs.append(std::move(entry));
        else
            listing.files.append(std::move(entry));
    }
    return listing;
}
