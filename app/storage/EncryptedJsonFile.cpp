/*
 * Reads, writes and removes one encrypted document, and moves an older plain copy over to it.
 * read() tries the encrypted file first and then the plain one, whose text it hands to write()
 * when the keys are unlocked. write() stores the encrypted text before it drops the plain copy, so
 * a failed store leaves the old file in place. The record of plain files already dealt with is
 * shared by the whole process, not kept per object.
 */
#include "storage/EncryptedJsonFile.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/PodDeletion.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "storage/PodKeys.h"
#include "storage/StorageErrors.h"

#include <QtCore/QSet>

namespace {

QString legacyUrl(const EncryptedJsonFile &file, const PodSession &session)
{
    return getFileUrl(file.legacyPath(), session.webId());
}

// Legacy files already dealt with in this process: each is removed at most once.
QSet<QString> &droppedLegacyFiles()
{
    static QSet<QString> dropped;
    return dropped;
}

} // namespace

EncryptedJsonFile::EncryptedJsonFile(QString documentName, bool createsAcl)
    : m_documentName(std::move(documentName)), m_createsAcl(createsAcl)
{
}

QString EncryptedJsonFile::storedName() const
{
    return m_documentName + QStringLiteral(".enc.ttl");
}

QString EncryptedJsonFile::path() const
{
    return getDataDirPath() + u'/' + storedName();
}

QString EncryptedJsonFile::legacyPath() const
{
    return getDataDirPath() + u'/' + m_documentName;
}

QString EncryptedJsonFile::url(const PodSession &session) const
{
    return getFileUrl(path(), session.webId());
}

QCoro::Task<bool> EncryptedJsonFile::exists(PodSessionPtr session) const
{
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url(*session), true, true);
    const ResourceStatus status = co_await checking;
    if (status == ResourceStatus::exist)
        co_return true;
    if (status == ResourceStatus::notExist)
        co_return false;
    // An undecided status must not pass for "missing": read() would then go on to the legacy file
    // although an encrypted one may exist.
    throw PodMediaException(QStringLiteral("Could not tell whether %1 exists.").arg(m_documentName));
}

QCoro::Task<std::optional<PodFiles::VersionedText>> EncryptedJsonFile::read(PodSessionPtr session, PodKeys &keys) const
{
    // Priming comes first because the lock state tested next decides which way the read goes.
    QCoro::Task<> priming = keys.prime();
    co_await priming;
    if (keys.isUnlocked()) {
        QCoro::Task<std::optional<PodFiles::VersionedText>> reading = PodFiles::readVersioned(session, url(*session));
        std::optional<PodFiles::VersionedText> stored = co_await reading;
        if (stored)
            co_return stored;
    } else {
        // Locked keys matter only if there is an encrypted file to open. Without one the read goes
        // on, as the legacy file is plain text and needs no key.
        QCoro::Task<bool> checking = exists(session);
        if (co_await checking)
            throw SecurityKeyNeeded(m_documentName);
    }
    QCoro::Task<std::optional<QString>> readingLegacy = readLegacy(session);
    const std::optional<QString> legacy = co_await readingLegacy;
    if (!legacy)
        co_return std::nullopt;
    if (keys.isUnlocked()) {
        try {
            // The empty version means "only if there is none yet", so an encrypted file that
            // appeared since the read above is not overwritten.
            QCoro::Task<std::optional<QByteArray>> moving = write(session, keys, *legacy, QByteArray());
            co_await moving;
        } catch (const std::exception &failure) {
            // A failed move does not fail the read: the text is already in hand, and a later read
            // that finds no encrypted file tries the move again.
            QUELVIO_LOG << "could not encrypt " << m_documentName << ": " << failure.what();
        }
    }
    co_return PodFiles::VersionedText{*legacy, {}};
}

QCoro::Task<std::optional<QString>> EncryptedJsonFile::readLegacy(PodSessionPtr session) const
{
    QCoro::Task<PodResponse> getting = session->send({"GET", QUrl(legacyUrl(*this, *session)), {{"Accept", "*/*"}}, {}});
    const PodResponse response = co_await getting;
    if (response.status == 404)
        co_return std::nullopt;
    // Only a 404 counts as "no such file"; another status throws, so a server failure is not taken
    // for an empty document.
    if (response.status != 200)
        throw PodMediaException(QStringLiteral("The server returned status %1 while reading %2.")
                                    .arg(QString::number(response.status), m_documentName));
    co_return QString::fromUtf8(response.body);
}

QCoro::Task<std::optional<QByteArray>> EncryptedJsonFile::write(PodSessionPtr session, PodKeys &keys, QString text, std::optional<QByteArray> etag) const
{
    // Without a security key the write stops here, before either file is touched.
    QCoro::Task<bool> asking = KeyManager::of(session).hasSecurityKey();
    if (!co_await asking)
        throw SecurityKeyNeeded(m_documentName);
    QCoro::Task<> priming = keys.prime();
    co_await priming;
    QByteArray version;
    if (etag) {
        QCoro::Task<std::optional<QByteArray>> writing = PodFiles::writeVersioned(session, url(*session), text, *etag, m_createsAcl);
        const std::optional<QByteArray> written = co_await writing;
        // The document is no longer at the caller's version. Returning here also skips
        // dropLegacy(), so nothing is removed when nothing was stored.
        if (!written)
            co_return std::nullopt;
        version = *written;
    } else {
        QCoro::Task<std::optional<QByteArray>> writing = PodFiles::overwriteVersioned(session, url(*session), text, m_createsAcl);
        version = *co_await writing;
    }
    // This must follow the store: in the reverse order a failed write could leave no copy at all.
    QCoro::Task<> dropping = dropLegacy(session);
    co_await dropping;
    co_return version;
}

QCoro::Task<> EncryptedJsonFile::dropLegacy(PodSessionPtr session) const
{
    const QString legacy = legacyUrl(*this, *session);
    if (droppedLegacyFiles().contains(legacy))
        co_return;
    // Noted before the first wait, so an overlapping write does not start a second removal. It
    // also means that a removal that fails is not tried again by later writes in this process.
    droppedLegacyFiles().insert(legacy);
    try {
        QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, legacy, true, true);
        if (co_await checking == ResourceStatus::exist) {
            QCoro::Task<> deleting = PodResources::deleteResource(session, legacy, ResourceContentType::any);
            co_await deleting;
        }
    } catch (const std::exception &failure) {
        // The encrypted text is already stored at this point, so a leftover plain file is logged
        // and the write still succeeds.
        QUELVIO_LOG << "could not remove the plain " << m_documentName << ": " << failure.what();
    }
}

QCoro::Task<> EncryptedJsonFile::remove(PodSessionPtr session, PodKeys &keys) const
{
    QCoro::Task<bool> checking = exists(session);
    if (co_await checking) {
        QCoro::Task<> priming = keys.prime();
        co_await priming;
        QCoro::Task<> deleting = PodDeletion::deleteFile(session, url(*session));
        co_await deleting;
    }
    // The plain copy has to go as well, or the next read() would fall back to it and bring the
    // document back. This asks the server directly and ignores the process-wide record, which may
    // list a file whose removal failed.
    QCoro::Task<ResourceStatus> checkingLegacy = PodResources::checkResourceStatus(session, legacyUrl(*this, *session), true, true);
    if (co_await checkingLegacy == ResourceStatus::exist) {
        QCoro::Task<> deleting = PodResources::deleteResource(session, legacyUrl(*this, *session), ResourceContentType::any);
        co_await deleting;
    }
}
