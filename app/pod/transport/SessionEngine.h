#pragma once

#include "pod/transport/ServerClock.h"
#include "pod/transport/SolidAuthData.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DpopKeyManager;
class PodHttpClient;

// One way of holding a signed-in session: an interactive OpenID Connect login, or client
// credentials for scripts and tests. It owns the tokens and knows how to renew them, and owns
// what its proofs need: the DPoP key, the provider's clock and a client for the provider.
class SessionEngine {
public:
    virtual ~SessionEngine();

    [[nodiscard]] virtual std::optional<SolidAuthData> currentData() const = 0;
    // Renews the access token; none when the provider gave nothing usable.
    virtual QCoro::Task<std::optional<SolidAuthData>> refresh() = 0;
    // Ends the session at the provider where that applies; failures are only logged.
    virtual QCoro::Task<> logout() = 0;

    // Throws PodError before the engine has a key.
    [[nodiscard]] const DpopKeyManager &dpopKeys() const;
    [[nodiscard]] const std::shared_ptr<const DpopKeyManager> &dpopKeyPair() const { return m_dpopKeys; }
    [[nodiscard]] ServerClock &clock() { return m_clock; }
    [[nodiscard]] const ServerClock &clock() const { return m_clock; }
    // Unauthenticated requests: discovery, tokens, revocation.
    [[nodiscard]] const std::shared_ptr<PodHttpClient> &http() const { return m_http; }

protected:
    SessionEngine();
    void setDpopKeys(std::shared_ptr<const DpopKeyManager> keys) { m_dpopKeys = std::move(keys); }

private:
    std::shared_ptr<const DpopKeyManager> m_dpopKeys;
    ServerClock m_clock;
    std::shared_ptr<PodHttpClient> m_http;
};
