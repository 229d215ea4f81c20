#pragma once

#include "pod/grants/GrantTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>

// Who holds which modes on one resource: the Web Access Control list as a value.
struct AclRules {
    QString owner;
    QList<AccessMode> ownerModes{AccessMode::read, AccessMode::write, AccessMode::control};
    // Third parties by WebID, and groups by the absolute IRI of their group ("…/Family.ttl#me").
    InsertionOrderedMap<QList<AccessMode>> agents;
    InsertionOrderedMap<QList<AccessMode>> groups;
    QList<AccessMode> publicModes;
    QList<AccessMode> authenticatedModes;
};

// One agent as an ACL names it, with the mode names of one authorization.
struct AclAgent {
    QString iri; // absolute
    QString agentType; // "agent", "agentClass" or "agentGroup"
    QStringList modes; // as written: "Read", …
};

namespace AclDocument {

// The ACL document for the rules, to be stored at the resource's ".acl". One authorization per
// mode that someone holds, in the order Read, Write, Control, Append. The owner always holds
// read, write and control, whatever ownerModes says. Throws PodError "Invalid owner WebID: cannot
// be empty" and "Owner WebID cannot also be in third party access list".
[[nodiscard]] QString write(const QString &resourceUrl, bool isFile, const AclRules &rules);

// Every agent of every authorization, in document order. Throws TurtleParseException.
[[nodiscard]] QList<AclAgent> readAgents(const QString &turtle, const QString &aclUrl);

// The rules of an ACL, leaving out `owner` and the agent written "card#me" (which the rewrite
// gives back its owner modes). Modes that are no access mode are dropped.
[[nodiscard]] AclRules readRules(const QString &turtle, const QString &aclUrl, const QString &owner);

} // namespace AclDocument
