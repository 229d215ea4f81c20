#include "pod/session/DpopKeyManager.h"

#include <QtCore/QHash>
#include <memory>

namespace {

std::unique_ptr<DpopKeyManager> &slot()
{
    static std::unique_ptr<DpopKeyManager> manager;
    return manager;
}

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

DpopKeyManager &DpopKeyManager::restore(const QByteArray &privatePem, const QByteArray &publicPem)
{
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
