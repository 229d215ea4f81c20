#pragma once

#include "pod/flows/OidcProvider.h"
#include "pod/transport/SessionEngine.h"

#include <QtCore/QString>
#include <memory>

// A session signed in with client credentials the pod server issued for a WebID: how scripts and
// tests act as a user without a browser. Renewing asks the token endpoint again.
class ClientCredentialsSession : public SessionEngine {
public:
    struct Profile {
        QString webId;
        QString clientId;
        QString clientSecret;
    };

    // Reads {"webId", "clientId", "clientSecret"}; throws on a missing member.
    [[nodiscard]] static Profile readProfile(const QByteArray &json);
    // Finds the provider from the WebID and fetches the first token.
    static QCoro::Task<std::shared_ptr<ClientCredentialsSession>> signIn(Profile profile);

    std::optional<SolidAuthData> currentData() const override { return m_data; }
    QCoro::Task<std::optional<SolidAuthData>> refresh() override;
    QCoro::Task<> logout() override { co_return; }

private:
    explicit ClientCredentialsSession(Profile profile);

    Profile m_profile;
    std::optional<OidcProvider> m_provider;
    std::optional<SolidAuthData> m_data;
};
