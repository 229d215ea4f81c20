#pragma once

#include "pod/resources/PodTypes.h"
#include "pod/resources/TurtleTripleMap.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// The outcome of a grant or a revocation. Grants return success, fail, notInitialised or
// noAclFound; revocations success or fail.
enum class SolidFunctionCallStatus { success, fail, notInitialised, noAclFound, aclFound, fileNotExists, notLoggedIn };

// "SolidFunctionCallStatus.success" and so on: the text form callers show in problem lines.
[[nodiscard]] QString statusText(SolidFunctionCallStatus status);
// "success" and so on.
[[nodiscard]] QString statusName(SolidFunctionCallStatus status);

// What one agent holds according to an ACL: the mode names as written ("Read", …) and how the
// ACL names the agent ("agent", "agentClass" or "agentGroup").
struct AgentPermissions {
    QStringList permissions;
    QString agentType;

    friend bool operator==(const AgentPermissions &, const AgentPermissions &) = default;
};

// Agent IRI (or group file name below the data folder) → its permissions, in ACL order.
using PermissionMap = InsertionOrderedMap<AgentPermissions>;

// One line of a permission log.
struct PermissionLogEntry {
    QString time; // yyyyMMddTHHmmss, local time
    QString url;
    QString owner;
    QString type; // "grant" or "revoke"
    QString granter;
    QString recipient;
    QString modes; // lower case, joined by ","
};

// The namespaces of the grant formats.
namespace GrantVocabulary {
inline const QString acl = QStringLiteral("http://www.w3.org/ns/auth/acl#");
inline const QString foaf = QStringLiteral("http://xmlns.com/foaf/0.1/");
inline const QString vcard = QStringLiteral("http://www.w3.org/2006/vcard/ns#");
inline const QString rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
inline const QString terms = QStringLiteral("http://purl.org/dc/terms/");
inline const QString publicAgent = QStringLiteral("http://xmlns.com/foaf/0.1/Agent");
inline const QString authenticatedAgent = QStringLiteral("http://www.w3.org/ns/auth/acl#AuthenticatedAgent");

// Below the vocabulary base, shared with the key files.
[[nodiscard]] QString solidTerms();
[[nodiscard]] QString data();
[[nodiscard]] QString logId();
[[nodiscard]] QString resourceId();
} // namespace GrantVocabulary
