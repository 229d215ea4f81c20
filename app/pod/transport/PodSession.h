#pragma once

#include "core/SingleFlight.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/transport/SolidAuthData.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

class SessionEngine;

// Everything of one signed-in user: the sign-in engine with its tokens, clock and DPoP key, the
// HTTP client that signs as that user, and the caches that higher layers attach (keys, shared
// keys). Requests hold the session by shared_ptr, so nothing they use is freed under them.
// Ending it (sign-out, user switch) stops its requests and tells its attachments to forget
// their secrets; a later sign-in makes a new session, so a request of the former user can never
// write into the state of the next one.
class PodSession : public QObject, public std::enable_shared_from_this<PodSession> {
    Q_OBJECT
public:
    // Tokens within this many seconds of expiry are renewed before use.
    static constexpr int refreshMarginSecs = 120;

    // The engine must be signed in: its WebID names the session's user for its whole life.
    [[nodiscard]] static std::shared_ptr<PodSession> open(std::shared_ptr<SessionEngine> engine);
    ~PodSession() override;

    [[nodiscard]] const QString &webId() const { return m_webId; }
    [[nodiscard]] const std::shared_ptr<SessionEngine> &engine() const { return m_engine; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    // After every wait, before a coroutine writes state of this session: throws SessionEndedError
    // once the session has ended.
    void ensureOpen() const;

    QCoro::Task<PodResponse> send(PodRequest request);
    [[nodiscard]] PodHttpClient &http() const { return *m_http; }

    // The current login, renewed when it is about to expire; overlapping callers share one
    // refresh. None when the engine has nothing usable.
    QCoro::Task<std::optional<SolidAuthData>> loadAuthData();
    // Throws NotLoggedInException when there is no usable login.
    QCoro::Task<ResourceTokens> getTokensForResource(QUrl url, QByteArray method);

    // Stops the requests in flight and tells the attachments to forget; idempotent.
    void end();

    // The object of type T that belongs to this session, made on first use as T(PodSession &)
    // and destroyed with the session. Higher layers keep their per-user state here.
    template <typename T> T &attachment();

signals:
    void ended();

private:
    explicit PodSession(std::shared_ptr<SessionEngine> engine, QString webId);
    QCoro::Task<std::optional<SolidAuthData>> freshData();

    std::shared_ptr<SessionEngine> m_engine;
    QString m_webId;
    std::shared_ptr<PodHttpClient> m_http;
    bool m_open = true;
    SingleFlight<std::optional<SolidAuthData>> m_refresh;
    // In order of creation; destroyed in reverse, before everything above.
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_attachments;
};

using PodSessionPtr = std::shared_ptr<PodSession>;

template <typename T> T &PodSession::attachment()
{
    const std::type_index type(typeid(T));
    for (const auto &[key, object] : m_attachments) {
        if (key == type)
            return *static_cast<T *>(object.get());
    }
    auto created = std::make_shared<T>(*this);
    T &reference = *created;
    m_attachments.emplace_back(type, std::move(created));
    return reference;
}
