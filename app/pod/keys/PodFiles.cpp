#include "pod/keys/PodFiles.h"

#include "core/Log.h"
#include "pod/resources/AclDocument.h"
#include "pod/crypto/Crypto.h"
#include "pod/keys/KeyFiles.h"
#include "pod/keys/KeyManager.h"
#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

namespace PodFiles {
namespace {

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QCoro::Task<> writeOwnerAclIfMissing(PodSessionPtr session, QString resourceUrl, bool isFile)
{
    const QString aclUrl = getResAclFile(resourceUrl);
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, aclUrl, true, true);
    const ResourceStatus status = co_await checking;
    if (status == ResourceStatus::exist) {
        QUELVIO_LOG << "[setInheritKeyDir] " << aclUrl << " already exists, do nothing.";
        co_return;
    }
    if (status != ResourceStatus::notExist)
        throw PodError(QStringLiteral("Unable to determine if %1 exists").arg(quoted(aclUrl)));
    const QString owner = session->webId();
    QCoro::Task<QString> writing = PodResources::updateAclFileContent(session, resourceUrl, AclDocument::ownerOnly(resourceUrl, owner, isFile));
    co_await writing;
}

QCoro::Task<QByteArray> newKeyFor(PodSessionPtr session, QString path, bool isFile)
{
    const QByteArray key = Crypto::randomBytes(Crypto::aesKeyBytes);
    QCoro::Task<> adding = KeyManager::of(session).addIndividualKey(key, path, isFile);
    co_await adding;
    co_return key;
}

// The key a write uses: the file's own, or the folder's it inherits from.
QCoro::Task<QByteArray> configureEncKey(PodSessionPtr session, QString fileUrl, QString folderUrl)
{
    if (folderUrl.isEmpty()) {
        QCoro::Task<std::optional<QByteArray>> finding = KeyManager::of(session).getIndividualKey(fileUrl);
        const std::optional<QByteArray> own = co_await finding;
        if (own)
            co_return *own;
        QCoro::Task<QByteArray> creating = newKeyFor(session, extractResourcePathFromUrl(fileUrl), true);
        co_return co_await creating;
    }
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, folderUrl, false);
    const ResourceStatus status = co_await checking;
    if (status == ResourceStatus::forbidden)
        throw AccessForbiddenException(QStringLiteral("Access to directory %1 is forbidden, writePod() aborted").arg(quoted(folderUrl)));
    if (status == ResourceStatus::unknown)
        throw PodError(QStringLiteral("Unable to determine if directory %1 exists, writePod() aborted").arg(quoted(folderUrl)));
    if (status == ResourceStatus::notExist) {
        QUELVIO_LOG << "Warning: " << folderUrl << " does not exist; creating it with a new key";
        QCoro::Task<> preparing = setInheritKeyDir(session, folderUrl);
        co_await preparing;
    }
    QCoro::Task<std::optional<QByteArray>> finding = KeyManager::of(session).getIndividualKey(folderUrl);
    const std::optional<QByteArray> shared = co_await finding;
    if (shared)
        co_return *shared;
    QUELVIO_LOG << "Warning: " << folderUrl << " has no key yet; giving it one";
    QCoro::Task<QByteArray> creating = newKeyFor(session, extractResourcePathFromUrl(folderUrl, false), false);
    co_return co_await creating;
}

} // namespace

QCoro::Task<> setInheritKeyDir(PodSessionPtr session, QString containerUrl, bool createAcl)
{
    if (!containerUrl.endsWith(u'/'))
        containerUrl += u'/';
    QCoro::Task<> creating = PodResources::createDir(session, containerUrl);
    co_await creating;
    if (createAcl) {
        QCoro::Task<> protecting = writeOwnerAclIfMissing(session, containerUrl, false);
        co_await protecting;
    }
    QCoro::Task<std::optional<QByteArray>> finding = KeyManager::of(session).getIndividualKey(containerUrl);
    if (!co_await finding) {
        QCoro::Task<QByteArray> keying = newKeyFor(session, extractResourcePathFromUrl(containerUrl, false), false);
        co_await keying;
    }
}

