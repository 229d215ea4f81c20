/*
 * Grants access to a resource in a pod: grantPermission resolves the name, fills in defaults and
 * turns exceptions into a fail status, while grant does the work. The order in grant carries the
 * meaning: arguments, security key and recipients' pods are checked first, then a default ACL is
 * added if needed, then the resource key is sealed for the recipients. Only after that are the
 * group file and the resource's ACL written, the sealed keys deposited or the file decrypted, and
 * the grant logged. A step moved forward could leave a refused grant half applied.
 */
#include "pod/grants/Grants.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/crypto/RsaKey.h"
#include "pod/grants/GrantErrors.h"
#include "pod/grants/GrantSteps.h"
#include "pod/grants/GrantText.h"
#include "pod/grants/GroupFile.h"
#include "pod/grants/PermissionLog.h"
#include "pod/grants/RecipientPods.h"
#include "pod/grants/SharedKeyFile.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/AclDocument.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtCore/QRegularExpression>

namespace Grants {
namespace {

using namespace GrantVocabulary;

// Filled by position in grantPermission, so the order of the fields matters. The url stays empty
// there until the name is resolved inside the try block.
struct GrantRequest {
    QString url;
    bool isFile = true;
    QString owner;
    // Used for the log entries, whereas the owner decides which pod the resource must be in and
    // who keeps full control in the ACL.
    QString granter;
    QString groupName;
    QStringList modeTexts;
    RecipientType type = RecipientType::none;
    QStringList recipients;
};

// A group's file may only replace an earlier group file, never another document of the data folder.
QCoro::Task<> requireGroupFileSlot(PodSessionPtr session, QString groupUrl)
{
    std::optional<QString> text;
    try {
        QCoro::Task<QByteArray> reading = PodResources::getResource(session, groupUrl);
        text = QString::fromUtf8(co_await reading);
    } catch (const ResourceNotExistException &) {
    }
    if (!text)
        co_return;
    // Text that does not parse leaves the map empty, so the type check below refuses it like any
    // other foreign document.
    TripleMap map;
    try {
        map = turtleToTripleMap(*text, groupUrl);
    } catch (const TurtleParseException &) {
    }
    const TripleValues types = map.values(GroupFile::groupIri(groupUrl), rdf + QStringLiteral("type"));
    if (!types.contains(TripleValue::iri(vcard + QStringLiteral("Group"))))
        throw PodError(QStringLiteral("%1 exists and is no group file; it is left as it is.").arg(groupUrl));
}

// The slot check comes first because the write replaces the whole file, including the earlier
// member list.
QCoro::Task<> writeGroupFile(PodSessionPtr session, QString groupUrl, QString owner, QStringList members)
{
    QCoro::Task<> checking = requireGroupFileSlot(session, groupUrl);
    co_await checking;
    QCoro::Task<bool> writing = RecipientPods::putText(session, groupUrl, GroupFile::write(groupUrl, members).toUtf8(), "text/turtle");
    co_await writing;
    // The pod server reads group files without credentials.
    AclRules readable;
    // The owner's modes keep their default of read, write and control; the public gets read only.
    readable.owner = owner;
    readable.publicModes = {AccessMode::read};
    QCoro::Task<> protecting = GrantSteps::writeAcl(session, groupUrl, true, readable);
    co_await protecting;
}

// The parameters are taken by value because the coroutine can be suspended long after the caller's
// own variables are gone. Expected obstacles come back as a status, while bad arguments and failed
// steps throw and become fail in grantPermission.
QCoro::Task<SolidFunctionCallStatus> grant(PodSessionPtr session, GrantRequest request)
{
    const QList<AccessMode> modes = GrantSteps::modesOf(request.modeTexts, request.isFile);
    if (modes.isEmpty())
        throw PodError(QStringLiteral("No access mode was given."));
    GrantText::requireWebId(request.owner, QStringLiteral("owner"));
    GrantText::requireWebId(request.granter, QStringLiteral("granter"));
    GrantSteps::requireInOwnersPod(request.url, request.owner);
    GrantSteps::requireUnprotected(request.url, request.isFile);
    // True when the recipients are WebIDs with pods of their own, which decides whether pods are
    // checked, keys sealed and recipients' logs written.
    const bool toPeople = request.type == RecipientType::individual || request.type == RecipientType::group;
    QString groupUrl;
    switch (request.type) {
    case RecipientType::individual:
        if (request.recipients.size() != 1)
            throw PodError(QStringLiteral("An individual grant names exactly one WebID, not %1.").arg(request.recipients.size()));
        break;
    case RecipientType::group:
        // The group file's address is derived from the owner's WebID, not the granter's. The
        // number of recipients is not limited here, so a group may also be empty.
        groupUrl = GroupFile::fileUrl(GroupFile::fileName(request.groupName), request.owner);
        break;
    case RecipientType::public_:
    case RecipientType::authUser:
        // Names passed along with a public or signed-in grant are dropped, so they can reach
        // neither the ACL nor the log.
        request.recipients.clear();
        break;
    case RecipientType::none:
        throw PodError(QStringLiteral("No recipient type was given."));
    }
    if (toPeople) {
        for (const QString &recipient : std::as_const(request.recipients))
            GrantText::requireWebId(recipient, QStringLiteral("recipient"));
    }
    // Required for each recipient type, including public grants.
    QCoro::Task<bool> unlocked = KeyManager::of(session).hasSecurityKey();
    if (!co_await unlocked)
        throw SecurityKeyNotAvailableException(QStringLiteral(
            "Security key is not available. Please ensure the security key is set before calling grantPermission()."));

    // Before the default ACL below, so that notInitialised always means nothing changed.
    if (toPeople) {
        // One recipient without an initialised pod ends the grant for all: if the second of three
        // fails, the first gets nothing either.
        for (const QString &recipient : std::as_const(request.recipients)) {
            QCoro::Task<bool> checking = RecipientPods::checkPodInitialised(session, recipient);
            if (!co_await checking)
                co_return SolidFunctionCallStatus::notInitialised;
        }
    }
    const QString aclUrl = getResAclFile(request.url, request.isFile);
    QCoro::Task<ResourceStatus> aclChecking = PodResources::checkResourceStatus(session, aclUrl);
    ResourceStatus aclStatus = co_await aclChecking;
    // The owner-only ACL is written only when the resource itself exists. Otherwise the status
    // stays notExist and the grant ends with noAclFound below, leaving no ACL behind for a missing
    // resource.
    if (aclStatus == ResourceStatus::notExist) {
        QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, request.url, request.isFile);
        if (co_await checking == ResourceStatus::exist) {
            QCoro::Task<QString> writing = PodResources::updateAclFileContent(session,
                request.url, AclDocument::ownerOnly(request.url, request.owner, request.isFile));
            co_await writing;
            aclStatus = ResourceStatus::exist;
        }
    }
    if (aclStatus != ResourceStatus::exist) {
        QUELVIO_LOG << "No ACL can be found for " << request.url;
        co_return SolidFunctionCallStatus::noAclFound;
    }
    // An ACL can be there while its resource is not, and that case skipped the existence check
    // above.
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, request.url, request.isFile);
    if (co_await checking != ResourceStatus::exist)
        throw PodError(QStringLiteral("%1 does not exist").arg(request.url));

