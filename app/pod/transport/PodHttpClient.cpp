#include "pod/transport/PodHttpClient.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/transport/ResponseSink.h"
#include "pod/transport/SecureChannel.h"
#include "pod/transport/UploadBody.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedPointer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <qcoro/qcoronetworkreply.h>

namespace {

bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    // Qt's word for a connection that closed before the answer when it may not send the body again.
    case QNetworkReply::ContentReSendError:
        return true;
    default:
        return false;
    }
}

bool retriable(const QByteArray &method)
{
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE";
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// A failure before any HTTP status arrived.
struct TransportFailure {
    QNetworkReply::NetworkError error;
    QString message;
};

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// What a streamed answer reads at once, and what Qt may hold unread meanwhile.
constexpr qint64 streamChunkBytes = 256 * 1024;

} // namespace

QByteArray PodResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

PodHttpClient::PodHttpClient(Signer signer)
    : m_signer(std::move(signer)), m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

PodHttpClient::~PodHttpClient()
{
    // Replies still waiting for their deferred delete go with the manager and take themselves out
    // of the in-flight set as they go, so the set must outlive the manager.
    m_network.reset();
}

std::shared_ptr<PodHttpClient> PodHttpClient::create(Signer signer)
{
    return std::shared_ptr<PodHttpClient>(new PodHttpClient(std::move(signer)));
}

void PodHttpClient::close()
{
    m_closed = true;
    // Aborting finishes each reply: its waiting request resumes at once, inside abort(), and sees
    // the client closed. Whatever that request goes on to do may end other requests too, so each
    // reply is checked before it is aborted.
    QList<QPointer<QNetworkReply>> inFlight;
    for (QNetworkReply *reply : std::as_const(m_inFlight))
        inFlight.append(QPointer<QNetworkReply>(reply));
    for (const QPointer<QNetworkReply> &reply : std::as_const(inFlight)) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

void PodHttpClient::throwIfClosed(const QUrl &url) const
{
    if (m_closed)
        throw SessionEndedError(QStringLiteral("The request to %1 was stopped: you signed out.").arg(url.toString()));
}

QString PodHttpClient::excerpt(const QByteArray &body)
{
    QString text = QString::fromUtf8(body.left(400));
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    text = text.simplified();
    return text.size() > 200 ? text.left(200) + QStringLiteral("…") : text;
}

QCoro::Task<PodResponse> PodHttpClient::attempt(const PodRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(m_timeoutCapMsecs > 0 ? std::min(request.timeoutMsecs, m_timeoutCapMsecs) : request.timeoutMsecs);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    if (request.authenticated) {
        // A token with its proof is as good as the user's password to whoever reads it.
        if (!SecureChannel::mayCarrySecrets(request.url))
            throw AccessForbiddenException(QStringLiteral("%1 uses plain http, which would send your access token unencrypted; "
                                                          "it is sent only over https, or to this machine.")
                                               .arg(request.url.host()));
        if (!m_signer)
            throw NotLoggedInException(QStringLiteral("Authentication data not available. Please login first."));
        QCoro::Task<ResourceTokens> signing = m_signer(request.url, request.method);
        const ResourceTokens tokens = co_await signing;
        networkRequest.setRawHeader("Authorization", "DPoP " + tokens.accessToken);
        networkRequest.setRawHeader("DPoP", tokens.dpopProof);
    }
    throwIfClosed(request.url);
    // HEAD alone goes without a body: Qt takes no body for it, and as a custom verb it waits for
    // a body that never comes. The body outlives the reply: both go once the event loop is back,
    // the reply first, and a timed-out reply is still in use after it says it has finished.
    const QScopedPointer<UploadBody, QScopedPointerDeleteLater> body(
        request.method == "HEAD"   ? nullptr
        : request.bodySource ? new UploadBody(request.bodySource(), request.bodySize)
                             : new UploadBody(request.body));
    if (body) {
        networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body->contentLength());
    }
    const QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(
        body ? m_network->sendCustomRequest(networkRequest, request.method, body.get()) : m_network->head(networkRequest));
    m_inFlight.insert(reply.get());
    // However the request ends, even with its coroutine destroyed unresumed, the reply leaves the set.
    QObject::connect(reply.get(), &QObject::destroyed, m_network.get(), [this, sent = reply.get()] { m_inFlight.remove(sent); });
    QCoro::Task<Received> receiving = receive(reply.get(), request);
    const Received received = co_await receiving;
    m_inFlight.remove(reply.get());
    throwIfClosed(request.url);
    if (body && !body->failure().isEmpty())
        throw PodError(QStringLiteral("Could not send %1: %2").arg(request.url.toString(), body->failure()));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer cut off after its headers has a status too, and only part of its body.
    const bool cutOff = reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
    if (!status.isValid() || cutOff)
        throw TransportFailure{reply->error(), reply->errorString()};
    PodResponse response;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = request.responseSink ? received.body : reply->readAll();
    if (request.responseSink && isSuccess(response.status)) {
        if (!received.streamed)
            request.responseSink->begin();
        QCoro::Task<> finishing = request.responseSink->finish();
        co_await finishing;
    }
    co_return response;
}

