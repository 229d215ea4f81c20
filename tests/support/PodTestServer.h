#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QEventLoop>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkRequest>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

// Helpers for tests that run against the Community Solid Server of the PodServer fixture.
namespace QuelvioTest {

// The test server cannot be found, does not answer, or refuses an account request.
class PodTestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The base URL, http://localhost:PORT/, of the running test server: from
// QUELVIO_TEST_POD_BASE when set (a server started by hand), else from the file named by
// QUELVIO_TEST_POD_BASE_FILE, else from the server of the fixture that ctest gave this test.
// Throws PodTestError when none works.
QUrl podServerBaseUrl();

// The text of the variable `valueVariable`, else the trimmed contents of the file the variable
// `fileVariable` names, else of the file `fixtureFile` that the PodServer fixture wrote for the
// server this test was given. `service` names what is looked for in the errors. Throws
// PodTestError when none gives anything.
QString textFromEnvironment(const char *valueVariable, const char *fileVariable, const QString &fixtureFile,
                            const QString &service);

// A fresh account on the test server with a password login, a pod and client credentials.
struct PodAccount {
    QString webId;
    QString podRoot;
    QString email;
    QString password;
    QString clientId;
    QString clientSecret;
    QString issuer;
};

// The account's sign-in for `quelvio-pod --profile`, written to a file of its own in the folder;
// the file's path.
QString writeToolProfile(const PodAccount &account, const QString &folder);

// Makes a PodAccount through the server's account API. The pod name is namePrefix followed by a
// random suffix, so tests never collide on one server. The network manager must outlive the task.
QCoro::Task<PodAccount> createPodAccount(QNetworkAccessManager &network, QUrl base,
                                         QString namePrefix = QStringLiteral("test"));

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // The first header of that name, compared case-insensitively.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// Sends one request and returns whatever HTTP answer comes back, errors included. Throws
// PodTestError when there is no HTTP answer at all, or none within the request's transfer
// time-out (30 s unless the request sets one).
QCoro::Task<HttpResponse> sendRequest(QNetworkAccessManager &network, QByteArray verb,
                                      QNetworkRequest request, QByteArray body = {});

// How long runTask waits for a task unless told otherwise: ample for any step of a test on a
// loaded machine, and short enough that a hang fails its test instead of ctest's time-out.
inline constexpr std::chrono::milliseconds taskTimeout{15'000};

// runTask gave up waiting; the test has already been marked failed at the call.
class TaskTimeoutError : public PodTestError {
public:
    using PodTestError::PodTestError;
};

namespace detail {
// How a task run by runTask ended. The runner shares it, as it lives on when the task outlasts
// runTask's time-out.
struct TaskEnd {
    QEventLoop *waiting = nullptr;
    bool done = false;
    std::exception_ptr error;

    void finish()
    {
        done = true;
        if (waiting)
            waiting->quit();
    }
};

template <typename T>
struct TaskOutcome : TaskEnd {
    std::optional<T> value;
};

template <typename T>
QCoro::Task<> captureResult(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        T value = co_await task;
        outcome->value.emplace(std::move(value));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}

QCoro::Task<> captureError(QCoro::Task<> task, std::shared_ptr<TaskEnd> end);

// Runs a nested event loop until the task ends, then rethrows its exception. Past the time-out it
// fails the running test at file:line and throws TaskTimeoutError.
void awaitEnd(TaskEnd &end, std::chrono::milliseconds timeout, const char *file, int line);
} // namespace detail

// Runs a task to its end in a nested event loop and returns its value or rethrows its
// exception. QCoro::waitFor would lose the exception and never return. The failure of a task that
// takes longer than the time-out names the line that ran it.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = taskTimeout,
          const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto runner = detail::captureResult(std::move(task), outcome);
    detail::awaitEnd(*outcome, timeout, file, line);
    return std::move(*outcome->value);
}

void runTask(QCoro::Task<> task, std::chrono::milliseconds timeout = taskTimeout,
             const char *file = __builtin_FILE(), int line = __builtin_LINE());

} // namespace QuelvioTest
