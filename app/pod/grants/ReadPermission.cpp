/*
 * Answers questions about sharing without changing a pod: who holds access to a resource, whether
 * a pod is set up, and what the user's own log records. Reading permissions goes from the
 * resource's URL to its ACL, then agent by agent into an ordered map. The history reads the log
 * and filters its entries.
 */
#include "pod/grants/Grants.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/grants/AclRules.h"
#include "pod/grants/GrantSteps.h"
#include "pod/grants/GroupFile.h"
#include "pod/grants/PermissionLog.h"
#include "pod/grants/RecipientPods.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

namespace Grants {

QCoro::Task<PermissionMap> readPermission(PodSessionPtr session, QString fileName, bool isFile, bool isExternalRes, bool isFileUrl)
{
    const QString me = GrantSteps::signedInWebId(session, QStringLiteral("Not logged in: cannot perform permission operation"));
    // An external resource is treated like a full URL.
    const QString url = resolveResourceUrl(fileName, isFile, isFileUrl || isExternalRes, me);
    const QString aclUrl = getResAclFile(url, isFile);
    QCoro::Task<QByteArray> reading = PodResources::getResource(session, aclUrl);
    const QString turtle = QString::fromUtf8(co_await reading);
    // The owner is derived from the resource, not from the signed-in user, so groups in another
    // person's pod are shortened against that person's data folder.
    const QString owner = generateWebIdFromResourceUrl(url);
    PermissionMap map;
    for (const AclAgent &agent : AclDocument::readAgents(turtle, aclUrl)) {
        const QString key = agent.agentType == QLatin1String("agentGroup") ? GroupFile::nameOfGroupIri(agent.iri, owner) : agent.iri;
        // The first sight of an agent creates an empty entry and later ones add to it: read in one
        // place and write in another give both. The agent type is taken from the last one.
        AgentPermissions &held = map[key];
        held.permissions += agent.modes;
        held.agentType = agent.agentType;
    }
    co_return map;
}

QCoro::Task<bool> checkPodInitialised(PodSessionPtr session, QString webId)
{
    // The namespace qualifier matters: without it the function would call itself.
    QCoro::Task<bool> checking = RecipientPods::checkPodInitialised(session, webId);
    co_return co_await checking;
}

QCoro::Task<QList<PermissionLogEntry>> sharedResourcesHistory(PodSessionPtr session, QString filter)
{
    // Outside the try block, so a missing sign-in reaches the caller while a failed read does not.
    const QString me = GrantSteps::signedInWebId(session, QStringLiteral("User must be logged in to access shared resources."));
    const QString url = getFileUrl(getPermLogFilePath(), me);
    QList<PermissionLogEntry> kept;
    try {
        QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
        const QString text = QString::fromUtf8(co_await reading);
        for (const PermissionLogEntry &entry : PermissionLog::read(text, url)) {
            // A case-sensitive substring test; an empty filter keeps every entry.
            if (entry.url.contains(filter))
                kept.append(entry);
        }
    } catch (const QuelvioError &error) {
        QUELVIO_WARN << "Could not read the permission log " << url << ": " << error.text();
    }
    co_return kept;
}

} // namespace Grants
