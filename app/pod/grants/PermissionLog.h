#pragma once

#include "pod/grants/GrantTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>

// The permission log of a pod: one entry per grant or revocation and recipient, appended by
// SPARQL updates that anyone may send. Its lines are claims, never proof of access.
namespace PermissionLog {

// The content the set-up writes.
[[nodiscard]] QString initialContent(const QString &fileUrl);

// "yyyyMMddTHHmmssSSS" in local time: the entry's subject. Later calls in one process never get
// an earlier or equal stamp, so entries written in one millisecond keep apart.
[[nodiscard]] QString nextStamp();
// The seven fields joined by ";". Throws PodError when a field holds ";".
[[nodiscard]] QString line(const PermissionLogEntry &entry);
// An entry without its time, which the append sets from the stamp.
[[nodiscard]] PermissionLogEntry entry(const QString &url, const QString &owner, const QString &type, const QString &granter,
                                       const QString &recipient, const QStringList &modes);

// The INSERT DATA update appending the line under the stamp.
[[nodiscard]] QString insertQuery(const QString &stamp, const QString &line);

// The entries of a log document, in stamp order. Lines with fewer than seven fields are skipped.
// Throws TurtleParseException.
[[nodiscard]] QList<PermissionLogEntry> read(const QString &turtle, const QString &fileUrl);

} // namespace PermissionLog
