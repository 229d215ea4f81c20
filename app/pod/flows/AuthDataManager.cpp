/*
 * Holds the current pod session and keeps the cached WebID, the global sign-in state and the
 * sessionChanged signal in step with it. A fresh sign-in and a restored login both pass through
 * the one-argument saveAuthData, which ends the session it replaces; removeAuthData is the way
 * back. Requests for tokens and login data start at currentSession, which first restores the
 * stored login when no session is open. Members can change across a co_await, so getWebId and
 * restore check them again afterwards.
 */
#include "pod/flows/AuthDataManager.h"

#include "core/CoroutineCopy.h"
#include "core/Log.h"
#include "core/SignInState.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/SolidAuthManager.h"
#include "pod/flows/SolidAuthentication.h"
#include "pod/grants/SharedKeys.h"
#include "pod/transport/SessionEngine.h"

#include <QtCore/QPointer>

AuthDataManager::AuthDataManager(QObject *parent)
    : QObject(parent), m_restorer(&SolidAuth::restoreStoredSession), m_store(std::make_shared<SolidAuthSessionStore>())
{
}

AuthDataManager::~AuthDataManager()
{
    // Callers may still hold the session they were given, so releasing the pointer alone would not
    // end it.
    if (m_session)
        m_session->end();
}

PodSessionPtr AuthDataManager::openSession(std::shared_ptr<SessionEngine> engine)
{
    PodSessionPtr session = PodSession::open(std::move(engine));
    SharedKeys::install(*session);
    return session;
}

std::shared_ptr<SessionEngine> AuthDataManager::engine() const
{
    return m_session ? m_session->engine() : nullptr;
}

PodSessionPtr AuthDataManager::saveAuthData(std::shared_ptr<SessionEngine> engine)
{
    // Opened before anything changes: when the engine names no user this throws, and the former
    // session stays as it was.
    PodSessionPtr opened = openSession(std::move(engine));
    // A user switch: whatever the former user's requests still do, they do it in their own session.
    if (m_session && m_session != opened)
        m_session->end();
    m_session = opened;
    m_cachedWebId = opened->webId();
    SignInState::instance().setSignedIn(true);
    emit sessionChanged();
    return opened;
}

QCoro::Task<> AuthDataManager::saveAuthData(std::shared_ptr<SessionEngine> engine, LoginRecord record)
{
    // The session is open before the record is written, so a failed write reaches the caller as an
    // exception while the user stays signed in for this run.
    saveAuthData(std::move(engine));
    m_cachedWebId = record.webId;
    QCoro::Task<> writing = record.write();
    co_await writing;
}

QString AuthDataManager::webId() const
{
    return m_session ? m_session->webId() : m_cachedWebId;
}

QCoro::Task<QString> AuthDataManager::getWebId()
{
    QPointer<AuthDataManager> alive(this);
    if (webId().isEmpty()) {
        QCoro::Task<std::optional<LoginRecord>> reading = LoginRecord::read();
        try {
            const std::optional<LoginRecord> record = co_await reading;
            // By the time the record is read a sign-in may have finished, whose WebID must not be
            // overwritten, or this object may be gone.
            if (record && alive && !m_session)
                m_cachedWebId = record->webId;
        } catch (const QuelvioError &failure) {
            QUELVIO_WARN << "The stored login cannot be read: " << failure.text();
        }
    }
    co_return alive ? webId() : QString();
}

QUrl AuthDataManager::getLogoutUrl() const
{
    // Needs the open session's engine, so ask before removeAuthData drops it; another kind of
    // engine, or no session, gives an empty URL.
    const auto *interactive = dynamic_cast<const SolidAuthManager *>(engine().get());
    return interactive ? interactive->endSessionUrl() : QUrl();
}

void AuthDataManager::removeAuthData()
{
    // m_session is null before end() runs, so code that end() sets off already finds nobody signed
    // in.
    const PodSessionPtr ending = std::exchange(m_session, nullptr);
    m_cachedWebId.clear();
    if (ending)
        ending->end();
    SignInState::instance().setSignedIn(false);
    emit sessionChanged();
}

QCoro::Task<bool> AuthDataManager::deleteLogIn()
{
    // Signing out comes first and does not depend on the storage: on false the user is signed out
    // here, but the record may still be stored.
    removeAuthData();
    QCoro::Task<> removing = LoginRecord::remove();
    try {
        co_await removing;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The stored login cannot be deleted: " << failure.text();
        co_return false;
    }
    co_return true;
}

QCoro::Task<PodSessionPtr> AuthDataManager::currentSession()
{
    if (m_session)
        co_return copyOf(m_session);
    std::function<QCoro::Task<PodSessionPtr>()> work = [this] { return restore(); };
    QCoro::Task<PodSessionPtr> restoring = m_restore.run(std::move(work));
    co_return co_await restoring;
}

QCoro::Task<PodSessionPtr> AuthDataManager::restore()
{
    QPointer<AuthDataManager> alive(this);
    if (!m_restorer)
        co_return PodSessionPtr();
    try {
        QCoro::Task<std::shared_ptr<SessionEngine>> restoring = m_restorer(*this);
        std::shared_ptr<SessionEngine> restored = co_await restoring;
        if (!alive || !restored)
            co_return PodSessionPtr();
        // A sign-in that finished while the stored one was being restored wins.
        if (m_session)
            co_return copyOf(m_session);
        co_return saveAuthData(restored);
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Could not load the login: " << failure.text();
    }
    co_return PodSessionPtr();
}

QCoro::Task<std::optional<SolidAuthData>> AuthDataManager::loadAuthData()
{
    QCoro::Task<PodSessionPtr> finding = currentSession();
    const PodSessionPtr session = co_await finding;
    if (!session)
        co_return std::nullopt;
    try {
        QCoro::Task<std::optional<SolidAuthData>> loading = session->loadAuthData();
        co_return co_await loading;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "Could not load the login: " << failure.text();
    }
    co_return std::nullopt;
}

QCoro::Task<ResourceTokens> AuthDataManager::getTokensForResource(QUrl url, QByteArray method)
{
    QCoro::Task<PodSessionPtr> finding = currentSession();
    const PodSessionPtr session = co_await finding;
    // Unlike loadAuthData, which answers nullopt, this throws, since a request cannot be signed
    // without a session.
    if (!session)
        throw NotLoggedInException(QStringLiteral("Authentication data not available. Please login first."));
    QCoro::Task<ResourceTokens> signing = session->getTokensForResource(url, method);
    co_return co_await signing;
}
