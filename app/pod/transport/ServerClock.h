#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The provider's clock as seen from here: DPoP proofs carry the server's time, so a device whose
// clock is off still gets its proofs accepted. Each sign-in engine keeps its own.
class ServerClock {
public:
    [[nodiscard]] qint64 offsetMsecs() const { return m_offsetMsecs; }
    [[nodiscard]] QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMsecs); }

    // At most once every ten minutes; a failure keeps the current offset.
    QCoro::Task<> syncWith(QString issuerUrl, QNetworkAccessManager *network);
    // Takes one measurement: the server's Date header against the middle of the round trip.
    void record(const QDateTime &serverDate, const QDateTime &sent, const QDateTime &received, const QString &url);
    void reset();

    // An HTTP-date ("Tue, 15 Dec 2026 04:20:00 GMT"); invalid when it is not one.
    [[nodiscard]] static QDateTime parseHttpDate(const QByteArray &text);

private:
    qint64 m_offsetMsecs = 0;
    std::optional<QDateTime> m_syncedAt;
};
