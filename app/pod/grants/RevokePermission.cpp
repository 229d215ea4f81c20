/*
 * Takes one recipient's access to a pod resource away and clears up what the grant left behind.
 * revokePermission validates its input, drops the recipient from the ACL rules in memory, takes
 * back keys, writes the ACL, deletes a group file that nothing else uses, encrypts a file no
 * longer open to an agent class, and logs last. The steps build on each other: the key and
 * encryption decisions read the reduced rules, and an exception in one step leaves the later ones
 * undone. revokePermissionToRecipients runs this once for each agent in the resource's permission
 * map except the signed-in user.
 */
#include "pod/grants/Grants.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/grants/GrantSteps.h"
#include "pod/grants/GrantText.h"
#include "pod/grants/GroupFile.h"
#include "pod/grants/PermissionLog.h"
#include "pod/grants/RecipientPods.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"


namespace Grants {
namespace {

using namespace GrantVocabulary;

// An empty list with isGroupFile set means a readable file without valid members; with the flag
// unset there was nothing readable, and revokePermission then leaves the file alone.
struct GroupMembers {
    QStringList members;
    bool isGroupFile = false; // the file exists and reads as Turtle
};

// A missing or damaged file gives an empty group, so a revocation can still go on without it.
// Other failures, such as a refused read, are not caught here: revokePermission passes them on,
// while stillGranted logs them and continues.
QCoro::Task<GroupMembers> readGroup(PodSessionPtr session, QString groupUrl)
{
    GroupMembers group;
    try {
        QCoro::Task<QByteArray> reading = PodResources::getResource(session, groupUrl);
        const QString text = QString::fromUtf8(co_await reading);
        group.members = GroupFile::readMembers(text, groupUrl);
        // Set last, so it holds only when both the download and the parsing succeeded.
        group.isGroupFile = true;
    } catch (const ResourceNotExistException &) {
        QUELVIO_LOG << "The group file " << groupUrl << " does not exist";
    } catch (const TurtleParseException &error) {
        QUELVIO_WARN << "The group file " << groupUrl << " cannot be read: " << error.message();
    }
    // The members are later used as pod addresses and compared with ACL agents, so entries that
    // are no WebID are dropped here, once for both callers.
    QStringList valid;
    for (const QString &member : std::as_const(group.members)) {
        if (GrantText::isWebId(member))
            valid.append(member);
        else
            QUELVIO_LOG << "Skipping the member " << member << " of " << groupUrl << ": it is no WebID";
    }
    group.members = valid;
    co_return group;
}

// Whether an ACL other than the given resource's still names the group. The owner's log says
// where the group was granted; each such ACL is read to be sure. Unknown counts as used.
QCoro::Task<bool> groupStillUsed(PodSessionPtr session, QString groupUrl, QString exceptUrl, QString owner)
{
    // The log only supplies places to look. A grant that was revoked later still becomes a
    // candidate, and its ACL then decides.
    QList<PermissionLogEntry> entries;
    try {
        const QString logUrl = getFileUrl(getPermLogFilePath(), owner);
        QCoro::Task<QByteArray> reading = PodResources::getResource(session, logUrl);
        entries = PermissionLog::read(QString::fromUtf8(co_await reading), logUrl);
    } catch (const QuelvioError &error) {
        QUELVIO_WARN << "Keeping the group file " << groupUrl << ": the owner's permission log cannot be read: " << error.text();
        co_return true;
    }
    QStringList candidates;
    const QString podRoot = getPodRoot(owner);
    for (const PermissionLogEntry &entry : std::as_const(entries)) {
        // Grants outside the owner's pod are left out, and so is exceptUrl, the resource whose ACL
        // the caller has just rewritten. The last test keeps a resource granted several times from
        // having its ACL read more than once.
        if (entry.type != QLatin1String("grant") || entry.url == exceptUrl || !entry.url.startsWith(podRoot)
            || candidates.contains(entry.url))
            continue;
        // Log recipients can be people or agent classes as well as groups. One that yields no
        // group file URL leaves this false and does not end the scan.
        bool names = false;
        try {
            names = GroupFile::fileUrl(entry.recipient, owner) == groupUrl;
        } catch (const QuelvioError &) {
        }
        if (names)
            candidates.append(entry.url);
    }
    for (const QString &candidate : std::as_const(candidates)) {
        const QString aclUrl = getResAclFile(candidate);
        try {
            QCoro::Task<QByteArray> reading = PodResources::getResource(session, aclUrl);
            const QString text = QString::fromUtf8(co_await reading);
            for (const AclAgent &agent : AclDocument::readAgents(text, aclUrl)) {
                // The ACL may name the group by an IRI with a fragment, while groupUrl names the
                // file, so "team.ttl#members" has to match as "team.ttl".
                if (agent.agentType == QLatin1String("agentGroup") && GrantText::withoutFragment(agent.iri) == groupUrl)
                    co_return true;
            }
        } catch (const ResourceNotExistException &) {
            // The resource or its ACL is gone, and the grant with it.
        } catch (const QuelvioError &error) {
            QUELVIO_WARN << "Keeping the group file " << groupUrl << ": " << aclUrl << " cannot be read: " << error.text();
            // One ACL that cannot be read is enough to keep the file, since deleting a group still
            // named there would cut off its members.
            co_return true;
        }
    }
    co_return false;
}

// Those of the people who still hold a mode under the rules, themselves or through a group.
QCoro::Task<QStringList> stillGranted(PodSessionPtr session, AclRules rules, QStringList people)
{
    // Expects the rules with the revoked grant already removed; otherwise everybody would appear
    // to keep access through it. Only agent and group rules count here, not the public or
    // authenticated modes.
    QStringList kept;
    for (const QString &person : std::as_const(people)) {
        const QList<AccessMode> *modes = rules.agents.find(person);
        if (modes && !modes->isEmpty())
            kept.append(person);
    }
    for (const auto &[iri, modes] : rules.groups) {
        // Groups without modes give no access. Once everyone asked about is kept, no further group
        // file is fetched; with an empty people list, 0 equals 0 and none is read at all.
        if (modes.isEmpty() || kept.size() == people.size())
            continue;
        GroupMembers group;
        try {
            QCoro::Task<GroupMembers> reading = readGroup(session, GrantText::withoutFragment(iri));
            group = co_await reading;
        } catch (const QuelvioError &error) {
            QUELVIO_WARN << "Could not read the group " << iri << ": " << error.text();
        }
        for (const QString &member : std::as_const(group.members)) {
            // The second test keeps a person who is in two groups from being added twice, which
            // would upset the size comparison above.
            if (people.contains(member) && !kept.contains(member))
                kept.append(member);
        }
    }
    co_return kept;
}

QCoro::Task<> deleteGroupFile(PodSessionPtr session, QString groupUrl)
{
    // The file goes first. If that fails, the exception leaves its ACL in place, so the remaining
    // file does not lose its own access rules.
    QCoro::Task<> deleting = PodResources::deleteResource(session, groupUrl, ResourceContentType::turtleText);
    co_await deleting;
    // Servers that keep an ACL after its resource would hand it to the next file of that name.
    QCoro::Task<> unprotecting = PodResources::deleteAclForResource(session, groupUrl);
    co_await unprotecting;
}

// The public and authenticated-user key files of older installations held keys in the clear.
QCoro::Task<> removePublishedKey(PodSessionPtr session, QString url, QString owner, bool isPublic)
{
    const QString fileUrl = getFileUrl(isPublic ? getPubIndKeyPath() : getAuthUserIndKeyPath(), owner);
    QString text;
    try {
        QCoro::Task<QByteArray> reading = PodResources::getResource(session, fileUrl);
        text = QString::fromUtf8(co_await reading);
    } catch (const ResourceNotExistException &) {
        // Without the file no key was published, so there is nothing to take back.
        co_return;
    }
    TripleValues values;
    try {
        // Only keys stored under this resource are picked; those of other resources in the same
        // file stay.
        values = turtleToTripleMap(text, fileUrl).values(url, solidTerms() + QStringLiteral("encryptionKey"));
    } catch (const TurtleParseException &error) {
        // A damaged file of older installations must not stand in the way of a revocation.
        QUELVIO_WARN << "Could not read " << fileUrl << ": " << error.message();
        co_return;
    }
    if (values.isEmpty())
        co_return;
    // The URL is placed between angle brackets in the query as it is, so one with characters that
    // do not fit there would change the meaning of the update.
    if (!GrantText::isWritableIri(url))
        throw PodError(QStringLiteral("%1 cannot be named in a SPARQL update.").arg(url));
    QString query = QStringLiteral("PREFIX solidTerms: <%1>\nDELETE DATA {\n").arg(solidTerms());
    // DELETE DATA removes only triples that are spelled out, so each stored value gets its own
    // line. Two keys for one resource give two lines.
    for (const TripleValue &value : values)
        query += QStringLiteral("<%1> solidTerms:encryptionKey %2 .\n").arg(url, GrantText::sparqlString(value.text()));
    query += u'}';
    QCoro::Task<> updating = PodResources::updateFileByQuery(session, fileUrl, query);
    co_await updating;
}

} // namespace

// Returns fail only when the resource does not exist; other problems are thrown. All modes of the
// recipient are removed whatever permissionList holds, as that list only goes into the log entry.
QCoro::Task<SolidFunctionCallStatus> revokePermission(PodSessionPtr session, QString fileName, QString revokerWebId, QString ownerWebId,
                                                      QStringList permissionList, QString recipient, RecipientType recipientType,
                                                      bool isFile, bool isFileUrl)
{
    const QString me = GrantSteps::signedInWebId(session, QStringLiteral("Not logged in: cannot perform permission operation"));
    // An empty revoker or owner stands for the signed-in user, and both are checked as WebIDs
    // below, after the default is filled in.
    const QString revoker = revokerWebId.isEmpty() ? me : revokerWebId;
    const QString owner = ownerWebId.isEmpty() ? me : ownerWebId;
    const QString url = resolveResourceUrl(fileName, isFile, isFileUrl, me);
    GrantText::requireWebId(owner, QStringLiteral("owner"));
    GrantText::requireWebId(revoker, QStringLiteral("revoker"));
    GrantSteps::requireInOwnersPod(url, owner);
    GrantSteps::requireUnprotected(url, isFile);

    // Settled before anything is changed. A status that is neither exist, notExist nor forbidden
    // stops the revocation instead of being taken for a missing resource.
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url, isFile);
    const ResourceStatus status = co_await checking;
    if (status == ResourceStatus::notExist) {
        QUELVIO_LOG << "Cannot revoke access to " << url << ": it does not exist";
        co_return SolidFunctionCallStatus::fail;
    }
    if (status == ResourceStatus::forbidden)
        throw AccessForbiddenException(QStringLiteral("Access to %1 is not allowed").arg(url));
    if (status != ResourceStatus::exist)
        throw PodError(QStringLiteral("Unable to determine if %1 exists").arg(url));

