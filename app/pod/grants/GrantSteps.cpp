/*
 * Carries out the steps that granting and revoking have in common: guards on sign-in, ownership
 * and protected files, ACL reading and writing, switching a Turtle file between ciphertext and
 * plaintext, and logging. The guards report by throwing, so they have to run before the coroutines
 * that change the pod. decryptInPlace and encryptInPlace both ask encryptedFileIn what is stored,
 * and each returns without writing when the file is already in the wanted state. Nothing is kept
 * here between calls; the state lives in the session and in the pod's files.
 */
#include "pod/grants/GrantSteps.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/crypto/Crypto.h"
#include "pod/grants/GrantText.h"
#include "pod/grants/RecipientPods.h"
#include "pod/keys/EncryptedFileLayout.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtCore/QJsonDocument>

namespace GrantSteps {
namespace {

// Picks the type by trying parsers in turn: Turtle, then JSON, then plain text as the fallback.
// For example {"a":1}, once refused as Turtle, parses as JSON and gives application/json.
QByteArray plaintextMediaType(const QByteArray &plaintext, const QString &url)
{
    // The parsed triples are thrown away; only whether the parser throws decides.
    try {
        (void)turtleToTripleMap(QString::fromUtf8(plaintext), url);
        return "text/turtle";
    } catch (const TurtleParseException &) {
    }
    QJsonParseError error;
    (void)QJsonDocument::fromJson(plaintext, &error);
    if (error.error == QJsonParseError::NoError)
        return "application/json";
    return "text/plain";
}

} // namespace

QString signedInWebId(const PodSessionPtr &session, const QString &message)
{
    const QString webId = session->webId();
    // Both conditions must hold: an open session without a WebID is refused just like a closed
    // one.
    if (!session->isOpen() || webId.isEmpty())
        throw NotLoggedInException(message);
    return webId;
}

void requireInOwnersPod(const QString &url, const QString &ownerWebId)
{
    // This is a plain text comparison, so the URL must spell scheme, host and path exactly as
    // getPodRoot does.
    if (!url.startsWith(getPodRoot(ownerWebId)))
        throw PodError(QStringLiteral("%1 does not lie in the pod of its owner %2.").arg(url, ownerWebId));
}

void requireUnprotected(const QString &url, bool isFile)
{
    // isFile decides which ACL address is tested, so it must match the kind of resource or the
    // second check looks at the wrong file.
    if (isFileProtected(url) || isFileProtected(getResAclFile(url, isFile)))
        throw PodError(QStringLiteral("Changing the access to a protected file is not allowed"));
}

// A missing ACL is not turned into empty rules: the exception from getResource reaches the caller,
// who could otherwise store an ACL built from nothing.
QCoro::Task<AclRules> readAclRules(PodSessionPtr session, QString url, bool isFile, QString ownerWebId)
{
    const QString aclUrl = getResAclFile(url, isFile);
    QCoro::Task<QByteArray> reading = PodResources::getResource(session, aclUrl);
    const QString turtle = QString::fromUtf8(co_await reading);
    co_return AclDocument::readRules(turtle, aclUrl, ownerWebId);
}

// The document is built from the given rules alone, so the caller passes every rule that should
// remain, not just the changed ones.
QCoro::Task<> writeAcl(PodSessionPtr session, QString url, bool isFile, AclRules rules)
{
    QCoro::Task<QString> writing = PodResources::updateAclFileContent(session, url, AclDocument::write(url, isFile, rules));
    co_await writing;
}

std::optional<KeyFiles::EncryptedFile> encryptedFileIn(const QByteArray &stored, const QString &url)
{
    const QString terms = KeyFiles::termsNamespace();
    // Our own layout needs no parser; anything else is parsed once and searched for any subject.
    if (std::optional<KeyFiles::EncryptedFile> file = EncryptedFileLayout::read(stored, url, terms))
        return file;
    TripleMap map;
    try {
        map = turtleToTripleMap(QString::fromUtf8(stored), url);
    } catch (const TurtleParseException &) {
        // Text that is not Turtle simply counts as not encrypted, which lets callers pass in any
        // stored content.
        return std::nullopt;
    }
    // The URL comes first so that its own subject wins when several subjects qualify; meeting it
    // again among the keys does no harm.
    QStringList subjects{url};
    subjects += map.keys();
    for (const QString &subject : std::as_const(subjects)) {
        const std::optional<TripleValue> iv = map.value(subject, terms + QStringLiteral("iv"));
        const std::optional<TripleValue> encData = map.value(subject, terms + QStringLiteral("encData"));
        // Both the IV and the ciphertext are needed to decrypt. The path and the inherited key
        // source are optional and become empty strings below.
        if (!iv || !encData)
            continue;
        const std::optional<TripleValue> path = map.value(subject, terms + QStringLiteral("path"));
        const std::optional<TripleValue> inherit = map.value(subject, terms + QStringLiteral("inheritKeyFrom"));
        return KeyFiles::EncryptedFile{path ? path->text() : QString(), iv->text().toUtf8(), inherit ? inherit->text() : QString(),
                                       encData->text().toUtf8()};
    }
    return std::nullopt;
}

// The key is looked up and the content decrypted before anything is written, so a missing key
// leaves the stored file untouched.
QCoro::Task<> decryptInPlace(PodSessionPtr session, QString url)
{
    // The ending is compared in lower case, so "Notes.TTL" is handled like "notes.ttl".
    if (!url.toLower().endsWith(QStringLiteral(".ttl")))
        co_return;
    QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
    const QByteArray stored = co_await reading;
    std::optional<KeyFiles::EncryptedFile> file = encryptedFileIn(stored, url);
    if (!file)
        co_return;
    QCoro::Task<std::optional<QByteArray>> finding = PodFiles::findFileKey(session, url, file->inheritKeyFrom);
    const std::optional<QByteArray> key = co_await finding;
    if (!key)
        throw PodError(QStringLiteral("No individual encryption key available for \"%1\"; cannot decrypt the file for "
                                      "public/authenticated-user sharing.")
                           .arg(url));
    // The file is moved from here and must not be used afterwards.
    const QByteArray plaintext = PodFiles::openFile(*key, std::move(*file));
    // The type comes from the decrypted content, because a name ending in .ttl may have held JSON
    // or plain text.
    QCoro::Task<bool> writing = RecipientPods::putText(session, url, plaintext, plaintextMediaType(plaintext, url));
    co_await writing;
}

QCoro::Task<> encryptInPlace(PodSessionPtr session, QString url)
{
    if (!url.toLower().endsWith(QStringLiteral(".ttl"))) {
        QUELVIO_LOG << url << " is no Turtle file, so it stays as it is";
        co_return;
    }
    QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
    const QByteArray stored = co_await reading;
    // Sealing ciphertext again would add a second layer that a single decryption could not remove.
    if (encryptedFileIn(stored, url))
        co_return;
    QCoro::Task<std::optional<QByteArray>> finding = PodFiles::findFileKey(session, url);
    std::optional<QByteArray> key = co_await finding;
    if (!key) {
        // An individual key can only be filed in the signed-in user's own pod.
        const QString me = session->webId();
        if (!url.startsWith(getPodRoot(me)))
            throw PodError(QStringLiteral("%1 has no key of its own that %2 can use, so it cannot be encrypted again.").arg(url, me));
        // The new key is filed before the file is overwritten. If the upload then fails, the file
        // is still readable plaintext; the other way round it could end as ciphertext without a
        // stored key.
        QCoro::Task<QByteArray> adding = KeyManager::of(session).addIndividualKey(Crypto::randomBytes(Crypto::aesKeyBytes), extractResourcePathFromUrl(url));
        key = co_await adding;
    }
    // The sealed form is itself Turtle, whatever the plaintext was.
    QCoro::Task<bool> writing = RecipientPods::putText(session, url, PodFiles::sealFile(*key, stored, url), "text/turtle");
    co_await writing;
}

// The logs are written one after another, and a failure stops the later ones. Each appendLog call
// stamps its own copy of the entry, so the copies may carry different times.
QCoro::Task<> logEverywhere(PodSessionPtr session, PermissionLogEntry entry, QString actorWebId, std::optional<QString> recipientPod)
{
    QCoro::Task<> actorLog = RecipientPods::appendLog(session, actorWebId, entry);
    co_await actorLog;
    // Comparing log addresses instead of WebIDs avoids a double entry when two WebIDs lead to the
    // same log file.
    if (getFileUrl(getPermLogFilePath(), entry.owner) != getFileUrl(getPermLogFilePath(), actorWebId)) {
        QCoro::Task<> ownerLog = RecipientPods::appendLog(session, entry.owner, entry);
        co_await ownerLog;
    }
    if (recipientPod) {
        QCoro::Task<> recipientLog = RecipientPods::appendLog(session, *recipientPod, entry);
        co_await recipientLog;
    }
}

// Keeps the order of first appearance and drops repeats. For a folder, write alone becomes write
// and append; for a file it stays write.
QList<AccessMode> modesOf(const QStringList &texts, bool isFile)
{
    QList<AccessMode> modes;
    for (const QString &text : texts) {
        const AccessMode mode = getAccessMode(text.trimmed());
        if (!modes.contains(mode))
            modes.append(mode);
    }
    // Creating inside a container needs append as well.
    if (!isFile && modes.contains(AccessMode::write) && !modes.contains(AccessMode::append))
        modes.append(AccessMode::append);
    return modes;
}

// Compares as sets, so order and repeats do not count: read, write equals write, read, read. Both
// directions are needed, since one alone would accept a subset.
bool sameModes(const QList<AccessMode> &a, const QList<AccessMode> &b)
{
    return std::all_of(a.cbegin(), a.cend(), [&b](AccessMode m) { return b.contains(m); })
           && std::all_of(b.cbegin(), b.cend(), [&a](AccessMode m) { return a.contains(m); });
}

} // namespace GrantSteps
