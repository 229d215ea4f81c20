#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

struct PodRequest {
    QByteArray method;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Carries the signed-in user's access token and a fresh DPoP proof.
    bool authenticated = true;
    int timeoutMsecs = 30'000;
};

struct PodResponse {
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// The one HTTP client of the pod data layer. It signs every attempt with a fresh proof, follows
// redirects by hand (same origin only, so credentials never leave the pod), retries a request
// once after a connection failure, and times every request out.
class PodHttpClient {
public:
    static constexpr int maxRedirects = 5;

    static PodHttpClient &instance();
    static void close();

    QCoro::Task<PodResponse> send(PodRequest request);
    [[nodiscard]] QNetworkAccessManager *network() const { return m_network.get(); }

    // A server's words for a message shown to people: short, one line, no control characters.
    [[nodiscard]] static QString excerpt(const QByteArray &body);

private:
    PodHttpClient();
    QCoro::Task<PodResponse> attempt(const PodRequest &request);

    std::unique_ptr<QNetworkAccessManager> m_network;
};
