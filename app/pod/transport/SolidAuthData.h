#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

// The current login as the rest of the application sees it.
struct SolidAuthData {
    QString accessToken;
    QString webId;
    QString issuer;
    QDateTime expiresAt;

    [[nodiscard]] bool isExpired() const { return QDateTime::currentDateTimeUtc() > expiresAt; }
};
