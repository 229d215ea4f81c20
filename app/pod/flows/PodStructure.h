#pragma once

#include "pod/transport/PodSession.h"
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <utility>
#include <qcoro/qcorotask.h>

// What the application's folder in the pod lacks, found by testing every default folder and file.
struct StructureTestResult {
    bool complete = true;
    QStringList folders;     // URLs of missing folders
    QStringList files;       // URLs of missing files
    QStringList folderNames; // pod-relative paths of missing folders
    QStringList fileNames;   // names of missing files

    // Keys "complete", "folders", "files", "folderNames", "fileNames", for the screens.
    [[nodiscard]] QVariantMap toVariant() const;
    [[nodiscard]] static StructureTestResult fromVariant(const QVariantMap &map);
};

namespace PodStructure {

// Only a definite 404 counts as missing; a refused or failed check does not.
QCoro::Task<StructureTestResult> initialStructureTest(PodSessionPtr session, QStringList folderPaths,
                                                      QList<std::pair<QString, QStringList>> filesByFolder);
// The default folders and files of the signed-in user's pod.
QCoro::Task<StructureTestResult> testSignedInPod(PodSessionPtr session);
// Incomplete while the encryption key file is there: a newer version needs more.
[[nodiscard]] bool isPodUpdateMode(const StructureTestResult &result);

} // namespace PodStructure
