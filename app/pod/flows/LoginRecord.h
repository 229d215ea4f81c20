#pragma once

#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Who signed in on this machine and with which client: enough to restore the session later.
struct LoginRecord {
    static constexpr const char *storageKey = "_ornid_data";

    QString webId;
    QString oidcClientId;
    QString redirectUri;

    // None when there is no record or it cannot be parsed.
    static QCoro::Task<std::optional<LoginRecord>> read();
    QCoro::Task<> write() const;
    static QCoro::Task<> remove();

    [[nodiscard]] QByteArray toJson() const;
    [[nodiscard]] static std::optional<LoginRecord> fromJson(const QByteArray &json);
};
