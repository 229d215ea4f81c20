#pragma once

#include "core/SingleFlight.h"
#include "pod/transport/PodSession.h"

#include <QtCore/QFuture>
#include <QtCore/QMetaObject>
#include <QtCore/QPromise>
#include <memory>
#include <qcoro/qcorotask.h>

// Whether the signed-in user's keys are unlocked: every encrypted read or write waits on it. It
// goes with the session: when the keys are forgotten (a key mistyped in a change locks them
// again) it says so, and when the session ends nobody waits on it any more.
class PodKeys {
public:
    explicit PodKeys(PodSessionPtr session);
    ~PodKeys();
    PodKeys(const PodKeys &) = delete;
    PodKeys &operator=(const PodKeys &) = delete;

    [[nodiscard]] bool isUnlocked() const { return m_unlocked; }
    // Tries to unlock; ends when the attempt ends, whether or not it succeeded.
    QCoro::Task<> prime();
    // Ends once the keys are unlocked, however long that takes; throws SessionEndedError when the
    // session ends first.
    QCoro::Task<> unlocked();
    // Forgets the unlocked state; an attempt still running no longer counts.
    void reset();

private:
    QCoro::Task<bool> tryUnlock();
    // Wakes whoever waits: true once unlocked, false when the session is over.
    void announce(bool unlocked);

    PodSessionPtr m_session;
    bool m_unlocked = false;
    // Bumped by reset, so an attempt that started before it cannot unlock after it.
    quint64 m_generation = 0;
    SingleFlight<bool> m_unlocking;
    std::shared_ptr<QPromise<bool>> m_unlockedSignal;
    // Lets KeyManager's hook, which may outlive this object, see that it is gone.
    std::shared_ptr<PodKeys *> m_self;
    QMetaObject::Connection m_endConnection;
};
