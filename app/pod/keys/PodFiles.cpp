#include "pod/keys/PodFiles.h"

#include "core/Log.h"
#include "pod/resources/AclDocument.h"
#include "pod/crypto/Crypto.h"
#include "pod/keys/DecryptingDownload.h"
#include "pod/keys/EncryptingSource.h"
#include "pod/keys/KeyFiles.h"
#include "pod/keys/KeyManager.h"
#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtCore/QBuffer>
#include <functional>

namespace PodFiles {
namespace {

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// A new key for the resource, unless another installation filed one first.
QCoro::Task<FileKey> newKeyFor(PodSessionPtr session, QString path, bool isFile)
{
    const QByteArray key = Crypto::randomBytes(Crypto::aesKeyBytes);
    QCoro::Task<QByteArray> adding = KeyManager::of(session).addIndividualKey(key, path, isFile);
    const QByteArray inEffect = co_await adding;
    co_return FileKey{inEffect, inEffect == key};
}

// The key a write uses: the file's own, or the folder's it inherits from.
QCoro::Task<FileKey> configureEncKey(PodSessionPtr session, QString fileUrl, QString folderUrl)
{
    if (folderUrl.isEmpty()) {
        QCoro::Task<FileKey> choosing = fileKeyForWrite(session, fileUrl);
        co_return co_await choosing;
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
        co_return FileKey{*shared, false};
    QUELVIO_LOG << "Warning: " << folderUrl << " has no key yet; giving it one";
    QCoro::Task<FileKey> creating = newKeyFor(session, extractResourcePathFromUrl(folderUrl, false), false);
    co_return FileKey{(co_await creating).key, false};
}

// Checks a write and chooses its key (when encrypted): the file's URL, the key and, for a folder
// key, the folder's pod-relative path.
struct WriteTarget {
    QString url;
    FileKey key;
    QString inheritKeyFrom;
    ResourceContentType contentType = ResourceContentType::auto_;
};

QCoro::Task<WriteTarget> prepareWrite(PodSessionPtr session, QString path, WriteOptions options)
{
    const QString owner = session->webId();
    if (owner.isEmpty())
        throw NotLoggedInException(QStringLiteral("User must be logged in to write to POD"));
    WriteTarget target;
    target.url = generateResourceUrlFromPath(options.pathType, path, true, owner);
    const QString &url = target.url;
    if (isFileProtected(url))
        throw PodError(QStringLiteral("Write to protected file is not allowed"));
    target.contentType = options.encrypted ? ResourceContentType::turtleText : ResourceContentType::auto_;
    if (mediaTypeOf(ResourceContentType::auto_, url) == QStringLiteral("*/*"))
        throw PodError(QStringLiteral("Unable to determine content type of file %1").arg(path));

    QString folderUrl;
    if (!options.inheritKeyFrom.isNull()) {
        if (options.inheritKeyFrom.trimmed().isEmpty())
            throw PodError(QStringLiteral("inheritKeyFrom=%1 is not a folder (pathType %2)")
                               .arg(quoted(options.inheritKeyFrom))
                               .arg(int(options.pathType)));
        folderUrl = generateResourceUrlFromPath(options.pathType, options.inheritKeyFrom, false, owner);
        target.inheritKeyFrom = extractResourcePathFromUrl(folderUrl, false);
    }
    if (options.encrypted) {
        if (!url.endsWith(QStringLiteral(".ttl")))
            throw PodError(QStringLiteral("An encrypted text file should be in Turtle format: %1 needs the extension \".ttl\"").arg(path));
        QCoro::Task<FileKey> choosing = configureEncKey(session, url, folderUrl);
        target.key = co_await choosing;
    }
    co_return target;
}

QCoro::Task<> checkWritable(PodSessionPtr session, QString url, QString path, bool overwrite)
{
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url, true, true);
    const ResourceStatus status = co_await checking;
    if (status == ResourceStatus::exist && !overwrite)
        throw PodError(QStringLiteral("The file %1 already exists; overwrite=false, writePod() aborted").arg(quoted(url)));
    if (status == ResourceStatus::exist)
        QUELVIO_LOG << "NOTE: Overwriting existing file " << path;
    if (status == ResourceStatus::forbidden)
        throw AccessForbiddenException(QStringLiteral("Access to file %1 is forbidden, writePod() aborted").arg(quoted(url)));
    if (status == ResourceStatus::unknown)
        throw PodError(QStringLiteral("Unable to determine if file %1 exists, writePod() aborted").arg(quoted(url)));
}

// What a write sends: `put` stores the bytes (false when the server refused because a file is
// there); each attempt's first bytes go into `starts`, so that a file found there can be told
// for this write's own earlier attempt whose answer was lost.
struct Upload {
    std::function<QCoro::Task<bool>()> put;
    std::shared_ptr<QList<QByteArray>> starts;
    qint64 size = 0;
};

// The file at the URL is one this write sent before, whole: the answer to that attempt was lost
// and its retry refused.
QCoro::Task<bool> isOwnEarlierAttempt(PodSessionPtr session, QString url, Upload upload)
{
    if (!upload.starts || upload.starts->isEmpty())
        co_return false;
    QCoro::Task<std::optional<PodResources::ResourceStart>> reading =
        PodResources::getResourceStart(session, url, upload.starts->first().size());
    const std::optional<PodResources::ResourceStart> stored = co_await reading;
    co_return stored && stored->size == upload.size && upload.starts->contains(stored->bytes);
}

// Checks that the file may be written, then stores it, then gives it an access list when asked.
// A new file is stored only where none is, by the server's own check. A key made for the file by
// this write goes again when nothing of this write was stored.
QCoro::Task<> store(PodSessionPtr session, WriteTarget target, QString path, WriteOptions options, Upload upload)
{
    std::exception_ptr failed;
    bool sent = false;
    // The file there is another write's (stored after the check), so a key made now is not its key.
    bool someoneElses = false;
    try {
        QCoro::Task<> checking = checkWritable(session, target.url, path, options.overwrite);
        co_await checking;
        sent = true;
        QCoro::Task<bool> putting = upload.put();
        if (!co_await putting) {
            QCoro::Task<bool> recognising = isOwnEarlierAttempt(session, target.url, upload);
            someoneElses = !co_await recognising;
            if (someoneElses)
                throw PodError(QStringLiteral("The file %1 already exists; overwrite=false, writePod() aborted").arg(quoted(target.url)));
        }
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        if (target.key.madeNow) {
            QCoro::Task<> forgetting = forgetUnusedKey(session, target.url, !sent || someoneElses);
            co_await forgetting;
        }
        std::rethrow_exception(failed);
    }
    if (options.createAcl) {
        QCoro::Task<> protecting = writeOwnerAclIfMissing(session, target.url, true);
        co_await protecting;
    }
}

// Sends the source as it is over an existing file, or only where none is yet.
std::function<QCoro::Task<bool>()> putter(PodSessionPtr session, WriteTarget target, bool overwrite, ContentSource source, qint64 size)
{
    return [session, target, overwrite, source, size]() -> QCoro::Task<bool> {
        if (overwrite) {
            QCoro::Task<> putting = PodResources::putResource(session, target.url, source, size, target.contentType);
            co_await putting;
            co_return true;
        }
        QCoro::Task<bool> putting = PodResources::putNewResource(session, target.url, source, size, target.contentType);
        co_return co_await putting;
    };
}

// The address to read; the GET itself says whether the file is there (404) or closed to this user
// (403), so no request goes before it.
QString readUrl(const PodSessionPtr &session, const QString &path, PathType pathType)
{
    const QString owner = session->webId();
    if (owner.isEmpty())
        throw NotLoggedInException(QStringLiteral("User must be logged in to read from POD"));
    return generateResourceUrlFromPath(pathType, path, true, owner);
}

} // namespace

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

QCoro::Task<FileKey> fileKeyForWrite(PodSessionPtr session, QString fileUrl)
{
    QCoro::Task<std::optional<QByteArray>> finding = KeyManager::of(session).getIndividualKey(fileUrl);
    const std::optional<QByteArray> own = co_await finding;
    if (own)
        co_return FileKey{*own, false};
    QCoro::Task<FileKey> creating = newKeyFor(session, extractResourcePathFromUrl(fileUrl), true);
    co_return co_await creating;
}

QCoro::Task<> forgetUnusedKey(PodSessionPtr session, QString fileUrl, bool notThisWrites)
{
    // Only a file the server definitely does not have from this write may lose its key: a write
    // whose answer was lost may have stored it, and without its key it could never be read again.
    try {
        if (!notThisWrites) {
            QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, fileUrl, true, true);
            if (co_await checking != ResourceStatus::notExist)
                co_return;
        }
        QCoro::Task<> removing = KeyManager::of(session).removeIndividualKey(extractResourcePathFromUrl(fileUrl));
        co_await removing;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not remove the key of the file not written " << fileUrl << ": " << failure.what();
    }
}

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
        QCoro::Task<FileKey> keying = newKeyFor(session, extractResourcePathFromUrl(containerUrl, false), false);
        co_await keying;
    }
}

