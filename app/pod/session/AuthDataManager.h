#pragma once

#include "core/SingleFlight.h"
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
    void saveAuthData(std::shared_ptr<SessionEngine> engine);
    void removeAuthData();
    // How a stored login is brought back when no engine is signed in yet.
    void setRestorer(Restorer restorer) { m_restorer = std::move(restorer); }

    [[nodiscard]] std::shared_ptr<SessionEngine> engine() const { return m_engine; }
    [[nodiscard]] bool isSignedIn() const { return bool(m_engine); }
    // The signed-in user's WebID; empty when nobody is signed in.
    [[nodiscard]] QString webId() const;

    // Throws NotLoggedInException when nobody is signed in.
    QCoro::Task<ResourceTokens> getTokensForResource(QUrl url, QByteArray method);

private:
    QCoro::Task<std::optional<SolidAuthData>> freshData();

    std::shared_ptr<SessionEngine> m_engine;
    Restorer m_restorer;
    SingleFlight<std::optional<SolidAuthData>> m_flight;
};
