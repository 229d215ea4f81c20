#pragma once

#include "core/SingleFlight.h"
#include "pod/transport/PodSession.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <memory>
#include <qcoro/qcorotask.h>

// Whether the signed-in user's keys are unlocked: every encrypted read or write waits on it.
class PodKeys {
public:
    explicit PodKeys(PodSessionPtr session);
    ~PodKeys();

    [[nodiscard]] bool isUnlocked() const { return m_unlocked; }
    // Tries to unlock; ends when the attempt ends, whether or not it succeeded.
    QCoro::Task<> prime();
    // Ends once the keys are unlocked, however long that takes.
    QCoro::Task<> unlocked();
    // Forgets the unlocked state; an attempt still running no longer counts.
    void reset();

private:
    QCoro::Task<bool> tryUnlock();

    PodSessionPtr m_session;
    bool m_unlocked = false;
    // Bumped by reset, so an attempt that started before it cannot unlock after it.
    quint64 m_generation = 0;
    SingleFlight<bool> m_unlocking;
    std::shared_ptr<QPromise<void>> m_unlockedSignal;
};
