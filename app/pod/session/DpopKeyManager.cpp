/*
 * Keeps the process's DPoP key pair in one static slot, which ensure() and prepare() fill when it
 * is empty, restore() overwrites and drop() empties. The pointers and references handed out lead
 * into that slot, so none may be kept across a restore() or drop().
 */
#include "pod/session/DpopKeyManager.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QHash>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace {

std::unique_ptr<DpopKeyManager> &slot()
{
    static std::unique_ptr<DpopKeyManager> manager;
    return manager;
}

// Answers by value, because a later insert may move the entries of the cache.
RsaKey parsedKey(const QByteArray &privatePem)
{
    static QHash<QByteArray, RsaKey> cache;
    auto found = cache.constFind(privatePem);
    if (found == cache.cend())
        found = cache.insert(privatePem, RsaKey::fromPrivatePem(privatePem));
    return *found;
}

} // namespace

DpopKeyManager::DpopKeyManager(QByteArray privatePem, QByteArray publicPem)
    : m_privatePem(std::move(privatePem)),
      m_publicPem(std::move(publicPem)),
      m_publicJwk(RsaKey::fromPublicPem(m_publicPem).publicJwk())
{
}

// Null while no pair exists; unlike ensure(), this makes none.
DpopKeyManager *DpopKeyManager::current()
{
    return slot().get();
}

DpopKeyManager &DpopKeyManager::ensure()
{
    if (!slot()) {
        const RsaKey key = RsaKey::generate();
        slot().reset(new DpopKeyManager(key.privatePem(), key.publicPem()));
    }
    return *slot();
}

QCoro::Task<> DpopKeyManager::prepare()
{
    if (slot())
        co_return;
    QFuture<RsaKey> generating = QtConcurrent::run(&RsaKey::generate);
    const RsaKey key = co_await generating;
    // A key restored or made meanwhile stays: proofs may already be bound to it.
    if (!slot())
        slot().reset(new DpopKeyManager(key.privatePem(), key.publicPem()));
}

DpopKeyManager &DpopKeyManager::restore(const QByteArray &privatePem, const QByteArray &publicPem)
{
    // The new pair is built before reset() frees the old one, so a constructor that throws leaves
    // the slot unchanged.
    slot().reset(new DpopKeyManager(privatePem, publicPem));
    return *slot();
}

void DpopKeyManager::drop()
{
    slot().reset();
}

RsaKey DpopKeyManager::signingKey() const
{
    return parsedKey(m_privatePem);
}
