#pragma once

#include "pod/flows/OidcTokens.h"

#include <QtCore/QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// The stored half of a session: the provider, the scopes and the DPoP key pair, plus the tokens,
// in the secure storage. With persistence off ("Stay signed in" unticked) they stay in memory
// for this run instead. One per AuthDataManager, shared with the engines it signs in.
class SolidAuthSessionStore {
public:
    struct Record {
        QString issuer;
        QStringList scopes;
        QByteArray privatePem;
        QByteArray publicPem;
    };

    static constexpr const char *issuerKey = "ornid_issuer_uri";
    static constexpr const char *scopesKey = "ornid_scopes";
    static constexpr const char *privateKeyKey = "ornid_rsa_private";
    static constexpr const char *publicKeyKey = "ornid_rsa_public";
    static constexpr const char *tokensKey = "ornid_tokens";

    [[nodiscard]] bool isPersistent() const { return m_persistent; }
    void setPersistent(bool persistent) { m_persistent = persistent; }

    // None unless the issuer and both key texts are there.
    QCoro::Task<std::optional<Record>> read();
    QCoro::Task<> write(Record record);
    QCoro::Task<std::optional<OidcTokens>> readTokens();
    QCoro::Task<> writeTokens(OidcTokens tokens);
    // Removes the record and the tokens, stored and in memory.
    QCoro::Task<> clear();

private:
    QCoro::Task<std::optional<QString>> value(const char *key);
    QCoro::Task<> setValue(const char *key, QString value);

    bool m_persistent = true;
    // Only used while not persistent.
    std::optional<Record> m_record;
    std::optional<OidcTokens> m_tokens;
};
