#pragma once

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// Concurrent callers share one pending operation: while it runs, every caller awaits the same
// result (or failure); the next call after it ends starts a new one.
template <typename T> class SingleFlight {
public:
    [[nodiscard]] bool running() const { return bool(m_pending); }

    QCoro::Task<T> run(std::function<QCoro::Task<T>()> work)
    {
        if (!m_pending) {
            m_pending = std::make_shared<QPromise<T>>();
            m_pending->start();
            perform(m_pending, std::move(work));
        }
        QFuture<T> future = m_pending ? m_pending->future() : m_finished;
        co_return co_await future;
    }

private:
    QCoro::Task<> perform(std::shared_ptr<QPromise<T>> promise, std::function<QCoro::Task<T>()> work)
    {
        try {
            QCoro::Task<T> task = work();
            T result = co_await task;
            promise->addResult(std::move(result));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Keep the finished future for a caller that started this flight and finished in one go.
        m_finished = promise->future();
        promise->finish();
        if (m_pending == promise)
            m_pending.reset();
    }

    std::shared_ptr<QPromise<T>> m_pending;
    QFuture<T> m_finished;
};
