/*
 * Deletes single files, mixed selections and whole folder trees on the pod. deleteItems sends
 * files to deleteFile and folders through deleteContainer to deleteContainerByUrl, which empties a
 * container with deleteContents before deleting it; those two call each other to walk down the
 * tree. Inside a tree a failed child is logged and passed over, and the deletion of the folder
 * itself then decides the outcome. Files found in a tree are deleted directly by deleteContents,
 * not through deleteFile.
 */
#include "pod/flows/PodDeletion.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/grants/Grants.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/flows/AuthDataManager.h"

namespace PodDeletion {
namespace {

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// An empty base gives the bare name, without a leading slash: "" and "b" give "b", "a" and "b"
// give "a/b".
QString joined(const QString &basePath, const QString &name)
{
    return basePath.isEmpty() ? name : basePath + u'/' + name;
}

// The application's own errors carry their text as a QString; for others what() is read as UTF-8.
QString textOf(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const QuelvioError *>(&error))
        return failure->text();
    return QString::fromUtf8(error.what());
}

// For deletions whose failure does not matter, such as an ACL that may not exist. Only
// QuelvioError is swallowed; other exceptions still reach the caller.
QCoro::Task<> deleteQuietly(PodSessionPtr session, QString url, ResourceContentType contentType)
{
    try {
        QCoro::Task<> deleting = PodResources::deleteResource(session, url, contentType);
        co_await deleting;
    } catch (const QuelvioError &) {
    }
}

// A folder is protected when deleting it would take a protected file with it.
bool holdsProtectedFiles(const QString &containerUrl)
{
    QString path;
    try {
        path = extractResourcePathFromUrl(containerUrl, false);
    } catch (const InvalidPathException &) {
        // A URL that yields no path counts as protected, so in doubt the deletion is refused.
        return true;
    }
    // An empty path has no folder name to compare, so it is refused without consulting the list.
    if (path.isEmpty())
        return true;
    const QString lower = path.toLower();
    const QStringList protectedPaths = protectedFilePaths();
    // A folder holds a protected file when its path is a prefix of the file's, ignoring case:
    // "data/keys/" covers "Data/Keys/a.ttl".
    return std::any_of(protectedPaths.cbegin(), protectedPaths.cend(),
                       [&lower](const QString &file) { return file.toLower().startsWith(lower); });
}

// Empties a container but leaves it standing: subfolders first, then files, then its own ACL. A
// failed listing is thrown to the caller, while failures of single entries are only logged.
QCoro::Task<> deleteContents(PodSessionPtr session, QString url)
{
    QCoro::Task<ContainerListing> listing = PodResources::getResourcesInContainer(session, url);
    const ContainerListing found = co_await listing;
    for (const ContainerEntry &folder : found.subDirs) {
        const QString folderUrl = folder.url.endsWith(u'/') ? folder.url : folder.url + u'/';
        QString failure;
        try {
            // The recursive call repeats the protection check and the second pass for this
            // subfolder. If it still fails, the parent stays non-empty, which Solid servers refuse
            // to delete.
            QCoro::Task<> deleting = deleteContainerByUrl(session, folderUrl);
            co_await deleting;
        } catch (const QuelvioError &error) {
            failure = error.text();
        }
        if (!failure.isEmpty())
            QUELVIO_WARN << "Warning: could not delete subdirectory " << folderUrl << ": " << failure;
    }
    for (const ContainerEntry &file : found.files) {
        // The ACL goes first, while its file still exists; a file may have none of its own, so a
        // failure is ignored.
        QCoro::Task<> unprotecting = deleteQuietly(session, getResAclFile(file.url), ResourceContentType::any);
        co_await unprotecting;
        QString failure;
        try {
            QCoro::Task<> deleting = PodResources::deleteResource(session, file.url, ResourceContentType::any);
            co_await deleting;
        } catch (const QuelvioError &error) {
            failure = error.text();
        }
        if (!failure.isEmpty())
            QUELVIO_WARN << "Warning: could not delete file " << file.url << ": " << failure;
    }
    // Removed last because entries without their own ACL inherit this one; dropping it sooner
    // could change who may delete them.
    QCoro::Task<> unprotecting = deleteQuietly(session, getResAclFile(url), ResourceContentType::any);
    co_await unprotecting;
}

} // namespace

