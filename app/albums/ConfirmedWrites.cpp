#include "albums/ConfirmedWrites.h"

#include "storage/PodMediaService.h"

namespace ConfirmedWrites {
namespace {

// The stored text; none when the document is absent, the failure when it cannot be read.
QCoro::Task<std::optional<QString>> storedText(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage)
{
    QCoro::Task<std::optional<PodFiles::VersionedText>> reading = file.read(storage->session(), storage->keys());
    const std::optional<PodFiles::VersionedText> read = co_await reading;
    co_return read ? std::optional<QString>(read->text) : std::nullopt;
}

// Whether the check holds of what is stored; false too when that cannot be read.
template <typename Check>
QCoro::Task<bool> storedMatches(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage, Check check)
{
    try {
        QCoro::Task<std::optional<QString>> reading = storedText(file, storage);
        const std::optional<QString> stored = co_await reading;
        co_return check(stored);
    } catch (...) {
        co_return false;
    }
}

} // namespace

QCoro::Task<> write(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage, QString text)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QByteArray>> writing = file.write(storage->session(), storage->keys(), text);
        co_await writing;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    QCoro::Task<bool> checking = storedMatches(file, storage, [&text](const std::optional<QString> &stored) { return stored == text; });
    if (!co_await checking)
        std::rethrow_exception(failure);
}

QCoro::Task<> remove(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> removing = file.remove(storage->session(), storage->keys());
        co_await removing;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    QCoro::Task<bool> checking = storedMatches(file, storage, [](const std::optional<QString> &stored) { return !stored; });
    if (!co_await checking)
        std::rethrow_exception(failure);
}

} // namespace ConfirmedWrites
