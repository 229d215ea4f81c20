/*
 * Holds the signed-in engine for the process and hands out tokens from it. A request for tokens
 * goes through loadAuthData(), which answers from the engine while its token has more than the
 * margin left, and otherwise sends freshData() through the single flight to restore a missing
 * engine and refresh a stale token. The engine and the cached WebID are the shared state:
 * saveAuthData() sets them, removeAuthData() clears them, and both tell SignInState. The cached
 * WebID lets the user be named before an engine exists.
 */
#include "pod/session/AuthDataManager.h"

#include "core/Log.h"
#include "core/SignInState.h"
#include "pod/session/DpopProof.h"
#include "pod/PodErrors.h"
#include "pod/session/SessionEngine.h"
#include "pod/session/SolidAuthManager.h"
#include "pod/session/SolidAuthentication.h"

AuthDataManager &AuthDataManager::instance()
{
    static AuthDataManager manager;
    return manager;
}

// Until setRestorer() replaces it, this restorer brings the stored login back, so the first load
// needs no set-up.
AuthDataManager::AuthDataManager() : m_restorer(&SolidAuth::restoreStoredSession) {}

void AuthDataManager::saveAuthData(std::shared_ptr<SessionEngine> engine)
{
    m_engine = std::move(engine);
    // An engine that has no data yet still counts as signed in; the cached WebID then keeps its
    // earlier value.
    const std::optional<SolidAuthData> data = m_engine->currentData();
    if (data)
        m_cachedWebId = data->webId;
    SignInState::instance().setSignedIn(true);
}

QCoro::Task<> AuthDataManager::saveAuthData(std::shared_ptr<SessionEngine> engine, LoginRecord record)
{
    // Memory comes before storage: the session is usable at once, and stays so if writing the
    // record throws to the caller.
    saveAuthData(std::move(engine));
    m_cachedWebId = record.webId;
    QCoro::Task<> writing = record.write();
    co_await writing;
}

QString AuthDataManager::webId() const
{
    // The engine's own WebID wins. The cached one fills in when there is no engine, no data or an
    // empty WebID.
    const std::optional<SolidAuthData> data = m_engine ? m_engine->currentData() : std::nullopt;
    return data && !data->webId.isEmpty() ? data->webId : m_cachedWebId;
}

QCoro::Task<QString> AuthDataManager::getWebId()
{
    if (webId().isEmpty()) {
        QCoro::Task<std::optional<LoginRecord>> reading = LoginRecord::read();
        try {
            const std::optional<LoginRecord> record = co_await reading;
            if (record)
                m_cachedWebId = record->webId;
        } catch (const QuelvioError &failure) {
            QUELVIO_LOG << "The stored login cannot be read: " << failure.text();
        }
    }
    co_return webId();
}

QUrl AuthDataManager::getLogoutUrl() const
{
    // The cast gives null for another kind of engine and for no engine at all, and both then
    // answer with an empty URL.
    const auto *interactive = dynamic_cast<const SolidAuthManager *>(m_engine.get());
    return interactive ? interactive->endSessionUrl() : QUrl();
}

void AuthDataManager::removeAuthData()
{
    m_engine.reset();
    m_cachedWebId.clear();
    SignInState::instance().setSignedIn(false);
}

QCoro::Task<bool> AuthDataManager::deleteLogIn()
{
    // Signing out in memory comes first, so this run is signed out even when the storage fails
    // below.
    removeAuthData();
    QCoro::Task<> removing = LoginRecord::remove();
    try {
        co_await removing;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "The stored login cannot be deleted: " << failure.text();
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<SolidAuthData>> AuthDataManager::loadAuthData()
{
    // With the margin of 120 seconds, a token that expires in 300 is returned at once and one that
    // expires in 90 goes to freshData(). While a load is running, the caller joins it instead of
    // looking at the engine.
    if (m_engine && !m_flight.running()) {
        const std::optional<SolidAuthData> data = m_engine->currentData();
        if (data && data->expiresAt > QDateTime::currentDateTimeUtc().addSecs(refreshMarginSecs))
            co_return data;
    }
    std::function<QCoro::Task<std::optional<SolidAuthData>>()> work = [this] { return freshData(); };
    QCoro::Task<std::optional<SolidAuthData>> loading = m_flight.run(std::move(work));
    co_return co_await loading;
}

QCoro::Task<std::optional<SolidAuthData>> AuthDataManager::freshData()
{
    try {
        if (!m_engine) {
            if (!m_restorer)
                co_return std::nullopt;
            QCoro::Task<std::shared_ptr<SessionEngine>> restoring = m_restorer();
            std::shared_ptr<SessionEngine> restored = co_await restoring;
            if (!restored)
                co_return std::nullopt;
            // The overload without a record is enough here, because the login was just read from
            // storage.
            saveAuthData(restored);
        }
        // This share keeps the engine alive across the wait below, during which removeAuthData()
        // may reset m_engine.
        std::shared_ptr<SessionEngine> engine = m_engine;
        std::optional<SolidAuthData> data = engine->currentData();
        // A restored engine may already carry a token with enough time left, which saves a second
        // refresh.
        if (data && data->expiresAt > QDateTime::currentDateTimeUtc().addSecs(refreshMarginSecs))
            co_return data;
        QCoro::Task<std::optional<SolidAuthData>> refreshing = engine->refresh();
        std::optional<SolidAuthData> refreshed = co_await refreshing;
        co_return refreshed ? refreshed : data;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "Could not load the login: " << failure.text();
        co_return std::nullopt;
    }
}

QCoro::Task<ResourceTokens> AuthDataManager::getTokensForResource(QUrl url, QByteArray method)
{
    QCoro::Task<std::optional<SolidAuthData>> loading = loadAuthData();
    const std::optional<SolidAuthData> data = co_await loading;
    if (!data)
        throw NotLoggedInException(QStringLiteral("Authentication data not available. Please login first."));
    // A logout may have run while the load was waiting, so the engine is checked even though data
    // came back.
    std::shared_ptr<SessionEngine> engine = m_engine;
    if (!engine)
        throw NotLoggedInException(QStringLiteral("Auth manager not available. Please login first."));
    const QByteArray token = data->accessToken.toUtf8();
    // The proof is made for this URL, method and token, so another request needs a call of its
    // own.
    co_return ResourceTokens{token, DpopProof::make(engine->dpopKeys(), url, method, token)};
}
