/*
 * Derives keys off the calling thread and writes key files conditionally. Both writers return
 * false for a conflict and throw when a write fails, so callers can tell a file that changed from
 * a failed request.
 */
#include "pod/keys/KeyFileRequests.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace KeyFileRequests {

QCoro::Task<KeyDerivation::DerivedKeys> deriveVersion2(QString securityKey, QByteArray salt)
{
    // The pool thread works on its own copies of the arguments, not on this coroutine's
    // parameters.
    QFuture<KeyDerivation::DerivedKeys> deriving = QtConcurrent::run(KeyDerivation::version2, securityKey, salt);
    co_return co_await deriving;
}

QCoro::Task<bool> putKeyFile(PodSessionPtr session, QString url, QString turtle, std::pair<QByteArray, QByteArray> condition)
{
    PodRequest request{"PUT", QUrl(url), {{"Content-Type", "text/turtle"}}, turtle.toUtf8()};
    // An empty header name means an unconditional PUT, which overwrites whatever is there.
    if (!condition.first.isEmpty())
        request.headers.append(condition);
    QCoro::Task<PodResponse> writing = session->send(request);
    const PodResponse response = co_await writing;
    if (response.status == 412)
        co_return false;
    if (response.status == 200 || response.status == 201 || response.status == 204 || response.status == 205)
        co_return true;
    QUELVIO_WARN << "PUT " << url << " answered HTTP " << response.status << ": " << QString::fromUtf8(response.body);
    throw PodError(QStringLiteral("Failed to create resource!\nURL: %1\nERROR: %2").arg(url, PodHttpClient::excerpt(response.body)));
}

QCoro::Task<bool> replaceKeyFile(PodSessionPtr session, QString url, QString turtle, std::optional<GuardedRewrite::Stored> former)
{
    const QByteArray body = turtle.toUtf8();
    for (int attempt = 0; attempt < 3; ++attempt) {
        QCoro::Task<std::optional<QByteArray>> writing = GuardedRewrite::replace(session, url, former, body);
        if (co_await writing)
            co_return true;
        // The caller built its text from a version that may no longer be current, so repeating the
        // write here could undo another change; the caller must read again.
        if (former)
            co_return false;
        // A first version of the file cut off on the way has been taken away again: try once more.
        QCoro::Task<std::optional<GuardedRewrite::Stored>> checking = GuardedRewrite::fetch(session, url);
        // A file that exists now blocks the creation: rekey takes this as another key change under
        // way.
        if (co_await checking)
            co_return false;
    }
    co_return false;
}

} // namespace KeyFileRequests
