/*
 * Ties one user's login to the HTTP client that signs with it. send() hands a request to the
 * client, which calls back through the signer into getTokensForResource(); that takes the login
 * from loadAuthData(), renewed through freshData() if need be, and makes the proof. Ending the
 * session flips m_open, which the coroutines check on entry and again after waiting for a login.
 */
#include "pod/transport/PodSession.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/transport/DpopProof.h"
#include "pod/transport/SessionEngine.h"

PodSession::PodSession(std::shared_ptr<SessionEngine> engine, QString webId)
    : m_engine(std::move(engine)), m_webId(std::move(webId))
{
}

std::shared_ptr<PodSession> PodSession::open(std::shared_ptr<SessionEngine> engine)
{
    const std::optional<SolidAuthData> data = engine ? engine->currentData() : std::nullopt;
    if (!data || data->webId.isEmpty())
        throw NotLoggedInException(QStringLiteral("Auth manager not available. Please login first."));
    std::shared_ptr<PodSession> session(new PodSession(std::move(engine), data->webId));
    // The signer holds the session weakly: the client must not keep its own owner alive.
    session->m_http = PodHttpClient::create([weak = std::weak_ptr<PodSession>(session)](QUrl url, QByteArray method) {
        const std::shared_ptr<PodSession> owner = weak.lock();
        if (!owner)
            throw SessionEndedError(QStringLiteral("The request to %1 was stopped: you signed out.").arg(url.toString()));
        // The lambda's own reference goes on return; by then the coroutine has started and holds
        // the session itself.
        return owner->getTokensForResource(url, method);
    });
    return session;
}

PodSession::~PodSession()
{
    // Ending first lets the attachments hear ended() while they still exist. They then go newest
    // first, since a later one may refer to an earlier one.
    end();
    while (!m_attachments.empty())
        m_attachments.pop_back();
}

void PodSession::ensureOpen() const
{
    if (!m_open)
        throw SessionEndedError(QStringLiteral("The session of %1 has ended: you signed out.").arg(m_webId));
}

void PodSession::end()
{
    if (!m_open)
        return;
    // Cleared before close(), because aborted requests resume inside that call and must already
    // find the session ended. It also makes a nested end() return at once.
    m_open = false;
    m_http->close();
    emit ended();
}

QCoro::Task<PodResponse> PodSession::send(PodRequest request)
{
    const std::shared_ptr<PodSession> self = shared_from_this();
    ensureOpen();
    QCoro::Task<PodResponse> sending = m_http->send(std::move(request));
    co_return co_await sending;
}

QCoro::Task<std::optional<SolidAuthData>> PodSession::loadAuthData()
{
    const std::shared_ptr<PodSession> self = shared_from_this();
    ensureOpen();
    // While a renewal runs, callers join it instead of reading a login that is about to be
    // replaced. Otherwise a token with 130 s left is used as it is, and one with 90 s left is
    // renewed.
    if (!m_refresh.running()) {
        const std::optional<SolidAuthData> data = m_engine->currentData();
        if (data && data->expiresAt > QDateTime::currentDateTimeUtc().addSecs(refreshMarginSecs))
            co_return data;
    }
    std::function<QCoro::Task<std::optional<SolidAuthData>>()> work = [this] { return freshData(); };
    QCoro::Task<std::optional<SolidAuthData>> loading = m_refresh.run(std::move(work));
    std::optional<SolidAuthData> data = co_await loading;
    // The session may have ended during the wait, and a login must not be handed out after that.
    ensureOpen();
    co_return data;
}

QCoro::Task<std::optional<SolidAuthData>> PodSession::freshData()
{
    const std::shared_ptr<PodSession> self = shared_from_this();
    const std::shared_ptr<SessionEngine> engine = m_engine;
    std::optional<SolidAuthData> data = engine->currentData();
    if (data && data->expiresAt > QDateTime::currentDateTimeUtc().addSecs(refreshMarginSecs))
        co_return data;
    try {
        QCoro::Task<std::optional<SolidAuthData>> refreshing = engine->refresh();
        std::optional<SolidAuthData> refreshed = co_await refreshing;
        // Without a new login the old one is returned, here and after a failure below: it was due
        // for renewal, but may still have up to 120 s left. If there was none, the caller gets
        // none.
        co_return refreshed ? refreshed : data;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Could not renew the login: " << failure.text();
    }
    co_return data;
}

QCoro::Task<ResourceTokens> PodSession::getTokensForResource(QUrl url, QByteArray method)
{
    const std::shared_ptr<PodSession> self = shared_from_this();
    QCoro::Task<std::optional<SolidAuthData>> loading = loadAuthData();
    const std::optional<SolidAuthData> data = co_await loading;
    if (!data)
        throw NotLoggedInException(QStringLiteral("Authentication data not available. Please login first."));
    // The same bytes go out as the token and into the proof's hash, so the two match.
    const QByteArray token = data->accessToken.toUtf8();
    co_return ResourceTokens{token, DpopProof::make(m_engine->dpopKeys(), url, method, token, m_engine->clock().now())};
}