QCoro::Task<> deleteFile(PodSessionPtr session, QString url)
{
    // Tested before anything else, so a refusal leaves permissions, file and key untouched.
    if (isFileProtected(url))
        throw PodError(QStringLiteral("Delete protected file is not allowed"));
    // Derived before the first change, so a URL without a usable path throws while the file is
    // still intact. The same path later names the key to remove.
    const QString path = extractResourcePathFromUrl(url);
    QString failure;
    try {
        QCoro::Task<SolidFunctionCallStatus> revoking = Grants::revokePermissionToRecipients(session, url, true, true);
        co_await revoking;
    } catch (const QuelvioError &error) {
        failure = error.text();
    }
    if (!failure.isEmpty())
        QUELVIO_WARN << "Warning: could not revoke permissions for " << quoted(path) << " (ACL may not exist): " << failure;
    QCoro::Task<> deleting = PodResources::deleteResource(session, url, ResourceContentType::turtleText);
    co_await deleting;
    // Reached only when the delete above did not throw, so a file that could not be deleted keeps
    // its key.
    QCoro::Task<> forgetting = KeyManager::of(session).removeIndividualKey(path);
    co_await forgetting;
}

QCoro::Task<BatchDeleteResult> deleteItems(PodSessionPtr session, QStringList folderNames, QStringList fileNames, QString basePath)
{
    BatchDeleteResult result;
    const QString webId = session->webId();
    for (const QString &name : std::as_const(fileNames)) {
        QString failure;
        try {
            QCoro::Task<> deleting = deleteFile(session, getFileUrl(joined(basePath, name), webId));
            co_await deleting;
        } catch (const ResourceNotExistException &) {
            // Already gone: what the caller wanted.
        } catch (const std::exception &error) {
            // Recording the text instead of rethrowing lets the remaining items go on.
            failure = textOf(error);
        }
        if (!failure.isEmpty()) {
            QUELVIO_WARN << "Error deleting file " << quoted(name) << ": " << failure;
            result.addFailure(name, failure);
        }
    }
    for (const QString &name : std::as_const(folderNames)) {
        QString failure;
        try {
            QCoro::Task<> deleting = deleteContainer(session, basePath, name);
            co_await deleting;
        } catch (const std::exception &error) {
            // Unlike files, folders have no exemption for being gone already: whatever is thrown
            // here is recorded as a failure.
            failure = textOf(error);
        }
        if (!failure.isEmpty()) {
            QUELVIO_WARN << "Error deleting directory " << quoted(name) << ": " << failure;
            result.addFailure(name, failure);
        }
    }
    co_return result;
}

QCoro::Task<> deleteContainer(PodSessionPtr session, QString basePath, QString name)
{
    const QString path = normalizeFilePath(joined(basePath, name));
    QCoro::Task<> deleting = deleteContainerByUrl(session, getDirUrl(path, session->webId()));
    co_await deleting;
}

QCoro::Task<> deleteContainerByUrl(PodSessionPtr session, QString url)
{
    if (!url.endsWith(u'/'))
        url += u'/';
    // Comes before emptying, so a refused folder loses none of its contents.
    if (holdsProtectedFiles(url))
        throw PodError(QStringLiteral("Deleting the folder %1 would delete protected files; it is not allowed").arg(quoted(url)));
    QCoro::Task<> emptying = deleteContents(session, url);
    co_await emptying;
    // The retry hangs on a flag because C++ does not allow co_await inside a catch block.
    bool firstFailed = false;
    try {
        QCoro::Task<> deleting = PodResources::deleteResource(session, url, ResourceContentType::directory);
        co_await deleting;
    } catch (const QuelvioError &) {
        firstFailed = true;
    }
    if (!firstFailed)
        co_return;
    QUELVIO_WARN << "Warning: first container delete attempt failed for " << url << " – running second pass";
    // The contents are listed afresh, so this pass picks up what the first left behind or what was
    // added meanwhile. An error from the final delete is no longer caught and reaches the caller.
    QCoro::Task<> emptyingAgain = deleteContents(session, url);
    co_await emptyingAgain;
    QCoro::Task<> deletingAgain = PodResources::deleteResource(session, url, ResourceContentType::directory);
    co_await deletingAgain;
}


} // namespace PodDeletion
