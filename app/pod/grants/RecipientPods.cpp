/*
 * Reads and changes files in the pods of recipients and log owners: the published key, the shared
 * key file and the permission log. depositSharedKey creates the shared key file or updates the one
 * entry for a resource and recipient, and removeSharedKey deletes that entry. Both find it by the
 * id from SharedKeyFile::entryId, so both need the same resource URL and WebID. Existing files are
 * changed by SPARQL updates instead of being uploaded whole, which leaves the entries of other
 * granters alone.
 */
#include "pod/grants/RecipientPods.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/crypto/Crypto.h"
#include "pod/crypto/RsaKey.h"
#include "pod/grants/GrantText.h"
#include "pod/grants/PermissionLog.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

namespace RecipientPods {
namespace {

// The file's text, or none when it does not exist.
QCoro::Task<std::optional<QString>> readIfExists(PodSessionPtr session, QString url)
{
    // Only a missing file becomes an empty result. Other failures, such as a refused read, pass
    // through, so they are not mistaken for an absent file.
    try {
        QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
        const QByteArray body = co_await reading;
        co_return QString::fromUtf8(body);
    } catch (const ResourceNotExistException &) {
    }
    co_return std::nullopt;
}

// Tests the shape only: exactly one value, strict Base64 and the expected length. With a 2048-bit
// RSA key that length is 256 bytes, so a value decoding to 255 bytes fails. Whether it decrypts to
// the right content cannot be told here.
bool wellFormed(const QStringList &values, qsizetype ciphertextBytes)
{
    if (values.size() != 1)
        return false;
    try {
        return Crypto::fromBase64Strict(values.first().toLatin1()).size() == ciphertextBytes;
    } catch (const QuelvioError &) {
        return false;
    }
}

} // namespace

QCoro::Task<bool> checkPodInitialised(PodSessionPtr session, QString webId)
{
    // Any QuelvioError along the way counts as not set up, so callers get a plain answer and the
    // reason goes to the log.
    try {
        const QString url = getDirUrl(getSharedDirPath(), webId);
        QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url, false, true);
        const ResourceStatus status = co_await checking;
        if (status == ResourceStatus::exist)
            co_return true;
        QUELVIO_LOG << "The pod of " << webId << " is not set up for sharing: " << url << " cannot be found";
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Could not check whether the pod of " << webId << " is set up: " << failure.text();
    }
    co_return false;
}

QCoro::Task<RsaKey> readPublicKey(PodSessionPtr session, QString webId)
{
    const QString url = getFileUrl(getPubKeyPath(), webId);
    QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
    const QString text = QString::fromUtf8(co_await reading);
    const TripleMap map = turtleToTripleMap(text, url);
    const TripleValues values = map.values(url, GrantVocabulary::solidTerms() + QStringLiteral("pubKey"));
    // Exactly one key is required, because with two it would be open which one to encrypt for.
    if (values.size() != 1 || values.first().text().isEmpty())
        throw PodError(QStringLiteral("Invalid content in file: \"%1\"").arg(url));
    co_return RsaKey::fromPublishedKey(values.first().text().toLatin1());
}

// Gives false only when onlyIfAbsent is set and the resource already exists; every other outcome
// is true or an exception. Callers that leave onlyIfAbsent off can therefore ignore the result.
QCoro::Task<bool> putText(PodSessionPtr session, QString url, QByteArray body, QByteArray mediaType, bool onlyIfAbsent)
{
    PodRequest request{"PUT",
                       QUrl(url),
                       {{"Accept", "*/*"}, {"Content-Type", mediaType}, {"Content-Length", QByteArray::number(body.size())}},
                       body};
    // This header makes the server itself refuse when something exists at the URL. Checking first
    // and writing afterwards would leave a gap in which another granter's file could be
    // overwritten.
    if (onlyIfAbsent)
        request.headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    QCoro::Task<PodResponse> sending = session->send(request);
    const PodResponse response = co_await sending;
    // Without onlyIfAbsent a 412 is no expected answer and falls through to the errors below.
    if (onlyIfAbsent && response.status == 412)
        co_return false;
    if (response.status == 200 || response.status == 201 || response.status == 204 || response.status == 205)
        co_return true;
    const QString words = PodHttpClient::excerpt(response.body);
    QUELVIO_WARN << "PUT " << url << " answered HTTP " << response.status << ": " << words;
    // A refusal gets its own exception type, so callers can tell missing rights from other
    // failures.
    if (response.status == 403)
        throw AccessForbiddenException(QStringLiteral("Permission denied (HTTP 403) creating resource \"%1\". You do not have "
                                                      "write access to this location on the POD.\nERROR: %2")
                                           .arg(url, words));
    throw PodError(QStringLiteral("Failed to create resource!\nURL: %1\nERROR: %2").arg(url, words));
}

