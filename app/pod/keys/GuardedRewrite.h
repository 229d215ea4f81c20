#pragma once

#include "pod/errors/PodErrors.h"
#include "pod/transport/PodSession.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Rewrites of documents whose loss loses photos (the key files, the names tables, albums and
// favourites). A server may keep part of a body that a dropped connection cut off as the file's new
// content, so every rewrite first records the former bytes and the new digest beside the key files
// (RewriteRecord); a write left unclear is judged against that record and, if damaged, undone.
namespace GuardedRewrite {

struct Stored {
    QByteArray bytes;
    QByteArray etag;
};

// The stored bytes and version; none on 404. Throws on any other failure.
QCoro::Task<std::optional<Stored>> fetch(PodSessionPtr session, QString url);

// Stores `body` (Turtle) at the URL in place of `former` (none: the file must not exist yet). The
// new version (empty when the server names none); none when the file changed since `former` was
// read, or another rewrite of it was pending and has been settled: read it again and re-apply.
// Throws when the write failed; the former version is then what the pod holds.
QCoro::Task<std::optional<QByteArray>> replace(PodSessionPtr session, QString url, std::optional<Stored> former, QByteArray body);

// Settles a rewrite of the file at the URL that was left pending; true when there was one.
QCoro::Task<bool> settle(PodSessionPtr session, QString url);
// Settles every pending rewrite of the pod: at unlock, before anything else is written. Throws,
// naming the file, when one cannot be put right now.
QCoro::Task<> settleAll(PodSessionPtr session);

// Reads the file at the URL with `read`. A file that does not read may be what an upload cut off
// on the way left: when settling a pending rewrite of it puts it right, it is read once more.
template <typename T>
QCoro::Task<T> readSettling(PodSessionPtr session, QString url, std::function<QCoro::Task<T>()> read)
{
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            QCoro::Task<T> reading = read();
            co_return co_await reading;
        } catch (const SessionEndedError &) {
            throw;
        } catch (const QuelvioError &) {
            failure = std::current_exception();
        }
        QCoro::Task<bool> settling = settle(session, url);
        if (attempt > 0 || !co_await settling)
            std::rethrow_exception(failure);
    }
}

} // namespace GuardedRewrite
