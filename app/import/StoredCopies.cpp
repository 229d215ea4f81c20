#include "import/StoredCopies.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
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
    if (item.size()) {
        // The envelope the import writes for these bytes under this name: its header, then the base64.
        const qint64 envelope = MediaEnvelope::encode(item.name(), {}).size() + 4 * ((size + 2) / 3);
        if (ImportDebris::storedSize(item.path(), item.url(), envelope) != *item.size())
            co_return false;
    }
    QByteArray stored;
    try {
        QCoro::Task<QByteArray> reading = media->readBytes(item);
        stored = co_await reading;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const std::exception &failure) {
        QUELVIO_LOG << "could not read a stored file to compare: " << failure.what();
        co_return false;
    }
    if (stored.size() != size)
        co_return false;
    QFuture<std::optional<QByteArray>> hashing = QtConcurrent::run(localDigest, localPath);
    const std::optional<QByteArray> local = co_await hashing;
    if (!local)
        co_return false;
    QFuture<QByteArray> hashingStored = QtConcurrent::run([stored] { return QCryptographicHash::hash(stored, QCryptographicHash::Sha256); });
    const QByteArray storedDigest = co_await hashingStored;
    co_return *local == storedDigest;
}

} // namespace StoredCopies
