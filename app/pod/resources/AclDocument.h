#pragma once

#include <QtCore/QString>

// Web Access Control documents as this application writes them.
namespace AclDocument {

// Only the owner's authorizations (read, write, control); for a container they also apply to
// everything inside it.
[[nodiscard]] QString ownerOnly(const QString &resourceUrl, const QString &ownerWebId, bool isFile);

} // namespace AclDocument
