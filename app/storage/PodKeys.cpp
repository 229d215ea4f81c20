#include "storage/PodKeys.h"

#include "core/Log.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"

namespace {

std::shared_ptr<QPromise<void>> freshSignal()
{
    auto signal = std::make_shared<QPromise<void>>();
    signal->start();
    return signal;
}

} // namespace

PodKeys::PodKeys(PodSessionPtr session) : m_session(std::move(session)), m_unlockedSignal(freshSignal()) {}

PodKeys::~PodKeys()
{
    m_unlockedSignal->finish();
}

QCoro::Task<> PodKeys::prime()
{
    if (m_unlocked)
        co_return;
    QCoro::Task<bool> attempt = m_unlocking.run([this] { return tryUnlock(); });
    co_await attempt;
}

QCoro::Task<bool> PodKeys::tryUnlock()
{
    const quint64 generation = m_generation;
    PodSessionPtr session = m_session;
    try {
        KeyManager &keys = KeyManager::of(session);
        QCoro::Task<bool> asking = keys.hasSecurityKey();
        if (!co_await asking)
            co_return false;
        QCoro::Task<std::optional<QByteArray>> loading = keys.getIndividualKey(getDirUrl(getDataDirPath(), session->webId()));
        co_await loading;
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not read the Pod keys: " << failure.what();
        co_return false;
    }
    if (generation != m_generation || m_unlocked)
        co_return m_unlocked;
    m_unlocked = true;
    m_unlockedSignal->finish();
    co_return true;
}

QCoro::Task<> PodKeys::unlocked()
{
    QCoro::Task<> priming = prime();
    co_await priming;
    if (m_unlocked)
        co_return;
    QFuture<void> signal = m_unlockedSignal->future();
    co_await signal;
}

void PodKeys::reset()
{
    ++m_generation;
    m_unlocked = false;
    m_unlocking = {};
    if (m_unlockedSignal->future().isFinished())
        m_unlockedSignal = freshSignal();
}
