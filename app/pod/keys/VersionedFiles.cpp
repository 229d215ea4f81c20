/*
 * Reads and writes encrypted text files under optimistic locking: a write goes through only
 * against the version it was based on. readVersioned hands out text and etag, writeVersioned takes
 * that etag back, and overwriteVersioned fetches the current version itself and tries again when
 * it has changed. Both writers end in writeOver, which picks the key, encrypts, and lets
 * GuardedRewrite do the replacement. An optional without a value means a refused write; failures
 * travel as exceptions.
 */
#include "pod/keys/VersionedFiles.h"

#include "pod/errors/PodErrors.h"
#include "pod/keys/GuardedRewrite.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"

namespace PodFiles {
namespace {

constexpr int maxOverwriteAttempts = 5;

// Encrypts the text with the file's own key and stores it in place of `former` (none: as the
// file's first version), as read a moment ago.
QCoro::Task<std::optional<QByteArray>> writeOver(PodSessionPtr session, QString url, QString text, std::optional<GuardedRewrite::Stored> former,
                                                 bool createAcl)
{
    QCoro::Task<FileKey> choosing = fileKeyForWrite(session, url);
    const FileKey key = co_await choosing;
    std::optional<QByteArray> written;
    // The exception is held here because a coroutine cannot co_await inside a catch block, and the
    // key may have to be forgotten first.
    std::exception_ptr failed;
    try {
        QCoro::Task<std::optional<QByteArray>> writing = GuardedRewrite::replace(session, url, former, sealFile(key.key, text.toUtf8(), url));
        written = co_await writing;
    } catch (...) {
        failed = std::current_exception();
    }
    // A key made for this write belongs to no stored file when the write was refused or failed. A
    // key that existed before is left alone.
    if (!written && key.madeNow) {
        QCoro::Task<> forgetting = forgetUnusedKey(session, url);
        co_await forgetting;
    }
    if (failed)
        std::rethrow_exception(failed);
    if (!written)
        co_return std::nullopt;
    // The ACL follows the successful store, so a refused write leaves none behind. If this step
    // throws, the text is already stored.
    if (createAcl) {
        QCoro::Task<> protecting = writeOwnerAclIfMissing(session, url, true);
        co_await protecting;
    }
    co_return written;
}

} // namespace

QCoro::Task<std::optional<VersionedText>> readVersioned(PodSessionPtr session, QString url)
{
    using Read = std::optional<VersionedText>;
    QCoro::Task<Read> reading = GuardedRewrite::readSettling<Read>(session, url, [session, url]() -> QCoro::Task<Read> {
        QCoro::Task<std::optional<GuardedRewrite::Stored>> getting = GuardedRewrite::fetch(session, url);
        std::optional<GuardedRewrite::Stored> stored = co_await getting;
        // A missing file is a normal answer and must be told apart before the damage check below.
        if (!stored)
            co_return std::nullopt;
        // Every version of these files is encrypted: anything else is what a cut left.
        if (!KeyFiles::readEncryptedFile(stored->bytes, url))
            throw PodError(QStringLiteral("The file %1 is damaged.").arg(extractResourcePathFromUrl(url)));
        QCoro::Task<QByteArray> opening = openStored(session, url, std::move(stored->bytes));
        co_return VersionedText{QString::fromUtf8(co_await opening), stored->etag};
    });
    co_return co_await reading;
}

QCoro::Task<std::optional<QByteArray>> writeVersioned(PodSessionPtr session, QString url, QString text, QByteArray etag, bool createAcl)
{
    std::optional<GuardedRewrite::Stored> former;
    // An empty etag leaves `former` without a value, which makes the write a first version;
    // nothing is fetched for it.
    if (!etag.isEmpty()) {
        QCoro::Task<std::optional<GuardedRewrite::Stored>> reading = GuardedRewrite::fetch(session, url);
        former = co_await reading;
        // The file was deleted or changed since the caller read it. This returns before a key is
        // chosen or anything is encrypted.
        if (!former || former->etag != etag)
            co_return std::nullopt;
    }
    QCoro::Task<std::optional<QByteArray>> writing = writeOver(session, url, text, former, createAcl);
    co_return co_await writing;
}

QCoro::Task<std::optional<QByteArray>> overwriteVersioned(PodSessionPtr session, QString url, QString text, bool createAcl)
{
    // Each attempt starts from a newly fetched version, or from none if the file is missing. Only
    // a refusal leads to another round; an exception ends the loop at once.
    for (int attempt = 0; attempt < maxOverwriteAttempts; ++attempt) {
        QCoro::Task<std::optional<GuardedRewrite::Stored>> reading = GuardedRewrite::fetch(session, url);
        const std::optional<GuardedRewrite::Stored> current = co_await reading;
        QCoro::Task<std::optional<QByteArray>> writing = writeOver(session, url, text, current, createAcl);
        // This tests whether there is a value, not whether the tag has text: an empty tag is a
        // success.
        if (std::optional<QByteArray> written = co_await writing)
            co_return written;
    }
    throw PodError(QStringLiteral("%1 kept changing while it was written; try again.").arg(url));
}

} // namespace PodFiles