// Works in up to three stages: create the file when there is none, add the entry when the file
// lacks it, or replace the entry when it differs. With keepExisting, an entry that is still well
// formed stays even if its values differ from the new ones.
QCoro::Task<> depositSharedKey(PodSessionPtr session, QString recipientWebId, QString resourceUrl, SharedKeyFile::Entry entry, bool keepExisting)
{
    // Every value is one RSA block, as long as the recipient's modulus.
    const qsizetype ciphertextBytes = Crypto::fromBase64Strict(entry.path.toLatin1()).size();
    const QString fileUrl = getFileUrl(getSharedKeyFilePath(), recipientWebId);
    const QString id = SharedKeyFile::entryId(resourceUrl, recipientWebId);
    QCoro::Task<std::optional<QString>> reading = readIfExists(session, fileUrl);
    std::optional<QString> text = co_await reading;
    if (!text) {
        // A created file already holds the entry, so nothing remains to be done.
        QCoro::Task<bool> creating = putText(session, fileUrl, SharedKeyFile::write(fileUrl, id, entry).toUtf8(), "text/turtle", true);
        if (co_await creating)
            co_return;
        // Another granter created it meanwhile: add to theirs.
        QCoro::Task<std::optional<QString>> again = readIfExists(session, fileUrl);
        text = co_await again;
        // The file is read again just once; if it has vanished by then, the call gives up instead
        // of looping.
        if (!text)
            throw PodError(QStringLiteral("The shared key file %1 keeps appearing and disappearing.").arg(fileUrl));
    }
    const QHash<QString, SharedKeyFile::StoredFields> entries = SharedKeyFile::read(*text, fileUrl);
    const auto found = entries.constFind(id);
    QString query;
    // An id without any stored fields is treated like a missing one, as there is nothing to
    // replace.
    if (found == entries.cend() || found->isEmpty()) {
        query = SharedKeyFile::insertQuery(id, entry);
    } else {
        const SharedKeyFile::StoredFields &old = *found;
        // Whole lists are compared, so a field that holds a second value besides the right one
        // does not count as the same.
        const bool same = old.value(QStringLiteral("path")) == QStringList{entry.path}
                          && old.value(QStringLiteral("accessList")) == QStringList{entry.accessList}
                          && old.value(QStringLiteral("sharedKey")) == QStringList{entry.sharedKey};
        const bool intact = wellFormed(old.value(QStringLiteral("path")), ciphertextBytes)
                            && wellFormed(old.value(QStringLiteral("accessList")), ciphertextBytes)
                            && wellFormed(old.value(QStringLiteral("sharedKey")), ciphertextBytes);
        // Identical entries save an update. A damaged entry is replaced even under keepExisting,
        // since keeping it would leave the recipient without a usable key.
        if (same || (keepExisting && intact))
            co_return;
        query = SharedKeyFile::replaceQuery(id, old, entry);
    }
    QCoro::Task<> updating = PodResources::updateFileByQuery(session, fileUrl, query);
    co_await updating;
}

// A missing file or entry counts as already removed, so the call can be repeated after a partly
// failed revocation.
QCoro::Task<> removeSharedKey(PodSessionPtr session, QString recipientWebId, QString resourceUrl)
{
    const QString fileUrl = getFileUrl(getSharedKeyFilePath(), recipientWebId);
    const QString id = SharedKeyFile::entryId(resourceUrl, recipientWebId);
    QCoro::Task<std::optional<QString>> reading = readIfExists(session, fileUrl);
    const std::optional<QString> text = co_await reading;
    if (!text)
        co_return;
    const QHash<QString, SharedKeyFile::StoredFields> entries = SharedKeyFile::read(*text, fileUrl);
    const auto found = entries.constFind(id);
    if (found == entries.cend() || found->isEmpty()) {
        QUELVIO_LOG << "No shared key of " << resourceUrl << " for " << recipientWebId;
        co_return;
    }
    // The deletion is built from the fields just read, not from values the caller would have to
    // know.
    QCoro::Task<> updating = PodResources::updateFileByQuery(session, fileUrl, SharedKeyFile::deleteQuery(id, *found));
    co_await updating;
}

QCoro::Task<> appendLog(PodSessionPtr session, QString podWebId, PermissionLogEntry entry)
{
    // One stamp serves as both the entry's subject and its time, so the two agree.
    const QString stamp = PermissionLog::nextStamp();
    // The first 15 characters are eight for the date, the "T" and six for the time; the three
    // millisecond digits are dropped.
    entry.time = stamp.left(15);
    const QString url = getFileUrl(getPermLogFilePath(), podWebId);
    // The line is built before the update starts, so a field holding ";" throws and nothing is
    // sent.
    QCoro::Task<> appending = PodResources::updateFileByQuery(session, url, PermissionLog::insertQuery(stamp, PermissionLog::line(entry)));
    co_await appending;
}

} // namespace RecipientPods
