#pragma once

#include "pod/flows/OidcProvider.h"
#include "pod/flows/OidcTokens.h"
#include "pod/transport/SessionEngine.h"
#include "pod/flows/SolidOidcConfig.h"

#include <QtCore/QUrl>
#include "pod/flows/SolidAuthSessionStore.h"
#include <memory>
#include <optional>

class AuthorizationCodeFlow;
class BrowserHandOff;

// An interactive Solid-OIDC session: sign-in through the browser, tokens bound to the DPoP key,
// refresh, restore from the session record and the end of the session at the provider.
class SolidAuthManager : public SessionEngine {
public:
    SolidAuthManager(SolidOidcConfig config, std::shared_ptr<SolidAuthSessionStore> store);
    ~SolidAuthManager() override;

    [[nodiscard]] const SolidOidcConfig &config() const { return m_config; }
    [[nodiscard]] QString issuer() const;

    // Clock, DPoP key and discovery for this provider; nothing when already done for it.
    QCoro::Task<> initForIssuer(QString issuer, std::optional<QStringList> scopeOverride = std::nullopt);
    // Signs in at the provider initialised for. The client identifier may change on the way
    // (see ClientIdentity); config() tells which one was used.
    QCoro::Task<SolidAuthData> login(BrowserHandOff &browser);
    // Ends a running login; its redirect, when it still arrives, is ignored.
    void cancelLogin();
    // Brings back the stored session; none when there is none or its tokens are gone.
    QCoro::Task<std::optional<SolidAuthData>> restore();

    std::optional<SolidAuthData> currentData() const override;
    QCoro::Task<std::optional<SolidAuthData>> refresh() override;
    // Revokes the refresh token at the provider; failures are only logged.
    QCoro::Task<> logout() override;
    // Drops the tokens, the session record and the DPoP key here, without asking the provider.
    QCoro::Task<> forgetUser();
    // The provider's end-session page for this session, or empty.
    [[nodiscard]] QUrl endSessionUrl() const;
    // The provider fetches the client document while the browser ends the session there, after
    // this engine has let go of everything else.
    void serveUntilSignedOut() const;

private:
    [[nodiscard]] const OidcProvider &provider() const;
    QCoro::Task<> keepTokens(OidcTokens tokens);

    SolidOidcConfig m_config;
    std::optional<OidcProvider> m_provider;
    std::optional<OidcTokens> m_tokens;
    std::shared_ptr<SolidAuthSessionStore> m_store;
    std::unique_ptr<AuthorizationCodeFlow> m_flow;
};
