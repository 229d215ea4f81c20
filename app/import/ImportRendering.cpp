/*
 * Makes the pictures and capture date of one local file, then hands them to the media store in a
 * separate step. A video gives its recording date and a picture of its first frame; anything else
 * is read and rendered as a photo. Reading errors are thrown, while a picture that cannot be made
 * leaves a result without renditions, for which saveRenditions writes nothing.
 */
#include "import/ImportRendering.h"

#include "core/Log.h"
#include "import/FirstFrame.h"
#include "import/VideoCaptureTime.h"
#include "library/MediaKind.h"
#include "media/MediaRenditions.h"
#include "media/PhotoRendering.h"
#include "media/PictureDecoder.h"
#include "storage/StorageErrors.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFile>
#include <qcoro/qcorofuture.h>

namespace {

// An empty result has two meanings, told apart by the out parameters: `failure` is set when the
// file could not be read, `unreadable` when it is too large or, through renderPhoto, gives no
// picture.
std::optional<PhotoRenditions> renderOffThread(const QString &localPath, bool keepOriginal, QString *failure, QString *unreadable)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = QStringLiteral("The file could not be read: %1.").arg(file.errorString());
        return std::nullopt;
    }
    // Larger pictures are never decoded: they go in without renditions, unread.
    const qint64 size = file.size();
    if (size > PictureDecoder::maxEncodedBytes) {
        *unreadable = PictureDecoder::tooLargeFile(size);
        return std::nullopt;
    }
    const QByteArray bytes = file.read(size);
    // A short read counts as a failed read, so a partial file is not rendered as if it were the
    // whole photo.
    if (bytes.size() != size) {
        *failure = QStringLiteral("The file could not be read: %1.").arg(file.errorString());
        return std::nullopt;
    }
    return PhotoRendering::renderPhoto(bytes, keepOriginal, unreadable);
}

} // namespace

QCoro::Task<ImportRendering> renderForImport(QString localPath, QString name)
{
    ImportRendering rendering;
    if (MediaKinds::kindOf(name) == MediaKind::video) {
        QFuture<std::optional<QDateTime>> dating = QtConcurrent::run(VideoCaptureTime::readFile, localPath);
        // The date is set before the frame is tried, so a video without a usable frame still
        // returns with its date.
        rendering.taken = co_await dating;
        QCoro::Task<std::optional<QByteArray>> capturing = FirstFrame::picture(localPath);
        const std::optional<QByteArray> frame = co_await capturing;
        if (!frame)
            co_return rendering;
        QFuture<std::optional<PhotoAnalysis>> analysing = QtConcurrent::run(PhotoRendering::analysePhoto, *frame);
        const std::optional<PhotoAnalysis> analysis = co_await analysing;
        if (analysis && analysis->picture)
            rendering.frame = analysis->picture;
        co_return rendering;
    }
    // The file is read and rendered on the worker: a photo's bytes never pass the UI thread.
    struct Rendered {
        std::optional<PhotoRenditions> photo;
        QString failure;
        QString unreadable;
    };
    // The worker gets its own copies of the path and the GIF flag and fills a local struct, so it
    // shares no variable with the coroutine waiting for it.
    QFuture<Rendered> working = QtConcurrent::run([localPath, gif = MediaKinds::isGif(name)] {
        Rendered rendered;
        rendered.photo = renderOffThread(localPath, gif, &rendered.failure, &rendered.unreadable);
        return rendered;
    });
    Rendered rendered = co_await working;
    // Each failure text has a fixed opening, so an empty string reliably means that the file was
    // read.
    if (!rendered.failure.isEmpty())
        throw PodMediaException(rendered.failure);
    if (!rendered.photo) {
        QUELVIO_LOG << "could not make renditions of " << name << ": " << rendered.unreadable;
        rendering.unreadable = rendered.unreadable;
    }
    rendering.photo = std::move(rendered.photo);
    if (rendering.photo)
        rendering.taken = rendering.photo->metadata.taken;
    co_return rendering;
}

QCoro::Task<> saveRenditions(std::shared_ptr<PodMediaService> media, QString path, ImportRendering rendering)
{
    if (rendering.photo) {
        QCoro::Task<> saving = MediaRenditions::savePhoto(media, path, std::move(*rendering.photo));
        co_await saving;
    } else if (rendering.frame) {
        QCoro::Task<> saving = MediaRenditions::saveVideo(media, path, *rendering.frame);
        co_await saving;
    }
}
