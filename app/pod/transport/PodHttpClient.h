#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class ResponseSink;

struct PodRequest {
    QByteArray method;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Carries the signed-in user's access token and a fresh DPoP proof.
    bool authenticated = true;
    int timeoutMsecs = 30'000;
    // A body too large for memory, in place of `body`: every attempt sends a fresh device from
    // this, read once from its start, which must give exactly bodySize bytes.
    std::function<std::unique_ptr<QIODevice>()> bodySource = {};
    qint64 bodySize = 0;
    // Where a 2xx answer's body goes as it arrives, in place of PodResponse::body. Must outlive
    // the request.
    ResponseSink *responseSink = nullptr;
};

struct PodResponse {
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// The access token and a proof bound to one request.
struct ResourceTokens {
    QByteArray accessToken;
    QByteArray dpopProof;
};

// An HTTP client of the pod data layer. It signs every attempt with a fresh proof, follows
// redirects by hand (same origin only, so credentials never leave the pod), retries a request
// once after a connection failure, and times every request out. Qt itself never sends a request
// twice: the retry is this client's alone, always with a fresh proof. Closing it ends the requests in
// flight with SessionEndedError; the client itself lives on until the last of them has resumed.
class PodHttpClient : public std::enable_shared_from_this<PodHttpClient> {
public:
    // Signs one attempt of an authenticated request; none for a client that sends none.
    using Signer = std::function<QCoro::Task<ResourceTokens>(QUrl url, QByteArray method)>;

    static constexpr int maxRedirects = 5;

    [[nodiscard]] static std::shared_ptr<PodHttpClient> create(Signer signer = {});
    ~PodHttpClient();

    QCoro::Task<PodResponse> send(PodRequest request);
    void close();
    [[nodiscard]] bool isClosed() const { return m_closed; }
    // No request waits longer than this, whatever it asks for (tests of hung requests).
    void setTimeoutCap(int msecs) { m_timeoutCapMsecs = msecs; }
    [[nodiscard]] QNetworkAccessManager *network() const { return m_network.get(); }

    // A server's words for a message shown to people: short, one line, no control characters.
    [[nodiscard]] static QString excerpt(const QByteArray &body);

private:
    explicit PodHttpClient(Signer signer);
    // What receive() read of a request with a sink: an error answer's body, or that the body went
    // to the sink. Without a sink the body stays in the reply.
    struct Received {
        QByteArray body;
        bool streamed = false;
    };

    QCoro::Task<PodResponse> attempt(const PodRequest &request);
    QCoro::Task<Received> receive(QNetworkReply *reply, PodRequest request);
    void throwIfClosed(const QUrl &url) const;

    Signer m_signer;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QSet<QNetworkReply *> m_inFlight;
    bool m_closed = false;
    int m_timeoutCapMsecs = 0;
};
