/*
 * Estimates how far the device clock is from a server's, using the Date header of a HEAD request.
 * syncWith() times the request, parseHttpDate() reads the header, and record() turns both into an
 * offset in milliseconds. The offset and the time of the last success are the shared state: the
 * first corrects the time, the second decides when to ask again.
 */
#include "pod/transport/ServerClock.h"

#include "core/Log.h"

#include <QtCore/QScopedPointer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <qcoro/qcoronetworkreply.h>

namespace {
constexpr qint64 resyncAfterSecs = 600;
constexpr int headTimeoutMsecs = 10'000;
} // namespace

QDateTime ServerClock::parseHttpDate(const QByteArray &text)
{
    // Qt reads RFC 2822 dates, which spell the zone as an offset rather than "GMT".
    QString date = QString::fromLatin1(text).trimmed();
    // `08:49:37 GMT` becomes `08:49:37 +0000`; other text goes to the parser unchanged, and may
    // come back as an invalid date.
    if (date.endsWith(QStringLiteral(" GMT")))
        date = date.chopped(4) + QStringLiteral(" +0000");
    return QDateTime::fromString(date, Qt::RFC2822Date);
}

void ServerClock::reset()
{
    m_offsetMsecs = 0;
    m_syncedAt.reset();
}

void ServerClock::record(const QDateTime &serverDate, const QDateTime &sent, const QDateTime &received, const QString &url)
{
    // The server is taken to have read its clock halfway through the exchange. Sent at 12:00:00
    // and received at 12:00:02 gives 12:00:01; a server date of 12:01:01 then makes the offset
    // +60000 ms, positive when the device is behind.
    const QDateTime middle = sent.addMSecs(sent.msecsTo(received) / 2);
    m_offsetMsecs = middle.msecsTo(serverDate);
    m_syncedAt = QDateTime::currentDateTimeUtc();
    if (std::abs(m_offsetMsecs) < 5000)
        QUELVIO_LOG << "This device's clock agrees with " << url;
    else
        QUELVIO_LOG << "This device's clock is " << m_offsetMsecs / 1000 << "s behind " << url
                    << ". DPoP proofs will be signed with the server time instead.";
}

QCoro::Task<> ServerClock::syncWith(QString issuerUrl, QNetworkAccessManager *network)
{
    // A success less than 600 s old is reused without a request.
    if (m_syncedAt && m_syncedAt->secsTo(QDateTime::currentDateTimeUtc()) < resyncAfterSecs)
        co_return;
    QNetworkRequest request{QUrl(issuerUrl)};
    request.setTransferTimeout(headTimeoutMsecs);
    const QDateTime sent = QDateTime::currentDateTimeUtc();
    // A timed-out reply is still in use after it says it has finished: delete it only later.
    const QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(network->head(request));
    co_await reply.get();
    const QDateTime received = QDateTime::currentDateTimeUtc();
    // This and the two exits below leave before record(), so the earlier offset and sync time stay
    // as they were and the next call asks again.
    if (reply->error() != QNetworkReply::NoError) {
        QUELVIO_WARN << "Could not read the clock of " << issuerUrl << ": " << reply->errorString();
        co_return;
    }
    const QByteArray date = reply->rawHeader("date");
    if (date.isEmpty()) {
        QUELVIO_LOG << "No Date header from " << issuerUrl << ", keeping the device clock";
        co_return;
    }
    const QDateTime serverDate = parseHttpDate(date);
    if (!serverDate.isValid()) {
        QUELVIO_LOG << "Unreadable Date header from " << issuerUrl << ", keeping the device clock";
        co_return;
    }
    record(serverDate, sent, received, issuerUrl);
}
