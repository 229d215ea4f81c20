/*
 * Tracks whether the session's keys can be read and lets others wait for that. prime() makes one
 * attempt and returns either way; unlocked() tries the same and, if that fails, waits on a shared
 * signal, which a later successful attempt completes with true and the end of the session or of
 * this object with false. reset() goes back to locked and makes attempts already under way count
 * for nothing.
 */
#include "storage/PodKeys.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"

namespace {

std::shared_ptr<QPromise<bool>> freshSignal()
{
    auto signal = std::make_shared<QPromise<bool>>();
    signal->start();
    return signal;
}

} // namespace

PodKeys::PodKeys(PodSessionPtr session)
    : m_session(std::move(session)), m_unlockedSignal(freshSignal()), m_self(std::make_shared<PodKeys *>(this))
{
    m_endConnection = QObject::connect(m_session.get(), &PodSession::ended, [this] {
        m_unlocked = false;
        announce(false);
    });
    // Should this callback run after the object is gone, it finds the weak pointer expired and
    // does nothing.
    KeyManager::of(m_session).onForget([self = std::weak_ptr<PodKeys *>(m_self)] {
        if (const std::shared_ptr<PodKeys *> keys = self.lock())
            (*keys)->reset();
    });
}

PodKeys::~PodKeys()
{
    QObject::disconnect(m_endConnection);
    announce(false);
}

void PodKeys::announce(bool unlocked)
{
    // A signal takes one answer: the first stands, and later calls change nothing.
    if (m_unlockedSignal->future().isFinished())
        return;
    m_unlockedSignal->addResult(unlocked);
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
    // Compared again after the waits: if reset() ran meanwhile, what was read belongs to the
    // former state and must not unlock.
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
    if (generation != m_generation || m_unlocked || !session->isOpen())
        co_return m_unlocked;
    m_unlocked = true;
    announce(true);
    co_return true;
}

QCoro::Task<> PodKeys::unlocked()
{
    // Copied before the waits, since the message below may be needed when this object is gone.
    const QString webId = m_session->webId();
    QCoro::Task<> priming = prime();
    co_await priming;
    if (m_unlocked)
        co_return;
    // Only the signal's own state after this wait: this object may be gone by then.
    QFuture<bool> signal = m_unlockedSignal->future();
    co_await signal;
    if (!signal.result())
        throw SessionEndedError(QStringLiteral("The session of %1 has ended: you signed out.").arg(webId));
}

void PodKeys::reset()
{
    ++m_generation;
    m_unlocked = false;
    m_unlocking = {};
    // An unfinished signal is kept, so those already waiting on it hear of the next unlock.
    if (m_unlockedSignal->future().isFinished() && m_session->isOpen())
        m_unlockedSignal = freshSignal();
}