QCoro::Task<> writePod(PodSessionPtr session, QString path, QString content, WriteOptions options)
{
    QCoro::Task<WriteTarget> preparing = prepareWrite(session, path, options);
    const WriteTarget target = co_await preparing;
    QByteArray body = content.toUtf8();
    if (options.encrypted)
        body = sealFile(target.key.key, std::move(body), target.url, target.inheritKeyFrom);
    const qint64 size = body.size();
    ContentSource source = [body] {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(body);
        return std::unique_ptr<QIODevice>(std::move(buffer));
    };
    // Every attempt sends the same bytes.
    Upload upload{putter(session, target, options.overwrite, source, size), std::make_shared<QList<QByteArray>>(QList<QByteArray>{body}), size};
    QCoro::Task<> storing = store(session, target, path, options, std::move(upload));
    co_await storing;
}

QCoro::Task<> writeStream(PodSessionPtr session, QString path, ContentSource source, qint64 size, WriteOptions options)
{
    QCoro::Task<WriteTarget> preparing = prepareWrite(session, path, options);
    const WriteTarget target = co_await preparing;
    const KeyFiles::EncryptedFile header{extractResourcePathFromUrl(target.url), {}, target.inheritKeyFrom, {}};
    ContentSource body = source;
    qint64 bodySize = size;
    // The frame's head (it names the attempt's IV) of every attempt sent.
    const auto starts = std::make_shared<QList<QByteArray>>();
    if (options.encrypted) {
        // Every attempt draws its own IV: a retry never encrypts under a key and IV used before.
        body = [source, size, header, target, starts] {
            const QByteArray iv = Crypto::randomBytes(Crypto::ivBytes);
            KeyFiles::EncryptedFile file = header;
            file.ivText = iv.toBase64();
            const EncryptedFileFrame frame = EncryptedFileFrame::of(file, target.url);
            starts->append(frame.head);
            return std::make_unique<EncryptingSource>(target.key.key, iv, frame, source(), size);
        };
        KeyFiles::EncryptedFile sized = header;
        sized.ivText = QByteArray(Crypto::ivBytes, '\0').toBase64();
        bodySize = EncryptedFileFrame::of(sized, target.url).storedSize(size);
    }
    QCoro::Task<> storing = store(session, target, path, options, {putter(session, target, options.overwrite, body, bodySize), starts, bodySize});
    co_await storing;
}

