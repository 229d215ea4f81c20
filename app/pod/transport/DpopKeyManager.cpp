/*
 * Makes or restores an unchangeable key pair that lives until its last shared owner lets go. The
 * factories all end in the same constructor, which parses both keys at once, so a damaged stored
 * text fails at the restore and not at the first proof.
 */
#include "pod/transport/DpopKeyManager.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

// The JWK and the signing key are read from the members, because the parameters have been moved
// from by then; the two PEM members must therefore stay declared first.
DpopKeyManager::DpopKeyManager(QByteArray privatePem, QByteArray publicPem)
    : m_privatePem(std::move(privatePem)),
      m_publicPem(std::move(publicPem)),
      m_publicJwk(RsaKey::fromPublicPem(m_publicPem).publicJwk()),
      m_signingKey(RsaKey::fromPrivatePem(m_privatePem))
{
}

QCoro::Task<std::shared_ptr<const DpopKeyManager>> DpopKeyManager::generate()
{
    QFuture<RsaKey> generating = QtConcurrent::run(&RsaKey::generate);
    const RsaKey key = co_await generating;
    co_return std::shared_ptr<const DpopKeyManager>(new DpopKeyManager(key.privatePem(), key.publicPem()));
}

std::shared_ptr<const DpopKeyManager> DpopKeyManager::generateNow()
{
    const RsaKey key = RsaKey::generate();
    return std::shared_ptr<const DpopKeyManager>(new DpopKeyManager(key.privatePem(), key.publicPem()));
}

std::shared_ptr<const DpopKeyManager> DpopKeyManager::restore(const QByteArray &privatePem, const QByteArray &publicPem)
{
    return std::shared_ptr<const DpopKeyManager>(new DpopKeyManager(privatePem, publicPem));
}
