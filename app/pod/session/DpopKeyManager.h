#pragma once

#include "pod/crypto/RsaKey.h"

#include <QtCore/QByteArray>
#include <optional>
#include <qcoro/qcorotask.h>

// The process-wide key pair that DPoP proofs are bound to. Created on first need, replaced when
// a stored session is restored, dropped at logout.
class DpopKeyManager {
public:
    static DpopKeyManager *current();
    // Generates a new RSA-2048 pair unless one is already in use.
    static DpopKeyManager &ensure();
    // As ensure(), generating on a worker thread: the window stays responsive meanwhile.
    static QCoro::Task<> prepare();
    static DpopKeyManager &restore(const QByteArray &privatePem, const QByteArray &publicPem);
    static void drop();

    [[nodiscard]] const QByteArray &privatePem() const { return m_privatePem; }
    [[nodiscard]] const QByteArray &publicPem() const { return m_publicPem; }
    [[nodiscard]] const QByteArray &publicJwk() const { return m_publicJwk; }
    // The parsed private key; parsed once per PEM text for the life of the process.
    [[nodiscard]] RsaKey signingKey() const;

private:
    DpopKeyManager(QByteArray privatePem, QByteArray publicPem);

    QByteArray m_privatePem;
    QByteArray m_publicPem;
    QByteArray m_publicJwk;
};
