/*
 * Decides whether a file in the pod has exactly the content of a local file, going from the
 * cheapest test to the dearest. A listed size that does not fit rules it out without a download;
 * otherwise the stored bytes are read, counted and hashed, and the local file is hashed last.
 * Doubt counts as "not the same", so the caller stores the file rather than skip it.
 */
#include "import/StoredCopies.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/PodFiles.h"
#include "storage/EnvelopeStreams.h"
#include "storage/ImportDebris.h"
#include "storage/MediaEnvelope.h"
#include "storage/PodMediaService.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <qcoro/qcorofuture.h>

namespace {

// None when the file cannot be read.
std::optional<QByteArray> localDigest(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

} // namespace

namespace StoredCopies {

QCoro::Task<bool> holdsSameBytes(std::shared_ptr<PodMediaService> media, MediaItem item, QString localPath)
{
    const qint64 size = QFile(localPath).size();
    // Without a listed size this shortcut is left out and the bytes themselves decide.
    if (item.size()) {
        // The envelope the import writes for these bytes under this name: its header, then the base64.
        const qint64 envelope = MediaEnvelope::encode(item.name(), {}).size() + 4 * ((size + 2) / 3);
        if (ImportDebris::storedSize(item.path(), item.url(), envelope) != *item.size())
            co_return false;
    }
    QByteArray storedDigest;
    try {
        // An unknown size counts as 0 and so takes the branch that reads the file whole.
        if (item.size().value_or(0) > EnvelopeStreams::streamingThreshold) {
            // A large video is hashed as it arrives, never held whole.
            QCryptographicHash hash(QCryptographicHash::Sha256);
            qint64 count = 0;
            EnvelopeStreams::Sink sink([&hash, &count](QByteArrayView bytes) {
                hash.addData(bytes);
                count += bytes.size();
            });
            QCoro::Task<> reading = PodFiles::readStream(media->session(), item.path(), &sink, PathType::relativeToPod);
            co_await reading;
            // The sink may still hold a last piece, which must enter both the hash and the count
            // before either is compared.
            const MediaEnvelope::Contents rest = sink.finish();
            hash.addData(rest.bytes);
            if (count + rest.bytes.size() != size)
                co_return false;
            storedDigest = hash.result();
        } else {
            QCoro::Task<QByteArray> reading = media->readBytes(item);
            const QByteArray stored = co_await reading;
            if (stored.size() != size)
                co_return false;
            QFuture<QByteArray> hashing = QtConcurrent::run([stored] { return QCryptographicHash::hash(stored, QCryptographicHash::Sha256); });
            storedDigest = co_await hashing;
        }
    } catch (const SessionEndedError &) {
        // Passed on, because answering false would have the caller carry on with a session that
        // has ended.
        throw;
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "could not read a stored file to compare: " << failure.what();
        co_return false;
    }
    QFuture<std::optional<QByteArray>> hashing = QtConcurrent::run(localDigest, localPath);
    const std::optional<QByteArray> local = co_await hashing;
    // A local file that could not be read has no digest and never counts as equal.
    co_return local && *local == storedDigest;
}

} // namespace StoredCopies
