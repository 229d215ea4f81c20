#pragma once

#include "media/PhotoRenditions.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PodMediaService;

// The renditions of one file to import: a photo's, or the small picture of a video's first
// frame; none when they could not be made (the file is imported all the same).
struct ImportRendering {
    std::optional<PhotoRenditions> photo;
    std::optional<QByteArray> frame;
    // When the photo was taken or the video recorded, by the file's own metadata.
    std::optional<QDateTime> taken;
    // Why a photo got no picture (damaged, cut short, too large): it is stored all the same, as
    // it may be the only copy, and the import says so.
    std::optional<QString> unreadable;
};

// Reads and renders the local file on workers, by the kind its name says. Throws
// PodMediaException when the file cannot be read; a photo that gives no picture is `unreadable`.
QCoro::Task<ImportRendering> renderForImport(QString localPath, QString name);
// Stores the renditions for the item at the stored path; failures propagate.
QCoro::Task<> saveRenditions(std::shared_ptr<PodMediaService> media, QString path, ImportRendering rendering);
