#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// Group files: a named list of WebIDs in the owner's data folder, named in ACLs by the absolute
// address of the file followed by "#me". The pod server reads them anonymously.
namespace GroupFile {

// The group name with every space replaced by "-" and ".ttl" appended. Throws PodError for an
// empty name or one holding ";" (it would shift the fields of log lines).
[[nodiscard]] QString fileName(const QString &groupName);

// The group file's URL for a name below the owner's data folder, or for a full URL.
[[nodiscard]] QString fileUrl(const QString &nameOrUrl, const QString &ownerWebId);
// How ACLs name the group of that file.
[[nodiscard]] QString groupIri(const QString &groupFileUrl);
// The name below the owner's data folder of a group IRI found in an ACL, or the IRI itself when
// it lies elsewhere.
[[nodiscard]] QString nameOfGroupIri(const QString &iri, const QString &ownerWebId);

[[nodiscard]] QString write(const QString &groupFileUrl, const QStringList &members);
// Every vcard:hasMember value, in file order. Throws TurtleParseException.
[[nodiscard]] QStringList readMembers(const QString &turtle, const QString &groupFileUrl);

} // namespace GroupFile