    // Every recipient's key is sealed before anything changes, so a missing or bad public key
    // fails the grant while the pod is still as it was.
    QList<std::pair<QString, SharedKeyFile::Entry>> sealed;
    if (toPeople) {
        // A resource without an individual key leaves the sealed list empty, so such a grant
        // changes the ACL without depositing anything.
        QCoro::Task<std::optional<QByteArray>> finding = KeyManager::of(session).getIndividualKey(request.url);
        const std::optional<QByteArray> key = co_await finding;
        if (key) {
            const QString accessList = SharedKeyFile::accessList(request.modeTexts);
            for (const QString &recipient : std::as_const(request.recipients)) {
                QCoro::Task<RsaKey> reading = RecipientPods::readPublicKey(session, recipient);
                const RsaKey publicKey = co_await reading;
                // The same resource key is encrypted once per recipient with that recipient's own
                // public key, so each entry is of use to one person only.
                sealed.append({recipient, SharedKeyFile::encrypt(publicKey, request.url, accessList, *key)});
            }
        }
    }

    // Starts from the rules in force, so that the other agents, groups and classes survive the
    // rewrite.
    QCoro::Task<AclRules> reading = GrantSteps::readAclRules(session, request.url, request.isFile, request.owner);
    AclRules rules = co_await reading;
    bool unchanged = false;
    switch (request.type) {
    case RecipientType::individual: {
        const QString recipient = request.recipients.first();
        // Must be worked out before the assignment below, which would make the comparison true
        // each time. The new modes replace the old ones: Read and Write followed by a grant of
        // Read leaves Read.
        unchanged = rules.agents.contains(recipient) && GrantSteps::sameModes(*rules.agents.find(recipient), modes);
        rules.agents[recipient] = modes;
        break;
    }
    case RecipientType::group: {
        const QString iri = GroupFile::groupIri(groupUrl);
        unchanged = rules.groups.contains(iri) && GrantSteps::sameModes(*rules.groups.find(iri), modes);
        rules.groups[iri] = modes;
        // Written before the ACL that refers to it. If the slot holds a foreign document, the
        // exception leaves the resource's rules as they were.
        QCoro::Task<> writing = writeGroupFile(session, groupUrl, request.owner, request.recipients);
        co_await writing;
        break;
    }
    case RecipientType::public_:
        rules.publicModes = modes;
        break;
    case RecipientType::authUser:
        rules.authenticatedModes = modes;
        break;
    // Already rejected by the first switch; listed so that the switch names each recipient type.
    case RecipientType::none:
        break;
    }
    QCoro::Task<> writing = GrantSteps::writeAcl(session, request.url, request.isFile, rules);
    co_await writing;