QCoro::Task<> writePod(PodSessionPtr session, QString path, QString content, WriteOptions options)
{
    const QString owner = session->webId();
    if (owner.isEmpty())
        throw NotLoggedInException(QStringLiteral("User must be logged in to write to POD"));
    const QString url = generateResourceUrlFromPath(options.pathType, path, true, owner);
    if (isFileProtected(url))
        throw PodError(QStringLiteral("Write to protected file is not allowed"));
    const ResourceContentType contentType = options.encrypted ? ResourceContentType::turtleText : ResourceContentType::auto_;
    if (mediaTypeOf(ResourceContentType::auto_, url) == QStringLiteral("*/*"))
        throw PodError(QStringLiteral("Unable to determine content type of file %1").arg(path));

    QString folderUrl;
    if (!options.inheritKeyFrom.isNull()) {
        if (options.inheritKeyFrom.trimmed().isEmpty())
            throw PodError(QStringLiteral("inheritKeyFrom=%1 is not a folder (pathType %2)")
                               .arg(quoted(options.inheritKeyFrom))
                               .arg(int(options.pathType)));
        folderUrl = generateResourceUrlFromPath(options.pathType, options.inheritKeyFrom, false, owner);
    }
    QByteArray key;
    if (options.encrypted) {
        if (!url.endsWith(QStringLiteral(".ttl")))
            throw PodError(QStringLiteral("An encrypted text file should be in Turtle format: %1 needs the extension \".ttl\"").arg(path));
        QCoro::Task<QByteArray> choosing = configureEncKey(session, url, folderUrl);
        key = co_await choosing;
    }

    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url, true, true);
    const ResourceStatus status = co_await checking;
    if (status == ResourceStatus::exist && !options.overwrite)
        throw PodError(QStringLiteral("The file %1 already exists; overwrite=false, writePod() aborted").arg(quoted(url)));
    if (status == ResourceStatus::exist)
        QUELVIO_LOG << "NOTE: Overwriting existing file " << path;
    if (status == ResourceStatus::forbidden)
        throw AccessForbiddenException(QStringLiteral("Access to file %1 is forbidden, writePod() aborted").arg(quoted(url)));
    if (status == ResourceStatus::unknown)
        throw PodError(QStringLiteral("Unable to determine if file %1 exists, writePod() aborted").arg(quoted(url)));

    QByteArray body = content.toUtf8();
    if (options.encrypted)
        body = sealFile(key, std::move(body), url, folderUrl.isEmpty() ? QString() : extractResourcePathFromUrl(folderUrl, false));
    QCoro::Task<> putting = PodResources::createResource(session, url, body, contentType);
    co_await putting;
    if (options.createAcl) {
        QCoro::Task<> protecting = writeOwnerAclIfMissing(session, url, true);
        co_await protecting;
    }
}

QCoro::Task<std::optional<QByteArray>> findFileKey(PodSessionPtr session, QString fileUrl, QString inheritKeyFrom)
{
    const QString keyUrl = inheritKeyFrom.isEmpty() ? fileUrl : getPodRoot(generateWebIdFromResourceUrl(fileUrl)) + inheritKeyFrom;
    KeyManager &keys = KeyManager::of(session);
    QCoro::Task<std::optional<QByteArray>> finding = keys.getIndividualKey(keyUrl);
    const std::optional<QByteArray> own = co_await finding;
    if (own)
        co_return own;
    const KeyManager::SharedKeyLookup lookup = KeyManager::of(session).sharedKeyLookup();
    if (!lookup)
        co_return std::nullopt;
    QCoro::Task<std::optional<QByteArray>> asking = lookup(keyUrl);
    co_return co_await asking;
}

QCoro::Task<QString> readPod(PodSessionPtr session, QString path, PathType pathType)
{
    const QString owner = session->webId();
    if (owner.isEmpty())
        throw NotLoggedInException(QStringLiteral("User must be logged in to read from POD"));
    const QString url = generateResourceUrlFromPath(pathType, path, true, owner);
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url, true, true);
    const ResourceStatus status = co_await checking;
    if (status == ResourceStatus::notExist)
        throw ResourceNotExistException(QStringLiteral("%1 does not exist").arg(url));
    if (status == ResourceStatus::forbidden)
        throw AccessForbiddenException(QStringLiteral("Access to %1 is not allowed").arg(url));
    if (status == ResourceStatus::unknown)
        throw PodError(QStringLiteral("Unknown error."));

    QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
    const QByteArray stored = co_await reading;
    if (!url.toLower().endsWith(QStringLiteral(".ttl")))
        co_return QString::fromUtf8(stored);
    std::optional<KeyFiles::EncryptedFile> file;
    try {
        file = KeyFiles::readEncryptedFile(stored, url);
    } catch (const TurtleParseException &) {
        // Not Turtle, so not an encrypted file: a file shared in the clear, for instance.
    }
    if (!file)
        co_return QString::fromUtf8(stored);
    QCoro::Task<std::optional<QByteArray>> finding = findFileKey(session, url, file->inheritKeyFrom);
    const std::optional<QByteArray> key = co_await finding;
    if (!key)
        throw PodError(QStringLiteral("No encryption key found for %1").arg(url));
    co_return QString::fromUtf8(openFile(*key, std::move(*file)));
}

QByteArray sealFile(const QByteArray &key, QByteArray plaintext, const QString &url, const QString &inheritKeyFrom)
{
    const QByteArray iv = Crypto::randomBytes(Crypto::ivBytes);
    const KeyFiles::EncryptedFile file{extractResourcePathFromUrl(url), iv.toBase64(), inheritKeyFrom,
                                       Crypto::toBase64(Crypto::aesCtrEncrypt(key, iv, std::move(plaintext)))};
    return KeyFiles::writeEncryptedFile(file, url);
}

QByteArray openFile(const QByteArray &key, KeyFiles::EncryptedFile file)
{
    return Crypto::aesCtrDecrypt(key, Crypto::fromBase64Strict(file.ivText), Crypto::fromBase64Strict(std::move(file.encData)));
}

} // namespace PodFiles
