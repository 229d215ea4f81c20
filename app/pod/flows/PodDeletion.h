#pragma once

#include "pod/transport/PodSession.h"
#include "pod/resources/PodTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <qcoro/qcorotask.h>

// Deleting files and whole folders of the pod.
namespace PodDeletion {

// Revokes everyone's access first (a failure there is logged and the delete goes on), deletes
// the file and drops its individual key. A protected file is refused.
QCoro::Task<> deleteFile(PodSessionPtr session, QString url);

// Each file (basePath + "/" + name below the pod root), then each folder (below the data folder),
// one after another; what stopped an item is recorded under its name. A file that was not there
// counts as deleted.
QCoro::Task<BatchDeleteResult> deleteItems(PodSessionPtr session, QStringList folderNames, QStringList fileNames, QString basePath);

// The folder basePath + "/" + name below the data folder, with everything in it.
QCoro::Task<> deleteContainer(PodSessionPtr session, QString basePath, QString name);

// The container and everything in it; a second pass when the first leaves it standing. Refused
// for a folder that holds protected files.
QCoro::Task<> deleteContainerByUrl(PodSessionPtr session, QString url);

} // namespace PodDeletion
