#pragma once

#include <QtCore/QString>

// One local file to import, not read yet.
struct ImportEntry {
    // The name the file arrived under: its file name, never its folders.
    QString name;
    QString localPath;
};