    QStringList members;
    QString groupUrl;
    GroupMembers group;
    // People and groups are logged as the caller named them; the two agent classes are replaced by
    // their fixed agent names below.
    QString loggedRecipient = recipient;
    switch (recipientType) {
    case RecipientType::individual:
        GrantText::requireWebId(recipient, QStringLiteral("recipient"));
        members = {recipient};
        break;
    case RecipientType::group: {
        // Refused here because the log is written last: by then the access would be gone and the
        // entry could not be recorded.
        if (recipient.contains(u';'))
            throw PodError(QStringLiteral("The group \"%1\" holds \";\", which permission logs cannot carry.").arg(recipient));
        groupUrl = GroupFile::fileUrl(recipient, owner);
        QCoro::Task<GroupMembers> reading = readGroup(session, groupUrl);
        group = co_await reading;
        members = group.members;
        break;
    }
    case RecipientType::public_:
        loggedRecipient = publicAgent;
        break;
    case RecipientType::authUser:
        loggedRecipient = authenticatedAgent;
        break;
    case RecipientType::none:
        throw PodError(QStringLiteral("No recipient type was given."));
    }

    QCoro::Task<AclRules> reading = GrantSteps::readAclRules(session, url, isFile, owner);
    AclRules rules = co_await reading;
    // The change stays in memory until writeAcl. stillGranted gets these reduced rules, so its
    // answer describes the access people will have afterwards.
    switch (recipientType) {
    case RecipientType::individual:
        rules.agents.remove(recipient);
        break;
    case RecipientType::group:
        // Walks the key list, not the map, because entries are removed on the way. It does not
        // stop at the first match, since one group file can be named under several fragments.
        for (const QString &iri : rules.groups.keys()) {
            if (GrantText::withoutFragment(iri) == groupUrl)
                rules.groups.remove(iri);
        }
        break;
    case RecipientType::public_:
        rules.publicModes.clear();
        break;
    case RecipientType::authUser:
        rules.authenticatedModes.clear();
        break;
    case RecipientType::none:
        break;
    }