QCoro::Task<PodHttpClient::Received> PodHttpClient::receive(QNetworkReply *reply, PodRequest request)
{
    if (!request.responseSink) {
        co_await reply;
        co_return Received{};
    }
    // Read as it comes, each piece handed on before the next is read, so Qt holds little unread.
    reply->setReadBufferSize(streamChunkBytes);
    Received received;
    for (;;) {
        if (reply->bytesAvailable() > 0) {
            // Error answers are short and go whole into the response, for the caller's message.
            if (!isSuccess(statusOf(reply))) {
                received.body += reply->readAll();
                continue;
            }
            if (!received.streamed) {
                request.responseSink->begin();
                received.streamed = true;
            }
            QCoro::Task<> writing = request.responseSink->write(reply->read(streamChunkBytes));
            co_await writing;
            throwIfClosed(request.url);
            continue;
        }
        if (reply->isFinished())
            co_return received;
        QCoro::Task<bool> waiting = qCoro(reply).waitForReadyRead(std::chrono::milliseconds(-1));
        co_await waiting;
    }
}

QCoro::Task<PodResponse> PodHttpClient::send(PodRequest request)
{
    // Whoever drops the client meanwhile, it stays until this request has resumed and returned.
    const std::shared_ptr<PodHttpClient> self = shared_from_this();
    const QUrl origin = request.url;
    for (int redirects = 0;; ++redirects) {
        std::optional<PodResponse> response;
        std::optional<TransportFailure> failure;
        try {
            QCoro::Task<PodResponse> first = attempt(request);
            response = co_await first;
        } catch (const TransportFailure &caught) {
            failure = caught;
        }
        if (failure) {
            if (!isConnectionFailure(failure->error) || !retriable(request.method))
                throw PodUnreachableError(QStringLiteral("Could not reach %1: %2").arg(request.url.toString(), failure->message));
            QUELVIO_WARN << "Retrying " << request.method << " " << request.url.toString()
                        << " after connection error: " << failure->message;
            try {
                // A fresh attempt signs a fresh proof: the server treats a reused one as anonymous.
                QCoro::Task<PodResponse> second = attempt(request);
                response = co_await second;
            } catch (const TransportFailure &again) {
                throw PodUnreachableError(QStringLiteral("Could not reach %1: %2").arg(request.url.toString(), again.message));
            }
        }
        const int status = response->status;
        const bool redirected = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirected)
            co_return *response;
        const QUrl target = request.url.resolved(QUrl(QString::fromUtf8(response->header("Location"))));
        if (redirects == maxRedirects || !target.isValid() || !sameOrigin(origin, target))
            throw PodError(QStringLiteral("The pod sent %1 to %2, which is not followed.")
                               .arg(request.url.toString(), target.toString()));
        if (status == 303) {
            request.method = "GET";
            request.body.clear();
        }
        request.url = target;
    }
}
