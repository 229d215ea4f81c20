#pragma once

#include "pod/session/SolidAuthData.h"

#include <optional>
#include <qcoro/qcorotask.h>

class DpopKeyManager;

// One way of holding a signed-in session: an interactive OpenID Connect login, or client
// credentials for scripts and tests. It owns the tokens and knows how to renew them.
class SessionEngine {
public:
    virtual ~SessionEngine() = default;

    [[nodiscard]] virtual std::optional<SolidAuthData> currentData() const = 0;
    // Renews the access token; none when the provider gave nothing usable.
    virtual QCoro::Task<std::optional<SolidAuthData>> refresh() = 0;
    [[nodiscard]] virtual const DpopKeyManager &dpopKeys() const = 0;
    // Ends the session at the provider where that applies; failures are only logged.
    virtual QCoro::Task<> logout() = 0;
};