QCoro::Task<std::optional<QByteArray>> findFileKey(PodSessionPtr session, QString fileUrl, QString inheritKeyFrom)
{
    const QString keyUrl = inheritKeyFrom.isEmpty() ? fileUrl : getPodRoot(generateWebIdFromResourceUrl(fileUrl)) + inheritKeyFrom;
    KeyManager &keys = KeyManager::of(session);
    QCoro::Task<std::optional<QByteArray>> finding = keys.getIndividualKey(keyUrl);
    const std::optional<QByteArray> own = co_await finding;
    if (own)
        co_return own;
    if (keyUrl.startsWith(getPodRoot(session->webId()))) {
        // Perhaps filed by another installation since this one read the keys.
        QCoro::Task<> reloading = keys.reloadIndividualKeys();
        co_await reloading;
        QCoro::Task<std::optional<QByteArray>> findingAgain = keys.getIndividualKey(keyUrl);
        if (std::optional<QByteArray> filed = co_await findingAgain)
            co_return filed;
    }
    const KeyManager::SharedKeyLookup lookup = KeyManager::of(session).sharedKeyLookup();
    if (!lookup)
        co_return std::nullopt;
    QCoro::Task<std::optional<QByteArray>> asking = lookup(keyUrl);
    co_return co_await asking;
}

QCoro::Task<QString> readPod(PodSessionPtr session, QString path, PathType pathType)
{
    const QString url = readUrl(session, path, pathType);
    QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
    QByteArray stored = co_await reading;
    QCoro::Task<QByteArray> opening = openStored(session, url, std::move(stored));
    co_return QString::fromUtf8(co_await opening);
}

QCoro::Task<> readStream(PodSessionPtr session, QString path, QIODevice *sink, PathType pathType)
{
    const QString url = readUrl(session, path, pathType);
    DecryptingDownload download(session, url, sink);
    QCoro::Task<> reading = PodResources::getResource(session, url, &download);
    co_await reading;
}

QCoro::Task<QByteArray> openStored(PodSessionPtr session, QString url, QByteArray stored)
{
    if (!url.toLower().endsWith(QStringLiteral(".ttl")))
        co_return stored;
    std::optional<KeyFiles::EncryptedFile> file;
    try {
        file = KeyFiles::readEncryptedFile(stored, url);
    } catch (const TurtleParseException &) {
        // Not Turtle, so not an encrypted file: a file shared in the clear, for instance.
    }
    if (!file)
        co_return stored;
    QCoro::Task<std::optional<QByteArray>> finding = findFileKey(session, url, file->inheritKeyFrom);
    const std::optional<QByteArray> key = co_await finding;
    if (!key)
        throw PodError(QStringLiteral("No encryption key found for %1").arg(url));
    co_return openFile(*key, std::move(*file));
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