    // Keys go before the ACL: a recipient who keeps a key a moment longer has no access once the
    // ACL is rewritten, but never the other way round. Whoever still has access through another
    // grant keeps the key.
    QCoro::Task<QStringList> asking = stillGranted(session, rules, members);
    const QStringList keeping = co_await asking;
    // Members whose pod is set up. Only they can have a key removed, and only they get their own
    // pod passed to the logging at the end.
    QStringList initialised;
    for (const QString &member : std::as_const(members)) {
        QCoro::Task<bool> checkingPod = RecipientPods::checkPodInitialised(session, member);
        // The check answers false on errors too, so a pod that cannot be reached is skipped and
        // does not block the revocation for the others.
        if (!co_await checkingPod)
            continue;
        // Added before the test for another grant, so someone who keeps the key still has the
        // revocation logged.
        initialised.append(member);
        if (keeping.contains(member)) {
            QUELVIO_LOG << member << " keeps the key of " << url << ": another grant still gives access";
            continue;
        }
        QCoro::Task<> removing = RecipientPods::removeSharedKey(session, member, url);
        co_await removing;
    }
    // For these two types members is empty and the loop above did nothing; their keys were in one
    // file of the owner's pod.
    if (recipientType == RecipientType::public_ || recipientType == RecipientType::authUser) {
        QCoro::Task<> removing = removePublishedKey(session, url, owner, recipientType == RecipientType::public_);
        co_await removing;
    }

