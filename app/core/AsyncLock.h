#pragma once

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// A first-in-first-out lock for asynchronous operations on the UI thread: each holder waits for
// the one before it to finish, whether that one succeeded or failed.
class AsyncLock {
public:
    // Releases the lock when it goes out of scope.
    class Guard {
    public:
        explicit Guard(std::shared_ptr<QPromise<void>> promise) : m_promise(std::move(promise)) {}
        Guard(Guard &&) = default;
        Guard &operator=(Guard &&) = default;
        ~Guard()
        {
            if (m_promise)
                m_promise->finish();
        }

    private:
        std::shared_ptr<QPromise<void>> m_promise;
    };

    QCoro::Task<Guard> lock()
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> previous = m_tail;
        m_tail = promise->future();
        if (previous.isValid() && !previous.isFinished())
            co_await previous;
        co_return Guard(promise);
    }

private:
    QFuture<void> m_tail;
};
