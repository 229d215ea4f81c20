/*
 * Builds HTTP requests for single pod resources, sends them through the session and turns the
 * status of the answer into a value or an exception. The reading and writing functions share one
 * path: headers are put together, send(), get() or put() passes the request on, and a require…
 * helper or the function itself judges the status. Refusals keep their own class where callers
 * need to tell them apart, such as 403 and 404 on a read. createDir and deleteAclForResource are
 * built from the others: they ask checkResourceStatus first and act on a definite answer. Nothing
 * is kept between calls.
 */
#include "pod/resources/PodResources.h"

#include "core/Log.h"
#include "pod/resources/ContainerListing.h"
#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"

namespace PodResources {
namespace {

using Header = std::pair<QByteArray, QByteArray>;
using Headers = QList<Header>;

// Shared constants: functions that need more headers copy this list and append to the copy.
const Headers plainHeaders{{"Accept", "*/*"}, {"Connection", "keep-alive"}};
// For reads that must show the pod's present state: the two extra headers ask caches on the way to
// check with the server rather than answer by themselves.
const Headers freshHeaders{{"Accept", "*/*"}, {"Connection", "keep-alive"}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};

// The LDP type of a resource. On a POST it tells the server whether to make a container or a plain
// resource, so a wrong isFile there creates the wrong kind of thing.
QByteArray linkType(bool isFile)
{
    return isFile ? QByteArray("<http://www.w3.org/ns/ldp#Resource>; rel=\"type\"")
                  : QByteArray("<http://www.w3.org/ns/ldp#BasicContainer>; rel=\"type\"");
}

// The parameters are taken by value because a coroutine outlives the expression that starts it:
// the frame then owns them while the request is under way, where references to a caller's
// temporaries would dangle.
QCoro::Task<PodResponse> send(PodSessionPtr session, QByteArray method, QString url, Headers headers, QByteArray body = {})
{
    PodRequest request{method, QUrl(url), std::move(headers), std::move(body)};
    QCoro::Task<PodResponse> sending = session->send(request);
    co_return co_await sending;
}

// With a null sink the body is found in the response afterwards; with a sink it goes there as it
// arrives. The sink is a bare pointer and is not owned here.
QCoro::Task<PodResponse> get(PodSessionPtr session, QString url, ResponseSink *sink)
{
    PodRequest request{"GET", QUrl(url), freshHeaders, {}};
    request.responseSink = sink;
    QCoro::Task<PodResponse> getting = session->send(std::move(request));
    co_return co_await getting;
}

// The server's own words, shortened, go to the log and into the message: a whole answer may
// echo what was sent.
QString serverWords(const QString &what, const PodResponse &response)
{
    // The same excerpt is logged and returned, so that callers which build an exception text quote
    // what the log shows.
    const QString words = PodHttpClient::excerpt(response.body);
    QUELVIO_WARN << what << " answered HTTP " << response.status << ": " << words;
    return words;
}

// A container URL's parent container and its own name; a file's likewise.
std::pair<QString, QString> parentAndName(const QString &url)
{
    // The closing slashes go first, or a container's own name would come out empty: "…/a/b/" and
    // "…/a/b" both give "…/a/" and "b". A text without a slash gives an empty parent and the whole
    // text as the name.
    QString trimmed = url;
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return {trimmed.left(slash + 1), trimmed.mid(slash + 1)};
}

// Throws unless the GET of the resource succeeded.
void requireGot(const QString &url, const PodResponse &response)
{
    // Just 200 counts as a full read; other success codes end in the default branch and throw. 403
    // and 404 have their own classes, so a caller can treat an absent file differently from a
    // denied one.
    switch (response.status) {
    case 200:
        return;
    case 403:
        throw AccessForbiddenException(QStringLiteral("Access to %1 is not allowed").arg(url));
    case 404:
        throw ResourceNotExistException(QStringLiteral("%1 does not exist").arg(url));
    default:
        throw PodError(QStringLiteral("Failed to get resource %1 (HTTP %2)").arg(url).arg(response.status));
    }
}

// Throws unless the PUT or POST that creates the resource succeeded.
void requireCreated(const QByteArray &method, const QString &url, const PodResponse &response)
{
    if (response.status == 200 || response.status == 201 || response.status == 205)
        return;
    // The words are logged before the branch below, so a refusal leaves a trace even when a caller
    // swallows the exception.
    const QString words = serverWords(method + ' ' + url, response);
    if (response.status == 403)
        throw AccessForbiddenException(QStringLiteral("Permission denied (HTTP 403) creating resource \"%1\". You do not have "
                                                      "write access to this location on the POD.\nERROR: %2")
                                           .arg(url, words));
    throw PodError(QStringLiteral("Failed to create resource!\nURL: %1\nERROR: %2").arg(url, words));
}

} // namespace

// Holds the whole body in memory; the overload with a sink is the one for large files.
QCoro::Task<QByteArray> getResource(PodSessionPtr session, QString url)
{
    QCoro::Task<PodResponse> getting = get(session, url, nullptr);
    const PodResponse response = co_await getting;
    requireGot(url, response);
    co_return response.body;
}

QCoro::Task<> getResource(PodSessionPtr session, QString url, ResponseSink *sink)
{
    QCoro::Task<PodResponse> getting = get(session, url, sink);
    // The status is judged after the transfer has ended, so what the sink received counts as the
    // resource only once this task finishes without throwing.
    const PodResponse response = co_await getting;
    requireGot(url, response);
}

// Tries HEAD when asked to, falls back to GET when that gives no clear answer, and maps the status
// to the enum. A QuelvioError from either request becomes `unknown`; since one try block spans
// both, a HEAD that throws is not followed by a GET.
QCoro::Task<ResourceStatus> checkResourceStatus(PodSessionPtr session, QString url, bool isFile, bool useHead)
{
    const Headers headers{{"Content-Type", isFile ? "*/*" : "application/octet-stream"},
                          {"Link", linkType(isFile)},
                          {"Connection", "keep-alive"},
                          {"Cache-Control", "no-cache"},
                          {"Pragma", "no-cache"}};
    // Empty means that no usable answer has come yet. That is so when HEAD was not asked for and
    // after a HEAD was discarded, and in both cases the GET below runs.
    std::optional<PodResponse> response;
    try {
        if (useHead) {
            QCoro::Task<PodResponse> heading = send(session, "HEAD", url, headers);
            response = co_await heading;
            // These four statuses settle the question. Another one, say 405 from a server that
            // does not support HEAD, says nothing about the resource, so the answer is dropped and
            // GET decides.
            if (response->status != 200 && response->status != 204 && response->status != 403 && response->status != 404) {
                QUELVIO_LOG << "HEAD " << url << " returned " << response->status << ", retrying with GET.";
                response.reset();
            }
        }
        if (!response) {
            QCoro::Task<PodResponse> getting = send(session, "GET", url, headers);
            response = co_await getting;
        }
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Failed to check resource status.\nURL: " << url << "\nERR: " << failure.text();
        co_return ResourceStatus::unknown;
    }
    switch (response->status) {
    case 200:
    case 204:
        co_return ResourceStatus::exist;
    // A 403 does not tell whether the resource is there, so it is kept apart from both exist and
    // notExist.
    case 403:
        co_return ResourceStatus::forbidden;
    case 404:
        co_return ResourceStatus::notExist;
    default:
        QUELVIO_WARN << "Failed to check resource status.\nURL: " << url << "\nERR: " << QString::fromUtf8(response->body);
        co_return ResourceStatus::unknown;
    }
}

// Chooses between two ways to create. A PUT names the exact URL and replaces what is there; a POST
// goes to the parent container and leaves the final name to the server. A container is created by
// POST even when replaceIfExist is true.
QCoro::Task<> createResource(PodSessionPtr session, QString url, QByteArray content, ResourceContentType contentType, bool isFile, bool replaceIfExist)
{
    const auto [parent, name] = parentAndName(url);
    Headers headers = plainHeaders;
    // For the `auto_` type the media type comes from the extension in the name, which is still
    // percent-encoded here.
    headers.append(Header("Content-Type", mediaTypeOf(contentType, name).toUtf8()));
    QByteArray method = "PUT";
    QString target = url;
    if (isFile && replaceIfExist) {
        headers.append(Header("Content-Length", QByteArray::number(content.size())));
    } else {
        method = "POST";
        target = parent;
        headers.append(Header("Link", linkType(isFile)));
        // The URL holds the encoded name, while the slug carries the plain one: "my%20notes" is
        // sent as "my notes". For a container parentAndName has already cut the closing slash, so
        // "…/notes/" proposes "notes".
        headers.append(Header("Slug", QUrl::fromPercentEncoding(name.toUtf8()).toUtf8()));
    }
    QCoro::Task<PodResponse> creating = send(session, method, target, headers, content);
    const PodResponse response = co_await creating;
    // The error names the wanted resource, not the parent container that a POST was really sent
    // to.
    requireCreated(method, url, response);
}

namespace {

// The PUT behind putResource and putNewResource. The body is not held in memory: the request
// carries a function that opens a device, so a repeated attempt can start again from the first
// byte.
QCoro::Task<PodResponse> put(PodSessionPtr session, QString url, std::function<std::unique_ptr<QIODevice>()> source, qint64 size,
                             ResourceContentType contentType, bool onlyIfAbsent)
{
    Headers headers = plainHeaders;
    headers.append(Header("Content-Type", mediaTypeOf(contentType, parentAndName(url).second).toUtf8()));
    // The length is announced before the streamed body, so `size` must match what the source
    // yields.
    headers.append(Header("Content-Length", QByteArray::number(size)));
    if (onlyIfAbsent)
        headers.append(Header("If-None-Match", "*"));
    // The body member stays empty on purpose; the bytes come from bodySource below.
    PodRequest request{"PUT", QUrl(url), std::move(headers), {}};
    request.bodySource = std::move(source);
    request.bodySize = size;
    QCoro::Task<PodResponse> putting = session->send(std::move(request));
    co_return co_await putting;
}

// Looks for a "too large" answer before handing over to requireCreated, which would report it as a
// general failure to create.
void requireStored(const QString &url, const PodResponse &response, qint64 size)
{
    // A server says in its own terms that a body is too large: 413, or, from the Community Solid
    // Server, its write lock running out while it still parses the body.
    const bool tooLarge = response.status == 413
                          || (response.status >= 500 && PodHttpClient::excerpt(response.body).contains(QStringLiteral("Lock expired")));
    if (tooLarge) {
        // Called for its log line alone; the returned words are not used, as the message below
        // explains the refusal in plain terms.
        serverWords("PUT " + url, response);
        // Megabytes are decimal and rounded to whole numbers: 2,500,000,000 bytes reads as 2500
        // MB.
        throw PodError(QStringLiteral("The server refused this file because it is too large for it (%1 MB). Its administrator can "
                                      "raise the server's limit; smaller files can still be stored.")
                           .arg(QString::number(double(size) / 1e6, 'f', 0)));
    }
    requireCreated("PUT", url, response);
}

} // namespace

// Without a condition on the request, a file already at the URL is replaced.
QCoro::Task<> putResource(PodSessionPtr session, QString url, std::function<std::unique_ptr<QIODevice>()> source, qint64 size,
                          ResourceContentType contentType)
{
    QCoro::Task<PodResponse> putting = put(session, url, std::move(source), size, contentType, false);
    const PodResponse response = co_await putting;
    requireStored(url, response, size);
}

QCoro::Task<bool> putNewResource(PodSessionPtr session, QString url, std::function<std::unique_ptr<QIODevice>()> source, qint64 size,
                                 ResourceContentType contentType)
{
    QCoro::Task<PodResponse> putting = put(session, url, std::move(source), size, contentType, true);
    const PodResponse response = co_await putting;
    // 412 is the server's answer when the If-None-Match condition fails, meaning that something is
    // already there. It must be caught before requireStored, which would throw for it.
    if (response.status == 412)
        co_return false;
    requireStored(url, response, size);
    co_return true;
}

QCoro::Task<std::optional<ResourceStart>> getResourceStart(PodSessionPtr session, QString url, qint64 length)
{
    // Both ends of a byte range are inclusive, so a length of 100 asks for "bytes=0-99". A range
    // cannot be empty: a length of 0 asks for "bytes=0-0", and left(0) drops that byte again.
    const QByteArray range = "bytes=0-" + QByteArray::number(std::max<qint64>(length, 1) - 1);
    QCoro::Task<PodResponse> getting = send(session, "GET", url, {{"Range", range}, {"Cache-Control", "no-cache"}});
    const PodResponse response = co_await getting;
    if (response.status == 404)
        co_return std::nullopt;
    // The server ignored the range and sent the whole file, so the body itself gives the total
    // size and is cut to the wanted start.
    if (response.status == 200)
        co_return ResourceStart{response.body.left(length), response.body.size()};
    // Shorter than the range: not all of it can be given.
    if (response.status == 416)
        co_return ResourceStart{{}, -1};
    if (response.status == 206) {
        // Content-Range: bytes 0-N/TOTAL
        const QByteArray total = response.header("Content-Range").split('/').value(1);
        bool read = false;
        // "bytes 0-99/4096" gives 4096. A missing header, or "*" for an unknown total, does not
        // parse as a number, and the answer then ends in the exception below.
        const qint64 size = total.toLongLong(&read);
        if (read)
            co_return ResourceStart{response.body.left(length), size};
    }
    // Reached by the statuses not handled above, 403 among them, and by a 206 whose total size
    // could not be read.
    throw PodError(QStringLiteral("Failed to get resource %1 (HTTP %2)").arg(url).arg(response.status));
}

QCoro::Task<> deleteResource(PodSessionPtr session, QString url, ResourceContentType contentType)
{
    Headers headers = plainHeaders;
    headers.append(Header("Content-Type", mediaTypeOf(contentType, parentAndName(url).second).toUtf8()));
    QCoro::Task<PodResponse> deleting = send(session, "DELETE", url, headers);
    const PodResponse response = co_await deleting;
    // 204 is how pod servers usually confirm a delete.
    if (response.status == 200 || response.status == 204 || response.status == 205)
        co_return;
    // A 404 passes here too, so deleting something absent also leaves a warning in the log.
    const QString words = serverWords(QStringLiteral("DELETE ") + url, response);
    if (response.status == 403)
        throw AccessForbiddenException(QStringLiteral("Permission denied (HTTP 403) deleting resource \"%1\". You do not have "
                                                      "delete access to this resource on the POD.\nERROR: %2")
                                           .arg(url, words));
    // The class tells callers that nothing was there; the message stays the same.
    if (response.status == 404)
        throw ResourceNotExistException(QStringLiteral("Failed to delete resource!\nURL: %1\nERROR: %2").arg(url, words));
    throw PodError(QStringLiteral("Failed to delete resource!\nURL: %1\nERROR: %2").arg(url, words));
}

// Sends a SPARQL update as a PATCH, so the server changes the stored document itself and the
// caller need not read and rewrite it.
QCoro::Task<> updateFileByQuery(PodSessionPtr session, QString url, QString query)
{
    const QByteArray body = query.toUtf8();
    Headers headers = plainHeaders;
    headers.append(Header("Content-Type", "application/sparql-update"));
    headers.append(Header("Content-Length", QByteArray::number(body.size())));
    QCoro::Task<PodResponse> patching = send(session, "PATCH", url, headers, body);
    const PodResponse response = co_await patching;
    // 201: the server created the resource the update was aimed at; 204: nothing to return.
    if (response.status == 200 || response.status == 201 || response.status == 204 || response.status == 205)
        co_return;
    serverWords(QStringLiteral("PATCH ") + url, response);
    // One message covers each refusal, including 403; the status and the server's words are found
    // in the log alone.
    throw PodError(QStringLiteral("Failed to write profile data! Try again in a while."));
}

QCoro::Task<ContainerListing> getResourcesInContainer(PodSessionPtr session, QString url)
{
    // The closing slash makes this the container's own URL. The parser is given the same completed
    // text, so the request and the listing agree on the address; `url` is a copy and the caller's
    // text does not change.
    if (!url.endsWith(u'/'))
        url += u'/';
    QCoro::Task<PodResponse> listing = send(session, "GET", url, freshHeaders);
    const PodResponse response = co_await listing;
    if (response.status == 200)
        co_return parseContainerListing(QString::fromUtf8(response.body), url);
    serverWords(QStringLiteral("GET ") + url, response);
    if (response.status == 403)
        throw AccessForbiddenException(QStringLiteral("Access to resource denied!"));
    // A missing container ends here as well: unlike getResource, this function has no class of its
    // own for 404.
    throw AccessFailedException(QStringLiteral("Access to resource failed!"));
}

// Replaces the whole ACL document with the given Turtle; rules missing from the text are gone
// afterwards. Success is reported as "ok", and a failure comes as an exception, not as another
// text.
QCoro::Task<QString> updateAclFileContent(PodSessionPtr session, QString url, QString turtle)
{
    // The URL may be the resource's or already that of its ".acl" file, which getResAclFile
    // returns as it is.
    const QString aclUrl = getResAclFile(url);
    const QByteArray body = turtle.toUtf8();
    Headers headers = plainHeaders;
    headers.append(Header("Content-Type", "text/turtle"));
    headers.append(Header("Content-Length", QByteArray::number(body.size())));
    QCoro::Task<PodResponse> writing = send(session, "PUT", aclUrl, headers, body);
    const PodResponse response = co_await writing;
    if (response.status == 201 || response.status == 204 || response.status == 205)
        co_return QStringLiteral("ok");
    serverWords(QStringLiteral("PUT ") + aclUrl, response);
    throw PodError(QStringLiteral("Failed to write profile data! Try again in a while."));
}

QCoro::Task<> createDir(PodSessionPtr session, QString url)
{
    // A POST for an existing container would make a randomly named sibling instead: create only
    // after a definite 404.
    QCoro::Task<ResourceStatus> checking = checkResourceStatus(session, url, false);
    const ResourceStatus status = co_await checking;
    // An existing directory counts as success, so the call can be repeated.
    if (status == ResourceStatus::exist)
        co_return;
    // Forbidden and unknown both stop here, because neither proves that the directory is absent.
    if (status != ResourceStatus::notExist)
        throw PodError(QStringLiteral("Unable to determine if directory \"%1\" exists").arg(url));
    QCoro::Task<> creating = createResource(session, url, {}, ResourceContentType::directory, false, false);
    co_await creating;
}

QCoro::Task<> deleteAclForResource(PodSessionPtr session, QString url)
{
    // The suffix is appended as is, so a container's URL must come with its closing slash:
    // "…/notes/" gives "…/notes/.acl", the container's ACL, while "…/notes" would name that of a
    // file.
    const QString aclUrl = url + QStringLiteral(".acl");
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, aclUrl);
    switch (co_await checking) {
    case ResourceStatus::exist: {
        QCoro::Task<> deleting = PodResources::deleteResource(session, aclUrl, ResourceContentType::turtleText);
        co_await deleting;
        break;
    }
    case ResourceStatus::notExist:
        QUELVIO_LOG << "The ACL file " << aclUrl << " does not exist";
        break;
    // Forbidden is logged and the task ends normally, so a normal end does not prove that the ACL
    // is gone. Only an unknown status, or a failed delete, throws.
    case ResourceStatus::forbidden:
        QUELVIO_LOG << "Access to the ACL file " << aclUrl << " is forbidden";
        break;
    case ResourceStatus::unknown:
        throw PodError(QStringLiteral("Error occurred when checking status of ACL file \"%1\" for \"%2\"").arg(aclUrl, url));
    }
}

} // namespace PodResources
