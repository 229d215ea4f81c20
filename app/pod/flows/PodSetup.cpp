/*
 * Prepares a pod for the application: folders first, then the encryption keys, then the remaining
 * files and ACLs. The checks on the sign-in, the key folder and the key file come before the first
 * write, so those refusals change nothing. A later failure stops the set-up midway; folders made
 * by then are recognised on the next run and skipped. Whether the key file exists decides if the
 * given security key is applied to existing keys or used to create new ones.
 */
#include "pod/flows/PodSetup.h"

#include "pod/errors/PodErrors.h"
#include "pod/grants/AclRules.h"
#include "pod/grants/PermissionLog.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/AclDocument.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

namespace PodSetup {
namespace {

QString lastSegment(const QString &url)
{
    // A folder keeps its slash: "a/b/" gives "b/", while "a/b.ttl" gives "b.ttl".
    return url.endsWith(u'/') ? url.section(u'/', -2, -2) + u'/' : url.section(u'/', -1);
}

// Who besides the owner may use what the set-up protects. Other installations always write to
// these places signed in, so signed-in agents suffice where a stranger must leave something.
AclRules setUpRules(const QString &aclUrl, const QString &owner)
{
    AclRules rules;
    rules.owner = owner;
    const QString name = lastSegment(aclUrl);
    // For "x/shared/.acl" the name is ".acl" and the folder "shared". The file names are tested
    // first, so they win over the folder they lie in. Append lets others add entries without
    // changing those already there.
    const QString folder = aclUrl.section(u'/', -2, -2);
    if (name == QLatin1StringView("public-key.ttl.acl"))
        rules.publicModes = {AccessMode::read};
    else if (name == QLatin1StringView("permissions-log.ttl.acl"))
        rules.authenticatedModes = {AccessMode::append};
    else if (folder == QLatin1StringView("notifications"))
        rules.authenticatedModes = {AccessMode::append};
    else if (folder == QLatin1StringView("shared"))
        rules.authenticatedModes = {AccessMode::read, AccessMode::write};
    return rules;
}

QCoro::Task<ResourceStatus> statusOf(PodSessionPtr session, QString url, bool isFile)
{
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url, isFile);
    const ResourceStatus status = co_await checking;
    // Any other status is an error and not a "missing", so nothing is created on the strength of a
    // failed check.
    if (status != ResourceStatus::exist && status != ResourceStatus::notExist)
        throw PodError(QStringLiteral("Can not check %1: the server refused or did not answer").arg(url));
    co_return status;
}

} // namespace

QCoro::Task<> initPod(PodSessionPtr session, QString securityKey, QStringList missingFolderUrls, QStringList missingFileUrls, bool updateMode)
{
    // A null session gives an empty owner as well, so it ends in the same exception as a session
    // without a WebID.
    const QString owner = session ? session->webId() : QString();
    if (owner.isEmpty())
        throw NotLoggedInException(QStringLiteral("Can not initialise POD without logging in"));
    const QString encDirUrl = getDirUrl(getEncDirPath(), owner);
    const QString encKeyUrl = getFileUrl(getEncKeyPath(), owner);
    const QString indKeyUrl = getFileUrl(getIndKeyPath(), owner);
    const QString pubKeyUrl = getFileUrl(getPubKeyPath(), owner);

    QCoro::Task<ResourceStatus> checkingFolder = statusOf(session, encDirUrl, false);
    const bool encDirExists = co_await checkingFolder == ResourceStatus::exist;
    bool keyFileExists = false;
    // The key file is looked for only in a folder that exists; otherwise it counts as missing
    // without a request.
    if (encDirExists) {
        QCoro::Task<ResourceStatus> checkingKeys = statusOf(session, encKeyUrl, true);
        keyFileExists = co_await checkingKeys == ResourceStatus::exist;
    }
    // Stops when the key folder is neither there nor among the folders to be created.
    if (!encDirExists && !missingFolderUrls.contains(encDirUrl))
        throw PodError(QStringLiteral("Can not initialise POD without creating %1").arg(encDirUrl));
    // Without this an update would go on to initPodKeys below and create fresh keys.
    if (updateMode && !keyFileExists)
        throw PodError(QStringLiteral("The encryption keys of this Pod were not found at %1, so it cannot be updated.").arg(encKeyUrl));

    for (const QString &folder : missingFolderUrls) {
        // A retry after a failed step finds some folders made already; a second POST would
        // make a differently named sibling.
        QCoro::Task<ResourceStatus> checking = statusOf(session, folder, false);
        if (co_await checking == ResourceStatus::exist)
            continue;
        QCoro::Task<> creating = PodResources::createResource(session, folder, {}, ResourceContentType::directory, false);
        co_await creating;
        // The folder gets its owner-only ACL before the keys are created further down.
        if (folder == encDirUrl) {
            // The salt and the verification value are nobody else's business.
            QCoro::Task<QString> protecting = PodResources::updateAclFileContent(session, folder, AclDocument::ownerOnly(folder, owner, false));
            co_await protecting;
        }
    }

    // New keys are made only when no key file was found. An exception from either branch ends the
    // set-up before the files below are written.
    if (keyFileExists) {
        QCoro::Task<> verifying = KeyManager::of(session).setSecurityKey(securityKey);
        co_await verifying;
    } else {
        QCoro::Task<> creatingKeys = KeyManager::of(session).initPodKeys(securityKey);
        co_await creatingKeys;
    }

    for (const QString &file : missingFileUrls) {
        // The key files belong to the step above; here they would be written with the initial
        // content meant for other files.
        if (file == encKeyUrl || file == indKeyUrl || file == pubKeyUrl)
            continue;
        if (file.endsWith(QLatin1StringView(".acl"))) {
            // Cuts the four characters of ".acl": "x/log.ttl.acl" protects the file "x/log.ttl",
            // and "x/shared/.acl" the folder "x/shared/", told apart by the final slash.
            const QString resource = file.chopped(4);
            const bool isFile = !resource.endsWith(u'/');
            QCoro::Task<QString> writing =
                PodResources::updateAclFileContent(session, file, AclDocument::write(resource, isFile, setUpRules(file, owner)));
            co_await writing;
        } else {
            QCoro::Task<> creating = PodResources::createResource(session, file, PermissionLog::initialContent(file).toUtf8(),
                                                                  ResourceContentType::turtleText, true, false);
            co_await creating;
        }
    }
}

} // namespace PodSetup
