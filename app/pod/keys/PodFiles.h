#pragma once

#include "pod/resources/PodTypes.h"

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

// Reading and writing Turtle files in the pod, encrypted with the file's (or its folder's)
// individual key unless asked otherwise.
namespace PodFiles {

struct WriteOptions {
    bool createAcl = true;
    bool encrypted = true;
    QString inheritKeyFrom; // a folder whose key the file uses; empty: the file's own key
    bool overwrite = false;
    PathType pathType = PathType::relativeToData;
};

QCoro::Task<> writePod(QString path, QString content, WriteOptions options = {});
QCoro::Task<QString> readPod(QString path, PathType pathType = PathType::relativeToData);
// Makes sure the folder exists and has an individual key its files can inherit.
QCoro::Task<> setInheritKeyDir(QString containerUrl, bool createAcl = true);

} // namespace PodFiles
