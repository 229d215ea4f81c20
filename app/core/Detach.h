#pragma once

#include "core/Log.h"
#include "core/QuelvioError.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <exception>
#include <qcoro/qcorotask.h>
#include <type_traits>

// Starting a coroutine that nobody awaits: a button's handler, a refresh after a signal. An
// exception that escapes such a task would otherwise vanish, leaving whatever it was doing
// half-done; here it is logged with what the task was for.
namespace Detached {

void logFailure(const char *what, std::exception_ptr failure);

template <typename T, typename Then>
QCoro::Task<> run(QCoro::Task<T> task, QPointer<QObject> context, const char *what, Then then)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if (context)
                then();
        } else {
            T result = co_await task;
            if (context)
                then(std::move(result));
        }
    } catch (...) {
        logFailure(what, std::current_exception());
    }
}

} // namespace Detached

// Runs the task to its end; `then` receives its result only while the context still lives, so a
// late answer never reaches a dead screen. The task itself must guard its own use of objects
// that can die meanwhile (see Attempt).
template <typename T, typename Then> void detach(QCoro::Task<T> task, QObject *context, const char *what, Then then)
{
    Detached::run(std::move(task), QPointer<QObject>(context), what, std::move(then));
}

inline void detach(QCoro::Task<> task, const char *what)
{
    Detached::run(std::move(task), QPointer<QObject>(), what, [] {});
}
