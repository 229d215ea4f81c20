/*
 * Drives the grant functions end to end: pods are created for several users, files are shared and
 * unshared through their sessions, and the outcome is read back from the pods. A test typically
 * writes a file as Alice, calls Grants, then checks access control entries, the recipient's shared
 * key entry, the permission logs and whether the recipient can still open the file. The helpers at
 * the top turn those stored documents into values that can be compared. The pods are created once
 * and live through the whole run, so tests use file names of their own and look up logs and key
 * entries by URL.
 */
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "pod/errors/PodErrors.h"
#include "pod/grants/GrantErrors.h"
#include "pod/grants/GrantTypes.h"
#include "pod/grants/Grants.h"
#include "pod/grants/GroupFile.h"
#include "pod/grants/SharedKeyFile.h"
#include "pod/keys/KeyFiles.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/flows/PodDeletion.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/transport/PodHttpClient.h"

#include <QtTest/QtTest>

using GrantTestPods::User;
using QuelvioTest::runTask;

// QTest::addColumn and QFETCH carry values in a QVariant, so both enums must be known to the meta
// type system before the data-driven tests can use them as columns.
Q_DECLARE_METATYPE(RecipientType)
Q_DECLARE_METATYPE(SolidFunctionCallStatus)

namespace {

// Each text is used when the pod is created. Alice's and Carol's are entered again after their key
// managers are cleared, and that second entry has to match the first.
const QString alicesKey = "alice's security key";
const QString bobsKey = "bob's security key";
const QString carolsKey = "carol's security key";

// Modes come back from readPermission capitalised and in this order, while the logs spell them in
// lower case. Comparing against the full list after a grant or revocation shows that the owner
// lost nothing.
const QStringList ownerModes{"Read", "Write", "Control"};

// The seven fields of every line of the user's permission log that names the URL, in stamp order.
QList<QStringList> logLines(const User &user, const QString &url)
{
    // The log is fetched with the user's own session, so the result is what that user finds in
    // their own pod.
    const QString logUrl = getFileUrl(getPermLogFilePath(), user.webId());
    const TripleMap map = turtleToTripleMap(QString::fromUtf8(runTask(PodResources::getResource(user.session, logUrl))), logUrl);
    // Callers compare whole lists in which a grant precedes its revocation, so the order is taken
    // from the sorted subjects and not from whatever order the map yields.
    QStringList subjects = map.keys();
    subjects.sort();
    QList<QStringList> lines;
    for (const QString &subject : subjects) {
        // One subject may carry several log values, so all of them are looked at.
        for (const TripleValue &value : map.values(subject, GrantVocabulary::data() + "log")) {
            // A log line is stored between angle brackets. Anything else under the same predicate
            // is passed over, because cutting off its first and last character would damage it.
            if (!value.text().startsWith('<') || !value.text().endsWith('>'))
                continue;
            // The brackets go first, then the semicolons separate the fields: "<t;u;v>" has seven
            // characters, mid(1, 5) leaves "t;u;v", and the split gives three fields.
            const QStringList fields = value.text().mid(1, value.text().size() - 2).split(';');
            // Field 0 is the time and field 1 the resource URL. value(1) gives an empty string
            // when a line has no second field, so a short line is skipped instead of read out of
            // range.
            if (fields.value(1) == url)
                lines.append(fields);
        }
    }
    return lines;
}

// The stored fields of the recipient's entry for the URL; empty when there is none.
SharedKeyFile::StoredFields sharedEntry(const User &recipient, const QString &url)
{
    const QString fileUrl = getFileUrl(getSharedKeyFilePath(), recipient.webId());
    // A recipient with whom nothing was shared may have no shared key file at all. That counts as
    // having no entry, so the status is asked before the file is fetched.
    if (runTask(PodResources::checkResourceStatus(recipient.session, fileUrl)) == ResourceStatus::notExist)
        return {};
    const auto entries = SharedKeyFile::read(QString::fromUtf8(runTask(PodResources::getResource(recipient.session, fileUrl))), fileUrl);
    // The entry id is built from the resource URL and the recipient's WebID together. value()
    // returns empty fields for an unknown id, which is what the isEmpty checks after a revocation
    // rely on.
    return entries.value(SharedKeyFile::entryId(url, recipient.webId()));
}

// Tells whether the server lets the user fetch the stored bytes; nothing is decrypted here. Just
// AccessForbiddenException means no. Other errors, such as one for a resource that does not exist,
// pass through and fail the test, so a false result is a real refusal.
bool canRead(const User &user, const QString &url)
{
    try {
        runTask(PodResources::getResource(user.session, url));
        return true;
    } catch (const AccessForbiddenException &) {
        return false;
    }
}

// Reads the stored text without decrypting it. An empty result means that the resource is not in
// the encrypted file format, so callers check for that before they compare two values.
QString storedIv(const User &owner, const QString &url)
{
    const auto file = KeyFiles::readEncryptedFile(runTask(PodResources::getResource(owner.session, url)), url);
    return file ? QString::fromLatin1(file->ivText) : QString();
}

// Builds the six fields that follow the time in a log line: resource, owner, grant or revoke, the
// user who acted, recipient, and the modes joined by commas. The order must stay that of the log.
QStringList expectedLine(const QString &url, const User &owner, const QString &type, const User &actor, const QString &recipient,
                         const QString &modes)
{
    return {url, owner.webId(), type, actor.webId(), recipient, modes};
}

// The fields after the time, which is checked on its own.
QList<QStringList> withoutTimes(const QList<QStringList> &lines)
{
    QList<QStringList> rest;
    for (const QStringList &fields : lines) {
        // A line with the wrong number of fields or an odd time is kept and marked, not dropped.
        // Its extra first field makes the list comparison fail and shows the whole line in the
        // failure message.
        if (fields.size() != 7 || !QRegularExpression("^\\d{8}T\\d{6}$").match(fields.first()).hasMatch())
            rest.append(QStringList{"malformed"} + fields);
        else
            rest.append(fields.mid(1));
    }
    return rest;
}

} // namespace

