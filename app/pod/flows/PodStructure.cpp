/*
 * Compares the pod with the folders and files the application expects and collects what is absent,
 * as URLs and as names in parallel lists. The folder checks are all started before the first is
 * awaited, then the file checks likewise, and results are read by index so the output keeps the
 * input order. The result can cross to the screens and back as a map, and its missing file names
 * tell an update from a first set-up.
 */
#include "pod/flows/PodStructure.h"

#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <vector>

QVariantMap StructureTestResult::toVariant() const
{
    return {{QStringLiteral("complete"), complete},
            {QStringLiteral("folders"), folders},
            {QStringLiteral("files"), files},
            {QStringLiteral("folderNames"), folderNames},
            {QStringLiteral("fileNames"), fileNames}};
}

StructureTestResult StructureTestResult::fromVariant(const QVariantMap &map)
{
    // The initialiser follows the field order of the struct. A key absent from the map reads as
    // false or as an empty list.
    return {map.value(QStringLiteral("complete")).toBool(), map.value(QStringLiteral("folders")).toStringList(),
            map.value(QStringLiteral("files")).toStringList(), map.value(QStringLiteral("folderNames")).toStringList(),
            map.value(QStringLiteral("fileNames")).toStringList()};
}

namespace PodStructure {

QCoro::Task<StructureTestResult> initialStructureTest(PodSessionPtr session, QStringList folderPaths, QList<std::pair<QString, QStringList>> filesByFolder)
{
    if (!session)
        throw NotLoggedInException(QStringLiteral("Authentication data not available. Please login first."));
    const QString webId = session->webId();
    StructureTestResult result;

    // QCoro tasks start running when they are called, so filling this vector sends the checks side
    // by side; awaiting inside the first loop would make them run one after another.
    std::vector<QCoro::Task<ResourceStatus>> folderChecks;
    for (const QString &path : folderPaths)
        folderChecks.push_back(PodResources::checkResourceStatus(session, getDirUrl(path, webId), false));
    for (qsizetype i = 0; i < folderPaths.size(); ++i) {
        if (co_await folderChecks[size_t(i)] == ResourceStatus::notExist) {
            result.folders.append(getDirUrl(folderPaths[i], webId));
            result.folderNames.append(folderPaths[i]);
        }
    }

    std::vector<std::pair<QString, QString>> files;
    std::vector<QCoro::Task<ResourceStatus>> fileChecks;
    for (const auto &[folder, names] : filesByFolder) {
        for (const QString &name : names) {
            const QString url = getFileUrl(folder + u'/' + name, webId);
            files.emplace_back(url, name);
            fileChecks.push_back(PodResources::checkResourceStatus(session, url, true));
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (co_await fileChecks[i] == ResourceStatus::notExist) {
            result.files.append(files[i].first);
            result.fileNames.append(files[i].second);
        }
    }
    result.complete = result.folders.isEmpty() && result.files.isEmpty();
    co_return result;
}

QCoro::Task<StructureTestResult> testSignedInPod(PodSessionPtr session)
{
    QCoro::Task<StructureTestResult> testing = initialStructureTest(session, appFolderPaths(), defaultFolderFiles());
    co_return co_await testing;
}

bool isPodUpdateMode(const StructureTestResult &result)
{
    // A map without keys reads back as not complete but with empty lists; the second test keeps
    // that from passing for an update.
    if (result.complete || (result.folders.isEmpty() && result.files.isEmpty()))
        return false;
    // Only the last path segment is compared, because fileNames carries no folders: "a/b/keys.ttl"
    // is looked up as "keys.ttl".
    const QString keyFile = getEncKeyPath().section(u'/', -1);
    return !result.fileNames.contains(keyFile);
}

} // namespace PodStructure
