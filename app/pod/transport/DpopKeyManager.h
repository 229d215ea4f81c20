#pragma once

#include "pod/crypto/RsaKey.h"

#include <QtCore/QByteArray>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The key pair one sign-in engine binds its DPoP proofs to. The engine owns it: a logout drops
// the engine and, with it, the pair and its parsed private key.
class DpopKeyManager {
public:
    // A new RSA-2048 pair, made on a worker thread so the window stays responsive meanwhile.
    static QCoro::Task<std::shared_ptr<const DpopKeyManager>> generate();
    // As generate(), on the calling thread (scripts and tests).
    [[nodiscard]] static std::shared_ptr<const DpopKeyManager> generateNow();
    // The stored pair of a session being restored; throws CryptoError when a text is damaged.
    [[nodiscard]] static std::shared_ptr<const DpopKeyManager> restore(const QByteArray &privatePem, const QByteArray &publicPem);

    [[nodiscard]] const QByteArray &privatePem() const { return m_privatePem; }
    [[nodiscard]] const QByteArray &publicPem() const { return m_publicPem; }
    [[nodiscard]] const QByteArray &publicJwk() const { return m_publicJwk; }
    [[nodiscard]] const RsaKey &signingKey() const { return m_signingKey; }

private:
    DpopKeyManager(QByteArray privatePem, QByteArray publicPem);

    QByteArray m_privatePem;
    QByteArray m_publicPem;
    QByteArray m_publicJwk;
    RsaKey m_signingKey;
};
