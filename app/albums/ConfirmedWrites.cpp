/*
 * Changes one encrypted document in storage and settles doubtful outcomes by reading it back.
 * update() loops over read, edit and conditional write, handing the etag it read to the write so
 * that a newer version is not overwritten. When that loop throws, storedMatches() reads once more,
 * and the first failure is rethrown unless the stored text already holds the change. write() is an
 * update() with a fixed text, while remove() has the same fallback without the loop.
 */
#include "albums/ConfirmedWrites.h"

#include "storage/PodMediaService.h"
#include "storage/StorageErrors.h"

namespace ConfirmedWrites {
namespace {

constexpr int updateAttempts = 5;

QCoro::Task<std::optional<PodFiles::VersionedText>> stored(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage)
{
    QCoro::Task<std::optional<PodFiles::VersionedText>> reading = file.read(storage->session(), storage->keys());
    co_return co_await reading;
}

// Whether the check holds of what is stored; false too when that cannot be read.
template <typename Check>
QCoro::Task<bool> storedMatches(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage, Check check)
{
    try {
        QCoro::Task<std::optional<PodFiles::VersionedText>> reading = stored(file, storage);
        const std::optional<PodFiles::VersionedText> read = co_await reading;
        co_return check(read ? std::optional(read->text) : std::nullopt);
    } catch (...) {
        // An unreadable document confirms nothing, so the caller goes on to report its own first
        // failure instead of this one.
        co_return false;
    }
}

} // namespace

QCoro::Task<std::optional<QString>> update(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage, Edit edit)
{
    std::exception_ptr failure;
    try {
        for (int attempt = 0; attempt < updateAttempts; ++attempt) {
            QCoro::Task<std::optional<PodFiles::VersionedText>> reading = stored(file, storage);
            const std::optional<PodFiles::VersionedText> read = co_await reading;
            const std::optional<QString> before = read ? std::optional(read->text) : std::nullopt;
            const std::optional<QString> after = edit(before);
            // The text already holds the change, so no request is sent.
            if (!after)
                co_return before;
            QCoro::Task<std::optional<QByteArray>> writing =
                file.write(storage->session(), storage->keys(), *after, read ? read->etag : QByteArray());
            // An empty result means the document moved on since the read; the next round applies
            // the edit to the newer text.
            if (co_await writing)
                co_return after;
        }
        // Running out of attempts is caught below too, so it also gets the final check.
        throw PodMediaException(QStringLiteral("\"%1\" keeps changing on another device; try again in a while.").arg(file.documentName()));
    } catch (...) {
        failure = std::current_exception();
    }
    // The change may have landed all the same, its answer lost: what is stored tells.
    std::optional<QString> landed;
    QCoro::Task<bool> checking = storedMatches(file, storage, [&edit, &landed](const std::optional<QString> &text) {
        landed = text;
        // The edit doubles as the test: it must return none for a text that already holds its
        // change.
        return !edit(text);
    });
    if (!co_await checking)
        std::rethrow_exception(failure);
    co_return landed;
}

QCoro::Task<> write(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage, QString text)
{
    // A missing document never equals the text, so even an empty text gets written.
    QCoro::Task<std::optional<QString>> writing =
        update(file, storage, [text](const std::optional<QString> &stored) { return stored == text ? std::nullopt : std::optional(text); });
    co_await writing;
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
