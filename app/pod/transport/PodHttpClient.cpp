#include "pod/transport/PodHttpClient.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/transport/SecureChannel.h"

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
    // A HEAD sent as a custom verb makes Qt wait for a body that never comes. A timed-out reply
    // is still in use after it says it has finished, so it goes only once the event loop is back.
    const QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(
        request.method == "HEAD" ? m_network->head(networkRequest)
                                 : m_network->sendCustomRequest(networkRequest, request.method, request.body));
    m_inFlight.insert(reply.get());
    // However the request ends, even with its coroutine destroyed unresumed, the reply leaves the set.
    QObject::connect(reply.get(), &QObject::destroyed, m_network.get(), [this, sent = reply.get()] { m_inFlight.remove(sent); });
    co_await reply.get();
    m_inFlight.remove(reply.get());
    throwIfClosed(request.url);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer cut off after its headers has a status too, and only part of its body.
    const bool cutOff = reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
    if (!status.isValid() || cutOff)
        throw TransportFailure{reply->error(), reply->errorString()};
    PodResponse response;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    co_return response;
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
