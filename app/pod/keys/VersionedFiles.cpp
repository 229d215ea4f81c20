#include "pod/keys/VersionedFiles.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"

namespace PodFiles {
namespace {

[[noreturn]] void refuse(const QString &action, const QString &url, const PodResponse &response)
{
    QUELVIO_WARN << action << ' ' << url << " answered HTTP " << response.status;
    if (response.status == 401 || response.status == 403)
        throw AccessForbiddenException(QStringLiteral("Access to %1 is not allowed").arg(url));
    throw PodError(QStringLiteral("The server answered %1 to %2 %3: %4")
                       .arg(QString::number(response.status), action, url, PodHttpClient::excerpt(response.body)));
}

} // namespace

QCoro::Task<std::optional<VersionedText>> readVersioned(PodSessionPtr session, QString url)
{
    QCoro::Task<PodResponse> getting = session->send({"GET", QUrl(url), {{"Accept", "text/turtle"}}, {}});
    PodResponse response = co_await getting;
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status != 200)
        refuse(QStringLiteral("GET"), url, response);
    const QByteArray etag = response.header("ETag");
    QCoro::Task<QByteArray> opening = openStored(session, url, std::move(response.body));
    co_return VersionedText{QString::fromUtf8(co_await opening), etag};
}

QCoro::Task<std::optional<QByteArray>> writeVersioned(PodSessionPtr session, QString url, QString text, QByteArray etag, bool createAcl)
{
    QCoro::Task<FileKey> choosing = fileKeyForWrite(session, url);
    const FileKey key = co_await choosing;
    PodRequest request{"PUT", QUrl(url), {{"Content-Type", "text/turtle"}}, sealFile(key.key, text.toUtf8(), url)};
    request.headers.append(etag.isEmpty() ? std::pair<QByteArray, QByteArray>{"If-None-Match", "*"}
                                          : std::pair<QByteArray, QByteArray>{"If-Match", etag});
    std::optional<PodResponse> response;
    std::exception_ptr failed;
    try {
        QCoro::Task<PodResponse> putting = session->send(request);
        response = co_await putting;
    } catch (...) {
        failed = std::current_exception();
    }
    const bool stored = response && response->status >= 200 && response->status < 300;
    if (!stored && key.madeNow) {
        QCoro::Task<> forgetting = forgetUnusedKey(session, url);
        co_await forgetting;
    }
    if (failed)
        std::rethrow_exception(failed);
    if (response->status == 412)
        co_return std::nullopt;
    if (!stored)
        refuse(QStringLiteral("PUT"), url, *response);
    if (createAcl) {
        QCoro::Task<> protecting = writeOwnerAclIfMissing(session, url, true);
        co_await protecting;
    }
    co_return response->header("ETag");
}

} // namespace PodFiles