    // Up to here a failure leaves the ACL as it was. Once this succeeds the recipient's grant is
    // gone, even if a later step throws.
    QCoro::Task<> writing = GrantSteps::writeAcl(session, url, isFile, rules);
    co_await writing;

    // Only a readable group file inside the owner's data folder is a candidate for deletion;
    // groups kept elsewhere are never touched. The ACL must already be rewritten, so that this
    // resource no longer needs the group.
    if (recipientType == RecipientType::group && group.isGroupFile && groupUrl.startsWith(getDirUrl(getDataDirPath(), owner))) {
        QCoro::Task<bool> asking = groupStillUsed(session, groupUrl, url, owner);
        if (co_await asking) {
            QUELVIO_LOG << "Keeping the group file " << groupUrl << ": other grants still use it";
        } else {
            QCoro::Task<> deleting = deleteGroupFile(session, groupUrl);
            co_await deleting;
        }
    }

    if ((recipientType == RecipientType::public_ || recipientType == RecipientType::authUser) && isFile) {
        // Both classes must be without modes. If public access is revoked while signed-in users
        // may still read, the file stays readable for them and is encrypted only when that grant
        // goes too.
        if (rules.publicModes.isEmpty() && rules.authenticatedModes.isEmpty()) {
            QCoro::Task<> encrypting = GrantSteps::encryptInPlace(session, url);
            co_await encrypting;
        } else {
            QUELVIO_LOG << url << " stays in plaintext: another agent class still has access to it";
        }
    }

    // One element per member, empty for those without a usable pod. Three members of whom one is
    // not set up give three passes, one of them without a recipient pod.
    QList<std::optional<QString>> recipientPods;
    for (const QString &member : std::as_const(members))
        recipientPods.append(initialised.contains(member) ? std::optional<QString>(member) : std::nullopt);
    // Agent classes and groups without members would give no pass at all; the single empty element
    // makes sure the revocation is logged once.
    if (recipientPods.isEmpty())
        recipientPods.append(std::nullopt);
    for (const std::optional<QString> &pod : std::as_const(recipientPods)) {
        const PermissionLogEntry entry = PermissionLog::entry(url, owner, QStringLiteral("revoke"),
                                                                revoker, loggedRecipient, permissionList);
        QCoro::Task<> logging = GrantSteps::logEverywhere(session, entry, revoker, pod);
        co_await logging;
    }
    co_return SolidFunctionCallStatus::success;
}

// Works on the signed-in user's own resource, as both owner and revoker. The first exception ends
// the loop: recipients handled before it stay revoked and the rest keep their access.
QCoro::Task<SolidFunctionCallStatus> revokePermissionToRecipients(PodSessionPtr session, QString fileName, bool isFile, bool isFileUrl)
{
    const QString me = GrantSteps::signedInWebId(session, QStringLiteral("Not logged in: cannot perform permission operation"));
    const QString url = resolveResourceUrl(fileName, isFile, isFileUrl, me);
    try {
        QCoro::Task<PermissionMap> reading = readPermission(session, url, isFile, false, true);
        const PermissionMap map = co_await reading;
        int count = 0;
        for (const auto &[agent, held] : map) {
            // The signed-in user is in the map as well, and revoking that entry would lock the
            // owner out.
            if (agent == me)
                continue;
            QUELVIO_LOG << "Revoking permission for " << agent << "...";
            const RecipientType type = getRecipientType(held.agentType, agent);
            // The URL is resolved already, hence the final true; resolving it again as a file name
            // would give a different address.
            QCoro::Task<SolidFunctionCallStatus> revoking = revokePermission(session, url, me, me, held.permissions, agent, type, isFile, true);
            co_await revoking;
            ++count;
        }
        QUELVIO_LOG << "Revoked the access of " << count << " recipients to " << url;
    } catch (const QuelvioError &error) {
        QUELVIO_WARN << "Could not revoke the access to " << url << ": " << error.text();
        throw;
    }
    co_return SolidFunctionCallStatus::success;
}

} // namespace Grants