// Alice shares with Bob and Carol through the real pod server; Dave never set his pod up.
class TestGrants : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the test functions. Dave gets no security key, which leaves
    // his pod without the setup a recipient needs.
    void initTestCase()
    {
        setAppDirName("quelvio");
        m_dave = GrantTestPods::createUser("dave");
        m_carol = GrantTestPods::createUser("carol", carolsKey);
        m_bob = GrantTestPods::createUser("bob", bobsKey);
        m_alice = GrantTestPods::createUser("alice", alicesKey);
    }

    // Follows one grant through its whole life: closed, opened for Bob, closed again. At both
    // turns the access rules, Bob's key entry and the two logs are checked together, since a grant
    // has to change all of them.
    void individualGrantOpensTheFileAndRevocationClosesIt()
    {
        runTask(PodFiles::writePod(m_alice.session, "one.ttl", "<#a> <#b> \"secret one\"."));
        const QString url = m_alice.dataUrl("one.ttl");
        // Without this starting point, the successful read further down would not prove that the
        // grant was what opened the file.
        QVERIFY(!canRead(m_bob, url));

        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::individual, {m_bob.webId()})),
                 SolidFunctionCallStatus::success);
        // The first flag is true wherever a file is asked about and false in the folder test
        // below.
        PermissionMap map = runTask(Grants::readPermission(m_alice.session, url, true, false, true));
        // The keys are compared before the lookups because a failed QCOMPARE leaves the test
        // function. The two find results dereferenced next therefore point at entries that exist.
        QCOMPARE(map.keys(), QStringList({m_alice.webId(), m_bob.webId()}));
        QCOMPARE(*map.find(m_alice.webId()), (AgentPermissions{ownerModes, "agent"}));
        QCOMPARE(*map.find(m_bob.webId()), (AgentPermissions{{"Read"}, "agent"}));
        QCOMPARE(sharedEntry(m_bob, url).value("sharedKey").size(), 1);

        // Getting the plain text back shows that Bob received a working key as well as access.
        // canRead alone would be satisfied with the encrypted bytes.
        QCOMPARE(runTask(PodFiles::readPod(m_bob.session, url, PathType::absoluteUrl)), QString("<#a> <#b> \"secret one\"."));

        // Alice owns and grants, so her log is the owner's log too: one line there, one at Bob's.
        const QStringList grantLine = expectedLine(url, m_alice, "grant", m_alice, m_bob.webId(), "read");
        QCOMPARE(withoutTimes(logLines(m_alice, url)), QList<QStringList>{grantLine});
        QCOMPARE(withoutTimes(logLines(m_bob, url)), QList<QStringList>{grantLine});

        QCOMPARE(runTask(Grants::revokePermission(m_alice.session, url, {}, {}, {"read"}, m_bob.webId(), RecipientType::individual, true, true)),
                 SolidFunctionCallStatus::success);
        map = runTask(Grants::readPermission(m_alice.session, url, true, false, true));
        // Bob has to vanish from the map altogether; an entry left behind with an empty mode list
        // would fail here.
        QCOMPARE(map.keys(), QStringList{m_alice.webId()});
        QCOMPARE(*map.find(m_alice.webId()), (AgentPermissions{ownerModes, "agent"}));
        QVERIFY(!canRead(m_bob, url));
        QVERIFY(sharedEntry(m_bob, url).isEmpty());
        const QStringList revokeLine = expectedLine(url, m_alice, "revoke", m_alice, m_bob.webId(), "read");
        // The revocation is appended and the grant line stays, so both logs hold the two lines in
        // order of time.
        QCOMPARE(withoutTimes(logLines(m_alice, url)), (QList<QStringList>{grantLine, revokeLine}));
        QCOMPARE(withoutTimes(logLines(m_bob, url)), (QList<QStringList>{grantLine, revokeLine}));
    }

    // Two files are shared with the same group so that the life of the group file can be watched:
    // it has to survive the first revocation, because the second file still depends on it, and go
    // with the last one.
    void groupGrantReachesEveryMemberAndItsFileOutlivesOtherGrants()
    {
        runTask(PodFiles::writePod(m_alice.session, "first.ttl", "<#a> <#b> \"first\"."));
        runTask(PodFiles::writePod(m_alice.session, "second.ttl", "<#a> <#b> \"second\"."));
        const QString first = m_alice.dataUrl("first.ttl");
        const QString second = m_alice.dataUrl("second.ttl");
        const QStringList members{m_bob.webId(), m_carol.webId()};
        for (const QString &url : {first, second})
            QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, "Close Friends", {}, {"read"}, RecipientType::group, members)),
                     SolidFunctionCallStatus::success);

        // The server finds the group by the file's absolute address and reads it without credentials.
        const QString groupFile = m_alice.dataUrl("Close-Friends.ttl");
        // The access control file is read directly here, because the permission map reports the
        // group by its file name and would not reveal which address the server is given.
        const QString aclText = QString::fromUtf8(runTask(PodResources::getResource(m_alice.session, first + ".acl")));
        bool named = false;
        // The group is named by its file's URL plus the fragment "#me". One matching entry is
        // enough, and on failure the whole ACL text is printed.
        for (const AclAgent &agent : AclDocument::readAgents(aclText, first + ".acl"))
            named = named || (agent.agentType == "agentGroup" && agent.iri == groupFile + "#me");
        QVERIFY2(named, qPrintable(aclText));
        QCOMPARE(GrantTestPods::anonymousGet(groupFile).status, 200);
        const PermissionMap map = runTask(Grants::readPermission(m_alice.session, first, true, false, true));
        // The space in "Close Friends" became a hyphen and the extension was added. This file name
        // is the key in the map and also the recipient that a revocation has to be given.
        QCOMPARE(*map.find("Close-Friends.ttl"), (AgentPermissions{{"Read"}, "agentGroup"}));

        QCOMPARE(runTask(PodFiles::readPod(m_bob.session, first, PathType::absoluteUrl)), QString("<#a> <#b> \"first\"."));
        QCOMPARE(runTask(PodFiles::readPod(m_carol.session, second, PathType::absoluteUrl)), QString("<#a> <#b> \"second\"."));

        QCOMPARE(runTask(Grants::revokePermission(m_alice.session, first, {}, {}, {"read"}, "Close-Friends.ttl", RecipientType::group, true, true)),
                 SolidFunctionCallStatus::success);
        QVERIFY(!canRead(m_bob, first));
        QVERIFY(!canRead(m_carol, first));
        // Revoking from a group reaches into the members' own pods, so Carol's key entry for this
        // file must be gone while her entry for the second file is left to work.
        QVERIFY(sharedEntry(m_carol, first).isEmpty());
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_alice.session, groupFile)), ResourceStatus::exist);
        QCOMPARE(runTask(PodFiles::readPod(m_bob.session, second, PathType::absoluteUrl)), QString("<#a> <#b> \"second\"."));
        const QStringList revokeLine = expectedLine(first, m_alice, "revoke", m_alice, "Close-Friends.ttl", "read");
        // Carol's log also holds the grant line for this file, so the check looks for the
        // revocation among the lines instead of comparing the whole list.
        QVERIFY(withoutTimes(logLines(m_carol, first)).contains(revokeLine));

        QCOMPARE(runTask(Grants::revokePermission(m_alice.session, second, {}, {}, {"read"}, "Close-Friends.ttl", RecipientType::group, true, true)),
                 SolidFunctionCallStatus::success);
        // No grant names the group any more, so its file is expected to be removed along with the
        // last one.
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_alice.session, groupFile)), ResourceStatus::notExist);
        QVERIFY(!canRead(m_bob, second));
    }

    // Bob gets access in two ways, on his own and as a member of the group, and Carol just through
    // the group. Taking the group away must remove Carol's key but keep Bob's, until his own grant
    // is revoked as well.
    void aKeyStaysWhileAnotherGrantStillGivesAccess()
    {
        runTask(PodFiles::writePod(m_alice.session, "overlap.ttl", "<#a> <#b> \"overlap\"."));
        const QString url = m_alice.dataUrl("overlap.ttl");
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::individual, {m_bob.webId()})),
                 SolidFunctionCallStatus::success);
        // The group file becomes Overlap.ttl, which differs from the shared overlap.ttl in its
        // capital letter alone. They are two separate resources.
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, "Overlap", {}, {"read"}, RecipientType::group, {m_bob.webId(), m_carol.webId()})),
                 SolidFunctionCallStatus::success);

        QCOMPARE(runTask(Grants::revokePermission(m_alice.session, url, {}, {}, {"read"}, "Overlap.ttl", RecipientType::group, true, true)),
                 SolidFunctionCallStatus::success);
        // Access and key are both needed for this read, so it would fail if the group revocation
        // had dropped Bob's entry from his shared key file.
        QCOMPARE(runTask(PodFiles::readPod(m_bob.session, url, PathType::absoluteUrl)), QString("<#a> <#b> \"overlap\"."));
        QVERIFY(!canRead(m_carol, url));
        QVERIFY(sharedEntry(m_carol, url).isEmpty());

        QCOMPARE(runTask(Grants::revokePermission(m_alice.session, url, {}, {}, {"read"}, m_bob.webId(), RecipientType::individual, true, true)),
                 SolidFunctionCallStatus::success);
        QVERIFY(!canRead(m_bob, url));
        QVERIFY(sharedEntry(m_bob, url).isEmpty());
    }

    // The rows vary who is granted access, whether the file uses a folder's key, and whether the
    // content is Turtle. The last column is the media type the opened file must be served with;
    // the third row expects plain text although the file name ends in .ttl.
    void classGrantDecryptsInPlaceAndRevocationEncryptsAgain_data()
    {
        QTest::addColumn<RecipientType>("type");
        QTest::addColumn<QString>("folderKey");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QByteArray>("mediaType");
        QTest::newRow("public, own key") << RecipientType::public_ << QString() << "<#a> <#b> \"for everyone\"." << QByteArray("text/turtle");
        QTest::newRow("public, folder key") << RecipientType::public_ << "open" << "<#a> <#b> \"folder\"." << QByteArray("text/turtle");
        QTest::newRow("signed-in users, no Turtle inside")
            << RecipientType::authUser << QString() << "{\"format\":\"quelvio-media\",\"version\":1,\"name\":\"a.jpg\"}\nAAEC"
            << QByteArray("text/plain");
    }

    // A class of users has no pod to put a key into, so the file itself has to be stored as plain
    // text while the grant lasts and be encrypted again when it ends.
    void classGrantDecryptsInPlaceAndRevocationEncryptsAgain()
    {
        QFETCH(RecipientType, type);
        QFETCH(QString, folderKey);
        QFETCH(QString, content);
        QFETCH(QByteArray, mediaType);
        // The row name makes the file name unique: "public, folder key" becomes
        // "class-public-folder-key.ttl" once spaces are hyphens and the comma is removed.
        const QString name = QString("class-%1.ttl").arg(QTest::currentDataTag()).replace(' ', '-').remove(',');
        const QString path = folderKey.isEmpty() ? name : folderKey + '/' + name;
        const QString url = m_alice.dataUrl(path);
        runTask(PodFiles::writePod(m_alice.session, path, content, {.inheritKeyFrom = folderKey.isEmpty() ? QString() : folderKey}));
        const QString ivBefore = storedIv(m_alice, url);
        // Proves that the file was stored encrypted to begin with, so the plain body found after
        // the grant is the grant's doing.
        QVERIFY(!ivBefore.isEmpty());

        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, type, {})), SolidFunctionCallStatus::success);
        // Signed-in users are not the public: a request without credentials must still be turned
        // away.
        if (type == RecipientType::authUser)
            QCOMPARE(GrantTestPods::anonymousGet(url).status, 401);
        // Bob stands for any signed-in user; for the public, nobody signs the request.
        const PodResponse opened =
            runTask(m_bob.session->send({"GET", QUrl(url), {{"Accept", "*/*"}}, {}, type == RecipientType::authUser}));
        QCOMPARE(opened.status, 200);
        // The request goes out directly and not through readPod, so no key can play a part: the
        // stored bytes themselves have to be the plain content.
        QCOMPARE(QString::fromUtf8(opened.body), content);
        QVERIFY2(opened.header("Content-Type").startsWith(mediaType), opened.header("Content-Type").constData());

        // The recipient stays empty because the type alone says whose access ends.
        QCOMPARE(runTask(Grants::revokePermission(m_alice.session, url, {}, {}, {"read"}, {}, type, true, true)), SolidFunctionCallStatus::success);
        QCOMPARE(GrantTestPods::anonymousGet(url).status, 401);
        const QString ivAfter = storedIv(m_alice, url);
        QVERIFY(!ivAfter.isEmpty());
        // A different initialisation vector shows that the content was encrypted afresh, not that
        // the earlier encrypted text was put back.
        QVERIFY(ivAfter != ivBefore);
        // Encrypted again under a key of its own, readable on another machine.
        runTask(KeyManager::of(m_alice.session).clear());
        runTask(KeyManager::of(m_alice.session).setSecurityKey(alicesKey));
        // This matters most in the row with the folder key. The file was written to inherit that
        // key, and after the revocation it must have an individual one that can be loaded again.
        QVERIFY(runTask(KeyManager::of(m_alice.session).getIndividualKey(url)).has_value());
        QCOMPARE(runTask(PodFiles::readPod(m_alice.session, path)), content);
        const PermissionMap map = runTask(Grants::readPermission(m_alice.session, url, true, false, true));
        QCOMPARE(map.keys(), QStringList{m_alice.webId()});
    }

    // Repeating a grant unchanged must not touch the recipient's file, while a grant with other
    // modes must replace the entry and not add a second one beside it.
    void grantingTheSameModesTwiceLeavesTheSharedKeyAlone()
    {
        runTask(PodFiles::writePod(m_alice.session, "twice.ttl", "<#a> <#b> \"twice\"."));
        const QString url = m_alice.dataUrl("twice.ttl");
        const QString keysUrl = getFileUrl(getSharedKeyFilePath(), m_carol.webId());
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::individual, {m_carol.webId()})),
                 SolidFunctionCallStatus::success);
        const QByteArray once = runTask(PodResources::getResource(m_carol.session, keysUrl));

        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::individual, {m_carol.webId()})),
                 SolidFunctionCallStatus::success);
        // The whole file is compared byte for byte, so even an entry encrypted again with the same
        // meaning would be noticed.
        QCOMPARE(runTask(PodResources::getResource(m_carol.session, keysUrl)), once);

        // Other modes replace the entry: still one value per field, still opening the file.
        const SharedKeyFile::StoredFields before = sharedEntry(m_carol, url);
        // The modes are given as write, read, yet the permission map further down lists Read
        // first: the order of the request does not carry over.
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"write", "read"}, RecipientType::individual, {m_carol.webId()})),
                 SolidFunctionCallStatus::success);
        const SharedKeyFile::StoredFields after = sharedEntry(m_carol, url);
        // One value per field shows that the old ones were deleted. The path has to differ as
        // well, although the resource is the same, so the stored entry was renewed as a whole.
        for (const char *field : {"path", "accessList", "sharedKey"}) {
            QCOMPARE(after.value(field).size(), 1);
            QVERIFY(after.value(field) != before.value(field));
        }
        QCOMPARE(runTask(PodFiles::readPod(m_carol.session, url, PathType::absoluteUrl)), QString("<#a> <#b> \"twice\"."));
        QCOMPARE(*runTask(Grants::readPermission(m_alice.session, url, true, false, true)).find(m_carol.webId()),
                 (AgentPermissions{{"Read", "Write"}, "agent"}));
    }

    // The check of the recipients has to come before anything is written. After each refusal the
    // test looks for traces in the places a grant would change: ACL, group file, log and key
    // entry.
    void grantToAPodThatIsNotSetUpChangesNothing()
    {
        runTask(PodFiles::writePod(m_alice.session, "untouched.ttl", "<#a> <#b> \"untouched\"."));
        const QString url = m_alice.dataUrl("untouched.ttl");
        const QByteArray aclBefore = runTask(PodResources::getResource(m_alice.session, url + ".acl"));
        QCOMPARE(runTask(Grants::checkPodInitialised(m_alice.session, m_dave.webId())), false);
        QCOMPARE(runTask(Grants::checkPodInitialised(m_alice.session, m_bob.webId())), true);
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::individual, {m_dave.webId()})),
                 SolidFunctionCallStatus::notInitialised);
        // Bob could receive the grant, but one member who is not set up stops it for the entire
        // group. The last check of this test confirms that Bob was given no key on the way.
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, "Mixed", {}, {"read"}, RecipientType::group, {m_bob.webId(), m_dave.webId()})),
                 SolidFunctionCallStatus::notInitialised);
        QCOMPARE(runTask(PodResources::getResource(m_alice.session, url + ".acl")), aclBefore);
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_alice.session, m_alice.dataUrl("Mixed.ttl"))), ResourceStatus::notExist);
        // Not even the default ACL a grant writes for a file that has none.
        runTask(PodFiles::writePod(m_alice.session, "no-acl.ttl", "<#a> <#b> \"no acl\".", {.createAcl = false}));
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, m_alice.dataUrl("no-acl.ttl"), {}, {}, {}, {"read"}, RecipientType::individual,
                                                 {m_dave.webId()})),
                 SolidFunctionCallStatus::notInitialised);
        // The resource's ACL address is its own URL with ".acl" appended. It did not exist before
        // the call and must not exist after it.
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_alice.session, m_alice.dataUrl("no-acl.ttl.acl"))), ResourceStatus::notExist);
        QVERIFY(logLines(m_alice, url).isEmpty());
        QVERIFY(sharedEntry(m_bob, url).isEmpty());
    }

    // Bob acts on a file in Alice's pod, so owner, granter and recipient are three different
    // people and each of their logs has to receive the line.
    void delegateGrantLogsToGranterOwnerAndRecipient()
    {
        runTask(PodFiles::writePod(m_alice.session, "delegated.ttl", "<#a> <#b> \"delegated\"."));
        const QString url = m_alice.dataUrl("delegated.ttl");
        // Control is what allows Bob to read and change the ACL of the file; without it he could
        // not pass access on.
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read", "write", "control"}, RecipientType::individual, {m_bob.webId()})),
                 SolidFunctionCallStatus::success);

        // The call runs in Bob's session but names Alice as the owner. The mode is written "Read"
        // here and expected as "read" in the log.
        QCOMPARE(runTask(Grants::grantPermission(m_bob.session, url, m_alice.webId(), {}, m_bob.webId(), {"Read"}, RecipientType::individual,
                                                 {m_carol.webId()})),
                 SolidFunctionCallStatus::success);
        const QStringList line = expectedLine(url, m_alice, "grant", m_bob, m_carol.webId(), "read");
        // Alice and Bob already have the line of the first grant for this URL, so the new one is
        // searched for among their lines. Carol's log must hold it alone, as the next check shows.
        for (const User *user : {&m_alice, &m_bob, &m_carol})
            QVERIFY2(withoutTimes(logLines(*user, url)).contains(line), qPrintable(user->webId()));
        QCOMPARE(withoutTimes(logLines(m_carol, url)).size(), 1);

        const PermissionMap map = runTask(Grants::readPermission(m_alice.session, url, true, false, true));
        // The ACL was last written by someone other than its owner, and Alice's full control has
        // to survive that.
        QCOMPARE(*map.find(m_alice.webId()), (AgentPermissions{ownerModes, "agent"}));
        QCOMPARE(*map.find(m_carol.webId()), (AgentPermissions{{"Read"}, "agent"}));
        QVERIFY(canRead(m_carol, url));
    }

    // On a folder, write access is expected to bring Append along: read and write are requested,
    // and Read, Write and Append are found afterwards.
    void grantingWriteOnAFolderGrantsAppend()
    {
        const QString folder = m_alice.url(getDataDirPath() + "/dropbox/");
        // Sets the folder up with a key that files inside can inherit, so that there is one for
        // the grant to hand over.
        runTask(PodFiles::setInheritKeyDir(m_alice.session, folder));
        // The closing false is passed for a folder; the grants on files leave that argument out.
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, folder, {}, {}, {}, {"read", "write"}, RecipientType::individual, {m_bob.webId()}, false)),
                 SolidFunctionCallStatus::success);
        QCOMPARE(*runTask(Grants::readPermission(m_alice.session, folder, false, false, true)).find(m_bob.webId()),
                 (AgentPermissions{{"Read", "Write", "Append"}, "agent"}));
        // The folder's key goes with it, so files that inherit it open too.
        runTask(PodFiles::writePod(m_alice.session, "dropbox/inside.ttl", "<#a> <#b> \"inside\".", {.createAcl = false, .inheritKeyFrom = "dropbox"}));
        QCOMPARE(runTask(PodFiles::readPod(m_bob.session, folder + "inside.ttl", PathType::absoluteUrl)), QString("<#a> <#b> \"inside\"."));
        // Nothing is compared here. The step passes when the server accepts a new file from Bob,
        // since a refusal would surface as an exception from runTask and fail the test.
        runTask(PodResources::createResource(m_bob.session, folder + "from-bob.ttl", "<#a> <#b> \"bob\"."));
    }

    // Deletion has to clean up outside the file too: Alice's stored key, Bob's key entry and both
    // logs. Two kinds of grant are in place so that both are seen to be revoked.
    void deletingASharedFileRevokesEveryoneFirst()
    {
        runTask(PodFiles::writePod(m_alice.session, "doomed.ttl", "<#a> <#b> \"doomed\"."));
        const QString url = m_alice.dataUrl("doomed.ttl");
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::individual, {m_bob.webId()})),
                 SolidFunctionCallStatus::success);
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::public_, {})), SolidFunctionCallStatus::success);
        // Opening the file to the public leaves Bob's own entry in place. Checking this first
        // gives meaning to the empty entry expected after the deletion.
        QVERIFY(!sharedEntry(m_bob, url).isEmpty());

        runTask(PodDeletion::deleteFile(m_alice.session, url));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_alice.session, url)), ResourceStatus::notExist);
        QVERIFY(!runTask(KeyManager::of(m_alice.session).getIndividualKey(url)).has_value());
        QVERIFY(sharedEntry(m_bob, url).isEmpty());
        const QList<QStringList> lines = withoutTimes(logLines(m_alice, url));
        QVERIFY(lines.contains(expectedLine(url, m_alice, "revoke", m_alice, m_bob.webId(), "read")));
        // A public grant has no WebID to log, so the recipient field holds the identifier of the
        // public agent.
        QVERIFY(lines.contains(expectedLine(url, m_alice, "revoke", m_alice, GrantVocabulary::publicAgent, "read")));
        QVERIFY(withoutTimes(logLines(m_bob, url)).contains(expectedLine(url, m_alice, "revoke", m_alice, m_bob.webId(), "read")));

        // Files the pod itself depends on are not deletable this way. The call must throw, and the
        // file holding the encryption keys must still be there afterwards.
        QVERIFY_THROWS_EXCEPTION(PodError, runTask(PodDeletion::deleteFile(m_alice.session, getFileUrl(getEncKeyPath(), m_alice.webId()))));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_alice.session, getFileUrl(getEncKeyPath(), m_alice.webId()))), ResourceStatus::exist);
    }

    // Entries in the shared key file are told apart by id, but the content of an entry must also
    // match the resource being opened. Otherwise a key stored under the wrong id would be used for
    // another file.
    void aSharedKeyOpensOnlyItsOwnResource()
    {
        runTask(PodFiles::writePod(m_alice.session, "mine-a.ttl", "<#a> <#b> \"a\"."));
        runTask(PodFiles::writePod(m_alice.session, "mine-b.ttl", "<#a> <#b> \"b\"."));
        const QString a = m_alice.dataUrl("mine-a.ttl");
        const QString b = m_alice.dataUrl("mine-b.ttl");
        for (const QString &url : {a, b})
            QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::individual, {m_carol.webId()})),
                     SolidFunctionCallStatus::success);

        // Anyone may write into Carol's shared folder: file A's entry copied over B's.
        const SharedKeyFile::StoredFields entryA = sharedEntry(m_carol, a);
        // The stored values are kept because replaceQuery is given the old fields along with the
        // new ones. The second replacement below reads the entry again, as the first has changed
        // it by then.
        const SharedKeyFile::StoredFields entryB = sharedEntry(m_carol, b);
        const QString keysUrl = getFileUrl(getSharedKeyFilePath(), m_carol.webId());
        const QString idB = SharedKeyFile::entryId(b, m_carol.webId());
        runTask(PodResources::updateFileByQuery(m_alice.session,
            keysUrl, SharedKeyFile::replaceQuery(idB, entryB,
                                                 {entryA.value("path").first(), entryA.value("accessList").first(),
                                                  entryA.value("sharedKey").first()})));
        QCOMPARE(runTask(PodFiles::readPod(m_carol.session, a, PathType::absoluteUrl)), QString("<#a> <#b> \"a\"."));
        // The entry under B's id now describes A. Reading B must end in an error, while A, whose
        // own entry was not touched, still opens.
        QVERIFY_THROWS_EXCEPTION(PodError, runTask(PodFiles::readPod(m_carol.session, b, PathType::absoluteUrl)));

        // An entry that does not decrypt is reported as such, once Carol signs in afresh.
        runTask(PodResources::updateFileByQuery(m_carol.session,
            keysUrl, SharedKeyFile::replaceQuery(idB, sharedEntry(m_carol, b), {"AAAA", "AAAA", "AAAA"})));
        runTask(KeyManager::of(m_carol.session).clear(true));
        runTask(KeyManager::of(m_carol.session).setSecurityKey(carolsKey));
        QVERIFY_THROWS_EXCEPTION(ResourceNotDecryptableException, runTask(PodFiles::readPod(m_carol.session, b, PathType::absoluteUrl)));
    }

    // The fault text selects the damage in the test function, so it must match the strings
    // compared there. An unknown text would cause no damage, the grant would go through and the
    // status check would fail.
    void badInputFailsAndLeavesTheOwnerInControl_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<SolidFunctionCallStatus>("status");
        QTest::newRow("recipient without a public key") << "no public key" << SolidFunctionCallStatus::fail;
        QTest::newRow("malformed shared key file") << "malformed shared keys" << SolidFunctionCallStatus::fail;
        QTest::newRow("WebID that is no http address") << "mailto WebID" << SolidFunctionCallStatus::fail;
        QTest::newRow("group name with a semicolon") << "semicolon group" << SolidFunctionCallStatus::fail;
        QTest::newRow("owner of another pod") << "foreign owner" << SolidFunctionCallStatus::fail;
        QTest::newRow("unknown mode") << "unknown mode" << SolidFunctionCallStatus::fail;
        QTest::newRow("missing resource") << "missing resource" << SolidFunctionCallStatus::noAclFound;
        QTest::newRow("unreadable ACL") << "unreadable ACL" << SolidFunctionCallStatus::noAclFound;
        QTest::newRow("protected file") << "protected file" << SolidFunctionCallStatus::fail;
    }

    // One row sets up one fault, tries the grant and compares the status. What follows is shared
    // by most rows: Alice keeps full control and no log line is written. Two rows leave early
    // because those checks cannot apply to them.
    void badInputFailsAndLeavesTheOwnerInControl()
    {
        QFETCH(QString, fault);
        QFETCH(SolidFunctionCallStatus, status);
        const QString name = "bad-" + QString(QTest::currentDataTag()).replace(' ', '-') + ".ttl";
        // For the protected row the target is Alice's own permission log, an existing file that
        // may not be shared in this way.
        const QString url = fault == "protected file" ? getFileUrl(getPermLogFilePath(), m_alice.webId()) : m_alice.dataUrl(name);
        QString recipient = m_bob.webId();
        QString group;
        QStringList modes{"read"};
        QString owner;
        // Set only in the rows that damage a recipient's pod. It points into m_broken and is taken
        // after the append, because a later append could move the elements.
        User *broken = nullptr;
        if (fault == "no public key" || fault == "malformed shared keys") {
            m_broken.append(GrantTestPods::createUser("broken", "broken key"));
            broken = &m_broken.last();
            // These rows get a user of their own, since the damage stays in the pod and would
            // spoil later tests if it were done to Bob or Carol.
            if (fault == "no public key")
                runTask(PodResources::deleteResource(broken->session, getFileUrl(getPubKeyPath(), broken->webId()), ResourceContentType::turtleText));
            else
                runTask(PodResources::createResource(broken->session, getFileUrl(getSharedKeyFilePath(), broken->webId()), "this is { not turtle",
                                                     ResourceContentType::binary));
            recipient = broken->webId();
        } else if (fault == "mailto WebID") {
            recipient = "mailto:bob@example.org";
        } else if (fault == "semicolon group") {
            // The semicolon separates the fields of a log line, so a group file called "a;b.ttl"
            // would turn seven fields into eight.
            group = "a;b";
        } else if (fault == "foreign owner") {
            // The file lies in Alice's pod while Bob is named as its owner.
            owner = m_bob.webId();
        } else if (fault == "unknown mode") {
            // A valid mode stands beside the unknown one, so the call has to fail as a whole and
            // not grant the part it understands.
            modes = QStringList{"read", "owner"};
        }
        if (fault != "missing resource")
            runTask(PodFiles::writePod(m_alice.session, name, "<#a> <#b> \"bad\"."));
        // This row needs a grant that succeeds before the one that fails, so it cannot share the
        // checks below, which expect an empty log.
        if (fault == "unreadable ACL") {
            // Bob may read the file but not its ACL.
            QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"read"}, RecipientType::individual, {m_bob.webId()})),
                     SolidFunctionCallStatus::success);
            QCOMPARE(runTask(Grants::grantPermission(m_bob.session, url, m_alice.webId(), {}, {}, {"read"}, RecipientType::individual, {m_carol.webId()})),
                     status);
            // Carol must not appear: the attempt made in Bob's session has changed nothing.
            QCOMPARE(runTask(Grants::readPermission(m_alice.session, url, true, false, true)).keys(), QStringList({m_alice.webId(), m_bob.webId()}));
            return;
        }
        const RecipientType type = group.isEmpty() ? RecipientType::individual : RecipientType::group;
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, owner, group, {}, modes, type, {recipient})), status);
        // Without a resource there are no permissions to read back.
        if (fault == "missing resource")
            return;
        const PermissionMap map = runTask(Grants::readPermission(m_alice.session, url, true, false, true));
        QCOMPARE(*map.find(m_alice.webId()), (AgentPermissions{ownerModes, "agent"}));
        // The log file lists the public agent beside Alice. Comparing all the keys shows that the
        // failed call did not add Bob.
        if (fault == "protected file")
            QCOMPARE(map.keys(), QStringList({m_alice.webId(), GrantVocabulary::publicAgent}));
        if (fault == "no public key")
            QCOMPARE(map.keys(), QStringList{m_alice.webId()});
        if (broken && fault == "no public key") {
            // The recipient's missing public key has to be noticed before a shared key file is
            // created in their pod.
            QCOMPARE(runTask(PodResources::checkResourceStatus(broken->session, getFileUrl(getSharedKeyFilePath(), broken->webId()))),
                     ResourceStatus::notExist);
        }
        if (fault == "semicolon group")
            QCOMPARE(runTask(PodResources::checkResourceStatus(m_alice.session, m_alice.dataUrl("a;b.ttl"))), ResourceStatus::notExist);
        QVERIFY(logLines(m_alice, url).isEmpty());
    }

    // A group called "Notes" would be stored as Notes.ttl, a name already taken by an ordinary
    // document. The grant must fail and leave the document readable as it was.
    void groupFilesNeverReplaceOtherDocuments()
    {
        runTask(PodFiles::writePod(m_alice.session, "Notes.ttl", "<#a> <#b> \"my notes\"."));
        runTask(PodFiles::writePod(m_alice.session, "target.ttl", "<#a> <#b> \"target\"."));
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, m_alice.dataUrl("target.ttl"), {}, "Notes", {}, {"read"}, RecipientType::group,
                                                 {m_bob.webId()})),
                 SolidFunctionCallStatus::fail);
        QCOMPARE(runTask(PodFiles::readPod(m_alice.session, "Notes.ttl")), QString("<#a> <#b> \"my notes\"."));
    }

    // Single and double quotes both delimit strings in Turtle and SPARQL, so a name containing
    // them shows whether it survives being written into logs and ACLs. The spaces become hyphens
    // and the quotes stay.
    void quotesInGroupNamesReachTheLogsIntact()
    {
        runTask(PodFiles::writePod(m_alice.session, "quoted.ttl", "<#a> <#b> \"quoted\"."));
        const QString url = m_alice.dataUrl("quoted.ttl");
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, "Carol's \"best\" friends", {}, {"read"}, RecipientType::group, {m_carol.webId()})),
                 SolidFunctionCallStatus::success);
        const QString fileName = "Carol's-\"best\"-friends.ttl";
        QCOMPARE(withoutTimes(logLines(m_carol, url)), QList<QStringList>{expectedLine(url, m_alice, "grant", m_alice, fileName, "read")});
        QVERIFY(canRead(m_carol, url));

        // What the permission map names the group by is what revokes it.
        const PermissionMap map = runTask(Grants::readPermission(m_alice.session, url, true, false, true));
        // The recipient of the revocation must equal this key exactly, so the quotes have to come
        // back from the ACL unchanged.
        QVERIFY(map.contains(fileName));
        QCOMPARE(runTask(Grants::revokePermission(m_alice.session, url, {}, {}, {"read"}, fileName, RecipientType::group, true, true)),
                 SolidFunctionCallStatus::success);
        QVERIFY(!canRead(m_carol, url));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_alice.session, GroupFile::fileUrl(fileName, m_alice.webId()))), ResourceStatus::notExist);
    }

    // The filter text is a part of the resource name, and the test file's name is chosen so that
    // just its own two entries match.
    void historyListsTheOwnLogFiltered()
    {
        runTask(PodFiles::writePod(m_alice.session, "history-x.ttl", "<#a> <#b> \"x\"."));
        const QString url = m_alice.dataUrl("history-x.ttl");
        QCOMPARE(runTask(Grants::grantPermission(m_alice.session, url, {}, {}, {}, {"Read", "Write"}, RecipientType::individual, {m_bob.webId()})),
                 SolidFunctionCallStatus::success);
        // Taking back write alone leaves Bob's read access, and still counts as a revocation with
        // a log entry of its own.
        QCOMPARE(runTask(Grants::revokePermission(m_alice.session, url, {}, {}, {"write"}, m_bob.webId(), RecipientType::individual, true, true)),
                 SolidFunctionCallStatus::success);
        const QList<PermissionLogEntry> entries = runTask(Grants::sharedResourcesHistory(m_alice.session, "history-x"));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].type, QString("grant"));
        // Requested as "Read" and "Write", the modes are logged in lower case and joined by a
        // comma.
        QCOMPARE(entries[0].modes, QString("read,write"));
        QCOMPARE(entries[1].type, QString("revoke"));
        QCOMPARE(entries[1].recipient, m_bob.webId());
        QCOMPARE(entries[1].granter, m_alice.webId());
        QVERIFY(runTask(Grants::sharedResourcesHistory(m_alice.session, "no-such-resource")).isEmpty());
        // Signed out: the session of the signed-out user refuses to act for anyone.
        const PodSessionPtr ended = AuthDataManager::openSession(m_alice.session->engine());
        // A separate session is opened and ended here, so that Alice's own session is not the one
        // that gets signed out.
        ended->end();
        QVERIFY_THROWS_EXCEPTION(NotLoggedInException, runTask(Grants::sharedResourcesHistory(ended, "x")));
        QVERIFY_THROWS_EXCEPTION(NotLoggedInException,
                                 runTask(Grants::grantPermission(ended, url, {}, {}, {}, {"read"}, RecipientType::public_, {})));
    }

private:
    // Filled once in initTestCase and shared by the tests, so what one test leaves in a pod is
    // still there for the next.
    User m_alice;
    User m_bob;
    User m_carol;
    User m_dave;
    // Holds the users whose pods were damaged on purpose, one for each row that needs such a pod.
    QList<User> m_broken;
};

// Supplies a main function with an event loop but no GUI. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestGrants)
#include "tst_grants.moc"
