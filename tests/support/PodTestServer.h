#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QEventLoop>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkRequest>
#include <qcoro/qcorotask.h>

#include <exception>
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
// QUELVIO_TEST_POD_BASE when set (a server started by hand), otherwise from the file named by
// QUELVIO_TEST_POD_BASE_FILE, which the fixture writes. Throws PodTestError when neither works.
QUrl podServerBaseUrl();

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

namespace detail {
template <typename T>
QCoro::Task<> captureResult(QCoro::Task<T> task, std::optional<T> &result,
                            std::exception_ptr &error, QEventLoop &loop, bool &done)
{
    try {
        T value = co_await task;
        result.emplace(std::move(value));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

QCoro::Task<> captureError(QCoro::Task<> task, std::exception_ptr &error, QEventLoop &loop,
                           bool &done);
} // namespace detail

// Runs a task to its end in a nested event loop and returns its value or rethrows its
// exception. QCoro::waitFor would lose the exception and never return.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    auto runner = detail::captureResult(std::move(task), result, error, loop, done);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void runTask(QCoro::Task<> task);

} // namespace QuelvioTest
