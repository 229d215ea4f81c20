// A rewrite goes: the record (created, never replaced: it doubles as the document's lock between
// installations), the document (conditional), the record's removal. Whoever finds a record settles
// it by what the document holds: the new version whole, the former one, or part of either, which
// is replaced by the former bytes. A pending record whose document is untouched may belong to a
// writer still at work elsewhere, so settling rewrites the former bytes first: that writer's
// conditional write is then refused instead of going out unguarded.
#include "pod/keys/GuardedRewrite.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/RewriteRecord.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodPaths.h"

namespace GuardedRewrite {
namespace {

using RewriteRecord::Outcome;
using Header = std::pair<QByteArray, QByteArray>;

constexpr int settleAttempts = 5;

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// The server refused before writing anything.
bool isDefiniteRefusal(int status)
{
    return status >= 400 && status < 500 && status != 412 && status != 408;
}

Header conditionFor(const std::optional<QByteArray> &etag)
{
    return etag ? Header{"If-Match", *etag} : Header{"If-None-Match", "*"};
}

QString recordUrlOf(const PodSession &session, const QString &documentUrl)
{
    return getFileUrl(RewriteRecord::pathFor(extractResourcePathFromUrl(documentUrl)), session.webId());
}

[[noreturn]] void refuse(const QString &action, const QString &url, const PodResponse &response)
{
    QUELVIO_WARN << action << ' ' << url << " answered HTTP " << response.status;
    if (response.status == 401 || response.status == 403)
        throw AccessForbiddenException(QStringLiteral("Access to %1 is not allowed").arg(url));
    throw PodError(QStringLiteral("The server answered %1 to %2 %3: %4")
                       .arg(QString::number(response.status), action, url, PodHttpClient::excerpt(response.body)));
}

QCoro::Task<PodResponse> put(PodSessionPtr session, QString url, QByteArray body, Header condition)
{
    PodRequest request{"PUT", QUrl(url), {{"Content-Type", "text/turtle"}, condition}, std::move(body)};
    QCoro::Task<PodResponse> putting = session->send(std::move(request));
    co_return co_await putting;
}

// Removes what is at the URL if it is still at `etag`; a failure is only logged: a record left
// behind is settled by the next reader or unlock.
QCoro::Task<> dropIfUnchanged(PodSessionPtr session, QString url, QByteArray etag)
{
    try {
        PodRequest request{"DELETE", QUrl(url), {}, {}};
        if (!etag.isEmpty())
            request.headers.append({"If-Match", etag});
        QCoro::Task<PodResponse> deleting = session->send(std::move(request));
        const PodResponse response = co_await deleting;
        if (!isSuccess(response.status) && response.status != 404 && response.status != 412)
            QUELVIO_WARN << "DELETE " << url << " answered HTTP " << response.status;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Could not delete " << url << ": " << failure.text();
    }
}

// Puts the former version back in place of what the document holds now (`stored`). False when
// the document changed meanwhile.
QCoro::Task<bool> restore(PodSessionPtr session, QString url, RewriteRecord::Record record, std::optional<Stored> stored)
{
    if (!record.former) {
        if (!stored)
            co_return true;
        QCoro::Task<PodResponse> deleting = session->send({"DELETE", QUrl(url), {{"If-Match", stored->etag}}, {}});
        const PodResponse response = co_await deleting;
        if (response.status == 412)
            co_return false;
        if (!isSuccess(response.status) && response.status != 404)
            refuse(QStringLiteral("DELETE"), url, response);
        co_return true;
    }
    QCoro::Task<PodResponse> putting = put(session, url, *record.former, conditionFor(stored ? std::optional(stored->etag) : std::nullopt));
    const PodResponse response = co_await putting;
    if (response.status == 412)
        co_return false;
    if (!isSuccess(response.status))
        refuse(QStringLiteral("PUT"), url, response);
    co_return true;
}

struct Settled {
    Outcome found;
    std::optional<QByteArray> etag; // of the document as it was left
};

// Who settles a record: the writer itself, with what it sent and whether its connection broke
// off, or (all none) whoever else finds it.
struct Settler {
    std::optional<QString> writer;
    std::optional<QByteArray> sent;
    bool connectionLost = false;
};

// Judges the document against its record and puts it right, then drops the record. None when the
// record is gone or is not the settling writer's: someone else has settled it.
QCoro::Task<std::optional<Settled>> settleRecord(PodSessionPtr session, QString documentUrl, Settler settler = {})
{
    const std::optional<QString> &writer = settler.writer;
    const QString recordUrl = recordUrlOf(*session, documentUrl);
    for (int attempt = 0; attempt < settleAttempts; ++attempt) {
        QCoro::Task<std::optional<Stored>> readingRecord = fetch(session, recordUrl);
        const std::optional<Stored> storedRecord = co_await readingRecord;
        if (!storedRecord)
            co_return std::nullopt;
        const std::optional<RewriteRecord::Record> record = RewriteRecord::read(QString::fromUtf8(storedRecord->bytes), recordUrl);
        if (writer && (!record || record->writer != *writer))
            co_return std::nullopt;
        if (!record) {
            // Cut off while it was written: the document was never touched.
            QCoro::Task<> dropping = dropIfUnchanged(session, recordUrl, storedRecord->etag);
            co_await dropping;
            co_return Settled{Outcome::untouched, std::nullopt};
        }
        QCoro::Task<std::optional<Stored>> readingDocument = fetch(session, documentUrl);
        const std::optional<Stored> document = co_await readingDocument;
        const Outcome outcome = RewriteRecord::judge(*record, document ? std::optional(document->bytes) : std::nullopt, settler.sent);
        // A server that lost the connection may still be storing the part of the body it got:
        // the record stays for the next write or unlock to judge.
        if (outcome == Outcome::untouched && settler.connectionLost)
            co_return Settled{outcome, std::nullopt};
        const bool fence = outcome == Outcome::untouched && !writer && record->former;
        if (outcome == Outcome::damaged || fence) {
            if (outcome == Outcome::damaged)
                QUELVIO_WARN << "Putting back " << record->documentPath << ": a write of it was cut off";
            QCoro::Task<bool> restoring = restore(session, documentUrl, *record, document);
            if (!co_await restoring)
                continue;
            QCoro::Task<> dropping = dropIfUnchanged(session, recordUrl, storedRecord->etag);
            co_await dropping;
            co_return Settled{outcome, std::nullopt};
        }
        QCoro::Task<> dropping = dropIfUnchanged(session, recordUrl, storedRecord->etag);
        co_await dropping;
        co_return Settled{outcome, document ? std::optional(document->etag) : std::nullopt};
    }
    throw PodError(QStringLiteral("The file %1 was left half-written and keeps changing; it could not be put right.")
                       .arg(extractResourcePathFromUrl(documentUrl)));
}

// Creates the record and gives its version; none when another rewrite of the document is pending.
QCoro::Task<std::optional<QByteArray>> placeRecord(PodSessionPtr session, QString recordUrl, QByteArray text, QString writer)
{
    std::optional<PodResponse> response;
    std::exception_ptr failure;
    try {
        QCoro::Task<PodResponse> putting = put(session, recordUrl, text, conditionFor(std::nullopt));
        response = co_await putting;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const QuelvioError &) {
        failure = std::current_exception();
    }
    if (response && isSuccess(response->status))
        co_return response->header("ETag");
    if (response && isDefiniteRefusal(response->status))
        refuse(QStringLiteral("PUT"), recordUrl, *response);
    // Refused, or unclear: whose record is there now, and is it whole?
    QCoro::Task<std::optional<Stored>> reading = fetch(session, recordUrl);
    const std::optional<Stored> stored = co_await reading;
    const std::optional<RewriteRecord::Record> record =
        stored ? RewriteRecord::read(QString::fromUtf8(stored->bytes), recordUrl) : std::nullopt;
    if (record && record->writer == writer)
        co_return stored->etag; // ours: the answer was lost
    if (stored && (!record || failure)) {
        QCoro::Task<> dropping = dropIfUnchanged(session, recordUrl, stored->etag);
        co_await dropping;
    }
    if (failure)
        std::rethrow_exception(failure);
    // Refused, then gone: the other rewrite finished meanwhile, and the document may have changed.
    if (!stored && response->status != 412)
        refuse(QStringLiteral("PUT"), recordUrl, *response);
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<Stored>> fetch(PodSessionPtr session, QString url)
{
    QCoro::Task<PodResponse> getting = session->send({"GET", QUrl(url), {{"Accept", "text/turtle"}, {"Cache-Control", "no-cache"}}, {}});
    PodResponse response = co_await getting;
    session->ensureOpen();
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status != 200)
        refuse(QStringLiteral("GET"), url, response);
    co_return Stored{std::move(response.body), response.header("ETag")};
}

QCoro::Task<std::optional<QByteArray>> replace(PodSessionPtr session, QString url, std::optional<Stored> former, QByteArray body)
{
    const QString recordUrl = recordUrlOf(*session, url);
    const RewriteRecord::Record record =
        RewriteRecord::describe(extractResourcePathFromUrl(url), former ? std::optional(former->bytes) : std::nullopt, body);
    QCoro::Task<std::optional<QByteArray>> placing = placeRecord(session, recordUrl, RewriteRecord::write(record, recordUrl).toUtf8(), record.writer);
    const std::optional<QByteArray> recordEtag = co_await placing;
    if (!recordEtag) {
        QCoro::Task<std::optional<Settled>> settling = settleRecord(session, url);
        co_await settling;
        co_return std::nullopt;
    }

    std::optional<PodResponse> response;
    std::exception_ptr failure;
    try {
        QCoro::Task<PodResponse> writing = put(session, url, body, conditionFor(former ? std::optional(former->etag) : std::nullopt));
        response = co_await writing;
    } catch (const SessionEndedError &) {
        throw;
    } catch (const QuelvioError &) {
        failure = std::current_exception();
    }
    if (response && isSuccess(response->status)) {
        QCoro::Task<> dropping = dropIfUnchanged(session, recordUrl, *recordEtag);
        co_await dropping;
        co_return response->header("ETag");
    }
    if (response && isDefiniteRefusal(response->status)) {
        QCoro::Task<> dropping = dropIfUnchanged(session, recordUrl, *recordEtag);
        co_await dropping;
        refuse(QStringLiteral("PUT"), url, *response);
    }
    // A failed, lost, refused (412: perhaps the retry of a cut-off attempt) or erroneous write:
    // what the pod holds tells what happened.
    QCoro::Task<std::optional<Settled>> settling = settleRecord(session, url, {record.writer, body, failure != nullptr});
    const std::optional<Settled> settled = co_await settling;
    if (settled && settled->found == Outcome::written)
        co_return settled->etag.value_or(QByteArray());
    if (failure)
        std::rethrow_exception(failure);
    if (response->status == 412 || !settled)
        co_return std::nullopt;
    refuse(QStringLiteral("PUT"), url, *response);
}

QCoro::Task<bool> settle(PodSessionPtr session, QString url)
{
    QCoro::Task<std::optional<Settled>> settling = settleRecord(session, url);
    co_return (co_await settling).has_value();
}

QCoro::Task<> settleAll(PodSessionPtr session)
{
    const QString folderUrl = getDirUrl(RewriteRecord::folderPath(), session->webId());
    QCoro::Task<PodResponse> listing = session->send({"GET", QUrl(folderUrl), {{"Accept", "text/turtle"}, {"Cache-Control", "no-cache"}}, {}});
    const PodResponse response = co_await listing;
    session->ensureOpen();
    if (response.status == 404)
        co_return;
    if (response.status != 200)
        refuse(QStringLiteral("GET"), folderUrl, response);
    for (const QString &name : parseContainerListing(QString::fromUtf8(response.body), folderUrl).fileNames()) {
        const QString recordUrl = folderUrl + name;
        QCoro::Task<std::optional<Stored>> reading = fetch(session, recordUrl);
        const std::optional<Stored> stored = co_await reading;
        if (!stored)
            continue;
        const std::optional<RewriteRecord::Record> record = RewriteRecord::read(QString::fromUtf8(stored->bytes), recordUrl);
        if (!record) {
            QCoro::Task<> dropping = dropIfUnchanged(session, recordUrl, stored->etag);
            co_await dropping;
            continue;
        }
        const QString documentUrl = getFileUrl(record->documentPath, session->webId());
        try {
            QCoro::Task<std::optional<Settled>> settling = settleRecord(session, documentUrl);
            co_await settling;
        } catch (const SessionEndedError &) {
            throw;
        } catch (const QuelvioError &failure) {
            throw PodError(QStringLiteral("The file %1 was left half-written by an interrupted upload and could not be put right: %2")
                               .arg(record->documentPath, failure.message()));
        }
    }
}

} // namespace GuardedRewrite
