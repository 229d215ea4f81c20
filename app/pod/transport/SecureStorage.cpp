/*
 * Stores secrets through keychain jobs, with a map in memory as the substitute. Each operation
 * first checks the in-memory switch, then runs its job and waits for it; if the job reports that
 * no backend exists, the operation works on the map instead. Other job errors are thrown, except
 * that a missing entry is a normal result for read() and remove().
 */
#include "pod/transport/SecureStorage.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"

#include <QtCore/QHash>
#include <qt6keychain/keychain.h>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace SecureStorage {
namespace {

QHash<QString, QString> &memoryStore()
{
    static QHash<QString, QString> store;
    return store;
}

bool &keptInMemory()
{
    static bool inMemory = false;
    return inMemory;
}

// True sends the caller on to the memory map. The switch is not set here, so the next operation
// tries the store again; just the log line is limited to once per run.
bool noStore(const QKeychain::Job &job)
{
    if (job.error() != QKeychain::NoBackendAvailable)
        return false;
    static bool warned = false;
    if (!warned) {
        QUELVIO_LOG << "No secure storage is available; secrets are kept in memory until the application ends";
        warned = true;
    }
    return true;
}

template <typename Job> QCoro::Task<> runJob(Job &job)
{
    // The job is a local of the calling coroutine, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    // Set up before start(), so that a job finishing early is not missed.
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await finished;
}

} // namespace

QCoro::Task<std::optional<QString>> read(QString key)
{
    if (!keptInMemory()) {
        QKeychain::ReadPasswordJob job{QString::fromLatin1(service)};
        job.setKey(key);
        QCoro::Task<> running = runJob(job);
        co_await running;
        if (!noStore(job)) {
            if (job.error() == QKeychain::EntryNotFound)
                co_return std::nullopt;
            if (job.error() != QKeychain::NoError)
                throw SecureStorageError(QStringLiteral("The secure storage could not be read: %1").arg(job.errorString()));
            co_return job.textData();
        }
    }
    const auto found = memoryStore().constFind(key);
    co_return found == memoryStore().cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<> write(QString key, QString value)
{
    // If the deletion throws, nothing is written. It clears the memory copy too, so a value from
    // an earlier fallback cannot linger beside the stored one.
    QCoro::Task<> removing = remove(key);
    co_await removing;
    // Read after the wait above, so a switch to memory made meanwhile already applies to this
    // write.
    if (!keptInMemory()) {
        QKeychain::WritePasswordJob job{QString::fromLatin1(service)};
        job.setKey(key);
        job.setTextData(value);
        QCoro::Task<> running = runJob(job);
        co_await running;
        if (!noStore(job)) {
            if (job.error() != QKeychain::NoError)
                throw SecureStorageError(QStringLiteral("The secure storage could not be written: %1").arg(job.errorString()));
            co_return;
        }
    }
    memoryStore().insert(key, value);
}

QCoro::Task<> remove(QString key)
{
    memoryStore().remove(key);
    if (keptInMemory())
        co_return;
    QKeychain::DeletePasswordJob job{QString::fromLatin1(service)};
    job.setKey(key);
    QCoro::Task<> running = runJob(job);
    co_await running;
    // An entry that was not there counts as deleted; write() relies on this for a new key.
    if (noStore(job) || job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
        co_return;
    throw SecureStorageError(QStringLiteral("The secure storage entry could not be deleted: %1").arg(job.errorString()));
}

void keepInMemory()
{
    keptInMemory() = true;
}

} // namespace SecureStorage
