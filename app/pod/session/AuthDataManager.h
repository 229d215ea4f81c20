#pragma once

#include "core/SingleFlight.h"
#include "pod/session/LoginRecord.h"
#include "pod/session/SolidAuthData.h"

#include <QtCore/QByteArray>
#include <QtCore/QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class SessionEngine;

struct ResourceTokens {
    QByteArray accessToken;
    QByteArray dpopProof;
};

// The process-wide session: the signed-in engine, fresh access tokens and a fresh DPoP proof for
// every request. Overlapping loads share one refresh or one restore.
class AuthDataManager {
public:
    using Restorer = std::function<QCoro::Task<std::shared_ptr<SessionEngine>>()>;

    static AuthDataManager &instance();

    // Tokens within this many seconds of expiry are renewed before use.
    static constexpr int refreshMarginSecs = 120;

    QCoro::Task<std::optional<SolidAuthData>> loadAuthData();
    // Signs the engine in for this run only (scripts and tests).
    void saveAuthData(std::shared_ptr<SessionEngine> engine);
    // Signs the engine in and keeps the login record, so the next start can restore it.
    QCoro::Task<> saveAuthData(std::shared_ptr<SessionEngine> engine, LoginRecord record);
    // Forgets the engine and the WebID for this run.
    void removeAuthData();
    // Also deletes the login record; false when the secure storage failed.
    QCoro::Task<bool> deleteLogIn();
    // How a stored login is brought back when no engine is signed in yet.
    void setRestorer(Restorer restorer) { m_restorer = std::move(restorer); }

    [[nodiscard]] std::shared_ptr<SessionEngine> engine() const { return m_engine; }
    [[nodiscard]] bool isSignedIn() const { return bool(m_engine); }
    // The signed-in user's WebID, or the one a stored login names; empty when neither exists.
    [[nodiscard]] QString webId() const;
    // As webId(), reading the login record when nothing is cached yet.
    QCoro::Task<QString> getWebId();
    // The provider's end-session page for the signed-in user, or empty.
    [[nodiscard]] QUrl getLogoutUrl() const;

    // Throws NotLoggedInException when nobody is signed in.
    QCoro::Task<ResourceTokens> getTokensForResource(QUrl url, QByteArray method);

private:
    QCoro::Task<std::optional<SolidAuthData>> freshData();

    AuthDataManager();

    std::shared_ptr<SessionEngine> m_engine;
    QString m_cachedWebId;
    Restorer m_restorer;
    SingleFlight<std::optional<SolidAuthData>> m_flight;
};
