#pragma once

#include "pod/transport/PodSession.h"
#include "pod/grants/GrantTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <qcoro/qcorotask.h>

// Giving other people access to a resource of the user's pod and taking it back: the resource's
// ACL, the shared key in each recipient's pod and the permission logs of everyone involved.
namespace Grants {

// fileName: a path below the data folder, or a full URL. ownerWebId and granterWebId default to
// the signed-in user. permissionList: mode texts. recipients: the WebID (individual), the members
// (group); for public and authUser only the log names the agent class. Throws
// NotLoggedInException when nobody is signed in; every later failure is logged and gives fail.
QCoro::Task<SolidFunctionCallStatus> grantPermission(PodSessionPtr session, QString fileName, QString ownerWebId, QString groupName,
                                                     QString granterWebId, QStringList permissionList,
                                                     RecipientType recipientType, QStringList recipients, bool isFile = true);

// recipient: a WebID, a group file name below the data folder (or the group file's URL), or the
// agent class IRI. Gives fail when the resource does not exist; throws on HTTP failures.
QCoro::Task<SolidFunctionCallStatus> revokePermission(PodSessionPtr session, QString fileName, QString revokerWebId, QString ownerWebId,
                                                      QStringList permissionList, QString recipient,
                                                      RecipientType recipientType, bool isFile = true, bool isFileUrl = false);

// Revokes every agent of the resource's ACL except the signed-in user. Errors are logged and
// thrown again.
QCoro::Task<SolidFunctionCallStatus> revokePermissionToRecipients(PodSessionPtr session, QString fileName, bool isFile = true, bool isFileUrl = false);

// The permission map of the resource's ACL. Groups in the owner's data folder are named by their
// file name below it. Throws when the ACL cannot be read or parsed.
QCoro::Task<PermissionMap> readPermission(PodSessionPtr session, QString fileName, bool isFile, bool isExternalRes = false, bool isFileUrl = false);

// True when the shared folder exists in that WebID's pod; false on any error (logged).
QCoro::Task<bool> checkPodInitialised(PodSessionPtr session, QString webId);

// The entries of the user's own permission log whose resource contains the filter. Throws
// NotLoggedInException when nobody is signed in; a log that cannot be read gives none (logged).
QCoro::Task<QList<PermissionLogEntry>> sharedResourcesHistory(PodSessionPtr session, QString filter = {});

// The URL a grant or revocation works on.
[[nodiscard]] QString resolveResourceUrl(const QString &fileName, bool isFile, bool isFileUrl, const QString &webId);

} // namespace Grants