    // The ACL is in force by now, so an exception from here on is reported as fail although access
    // has already changed.
    for (const auto &[recipient, entry] : std::as_const(sealed)) {
        QCoro::Task<> depositing = RecipientPods::depositSharedKey(session, recipient, request.url, entry, unchanged);
        co_await depositing;
    }
    // The public and the signed-in users have no single public key to seal for, so the file is
    // decrypted instead of its key being shared. Folders are left out.
    if (!toPeople && request.isFile) {
        QCoro::Task<> decrypting = GrantSteps::decryptInPlace(session, request.url);
        co_await decrypting;
    }

    // Decides how many log entries are written. A group of three gives three entries that all name
    // the group file, each directed to another member's pod; a public grant gives one entry naming
    // the agent class.
    QStringList logged = request.recipients;
    QString named;
    if (request.type == RecipientType::group)
        named = GroupFile::fileName(request.groupName);
    else if (request.type == RecipientType::public_)
        logged = {publicAgent};
    else if (request.type == RecipientType::authUser)
        logged = {authenticatedAgent};
    // An empty group would otherwise leave no trace; the blank recipient yields one entry, and the
    // check below keeps it from being taken for a pod.
    if (logged.isEmpty())
        logged = {QString()};
    for (const QString &recipient : std::as_const(logged)) {
        const PermissionLogEntry entry =
            PermissionLog::entry(request.url, request.owner, QStringLiteral("grant"), request.granter,
                                   named.isEmpty() ? recipient : named, request.modeTexts);
        const std::optional<QString> recipientPod = toPeople && !recipient.isEmpty() ? std::optional<QString>(recipient) : std::nullopt;
        QCoro::Task<> logging = GrantSteps::logEverywhere(session, entry, request.granter, recipientPod);
        co_await logging;
    }
    co_return SolidFunctionCallStatus::success;
}

} // namespace

// A name with a scheme is taken as a full address even when isFileUrl is false. The pattern needs
// "://", so "notes/a.ttl" and "c:/a.ttl" both count as paths and resolve in the pod of the WebID
// given.
QString resolveResourceUrl(const QString &fileName, bool isFile, bool isFileUrl, const QString &webId)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QString url;
    if (isFileUrl || scheme.match(fileName).hasMatch()) {
        url = fileName;
    } else {
        const QString path = normalizeFilePath(fileName);
        url = isFile ? getFileUrl(path, webId) : getDirUrl(path, webId);
    }
    // The ending slash marks a container, and the place of its ACL depends on it.
    if (!isFile && !url.endsWith(u'/'))
        url += u'/';
    return url;
}

QCoro::Task<SolidFunctionCallStatus> grantPermission(PodSessionPtr session, QString fileName, QString ownerWebId, QString groupName, QString granterWebId,
                                                     QStringList permissionList, RecipientType recipientType, QStringList recipients,
                                                     bool isFile)
{
    // Stands outside the try block, so an exception about a missing sign-in reaches the caller
    // instead of becoming fail.
    const QString me = GrantSteps::signedInWebId(session,
        QStringLiteral("User must be logged in to grant permissions. Please authenticate before calling grantPermission()."));
    // An empty owner or granter means the signed-in user.
    GrantRequest request{{}, isFile, ownerWebId.isEmpty() ? me : ownerWebId, granterWebId.isEmpty() ? me : granterWebId,
                         groupName, permissionList, recipientType, recipients};
    QString failure;
    try {
        // Relative names resolve in the signed-in user's pod, even when ownerWebId names someone
        // else.
        request.url = resolveResourceUrl(fileName, isFile, false, me);
        QCoro::Task<SolidFunctionCallStatus> granting = grant(session, request);
        // Awaited inside the try block because an exception thrown in the coroutine surfaces at
        // this point. The statuses notInitialised and noAclFound pass through unchanged.
        const SolidFunctionCallStatus status = co_await granting;
        co_return status;
    } catch (const QuelvioError &error) {
        failure = error.text();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    QUELVIO_WARN << "Could not grant " << permissionList.join(u',') << " on " << fileName << ": " << failure;
    co_return SolidFunctionCallStatus::fail;
}

} // namespace Grants
