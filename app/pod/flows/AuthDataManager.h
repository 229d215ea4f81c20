#pragma once

#include "core/SingleFlight.h"
#include "pod/flows/LoginRecord.h"
#include "pod/flows/SolidAuthSessionStore.h"
#include "pod/transport/PodSession.h"
#include "pod/transport/SolidAuthData.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BrowserHandOff;
class SessionEngine;
class SolidAuthManager;

// Who is signed in here: the current pod session (one per signed-in user), the stored login that
// brings it back at the next start, and the state of a sign-in in progress. The application root
// owns one; scripts and tests make their own. Overlapping loads share one restore.
class AuthDataManager : public QObject {
    Q_OBJECT
public:
    using Restorer = std::function<QCoro::Task<std::shared_ptr<SessionEngine>>(AuthDataManager &auth)>;

    // An engine made ahead of the user's click, with the provider it was made for.
    struct Prewarmed {
        std::shared_ptr<SolidAuthManager> engine;
        QString server;
        QString clientId;
        QString redirectUri;
        QString issuer;
    };

    explicit AuthDataManager(QObject *parent = nullptr);
    ~AuthDataManager() override;

    // A session for a signed-in engine, with every layer's part of it in place. Throws
    // NotLoggedInException when the engine names no user.
    [[nodiscard]] static PodSessionPtr openSession(std::shared_ptr<SessionEngine> engine);

    // The current session, restoring the stored login when there is none yet; null when nobody
    // is signed in.
    QCoro::Task<PodSessionPtr> currentSession();
    // The session in hand, without restoring; null when nobody is signed in.
    [[nodiscard]] PodSessionPtr session() const { return m_session; }

    QCoro::Task<std::optional<SolidAuthData>> loadAuthData();
    // Signs the engine in for this run only (scripts and tests).
    PodSessionPtr saveAuthData(std::shared_ptr<SessionEngine> engine);
    // Signs the engine in and keeps the login record, so the next start can restore it.
    QCoro::Task<> saveAuthData(std::shared_ptr<SessionEngine> engine, LoginRecord record);
    // Ends the session (its requests fail, its keys are forgotten) and forgets the WebID.
    void removeAuthData();
    // Also deletes the login record; false when the secure storage failed.
    QCoro::Task<bool> deleteLogIn();
    // How a stored login is brought back when no session is open yet.
    void setRestorer(Restorer restorer) { m_restorer = std::move(restorer); }

    [[nodiscard]] std::shared_ptr<SessionEngine> engine() const;
    [[nodiscard]] bool isSignedIn() const { return bool(m_session); }
    // The signed-in user's WebID, or the one a stored login names; empty when neither exists.
    [[nodiscard]] QString webId() const;
    // As webId(), reading the login record when nothing is cached yet.
    QCoro::Task<QString> getWebId();
    // The provider's end-session page for the signed-in user, or empty.
    [[nodiscard]] QUrl getLogoutUrl() const;

    // Throws NotLoggedInException when nobody is signed in.
    QCoro::Task<ResourceTokens> getTokensForResource(QUrl url, QByteArray method);

    [[nodiscard]] const std::shared_ptr<SolidAuthSessionStore> &sessionStore() const { return m_store; }
    // Where sign-in pages are opened; the application sets the system browser.
    void setBrowser(std::shared_ptr<BrowserHandOff> browser) { m_browser = std::move(browser); }
    [[nodiscard]] const std::shared_ptr<BrowserHandOff> &browser() const { return m_browser; }
    [[nodiscard]] std::optional<Prewarmed> &prewarmed() { return m_prewarmed; }
    // The engine of the sign-in in progress, so Cancel can reach it.
    [[nodiscard]] std::shared_ptr<SolidAuthManager> &signingIn() { return m_signingIn; }

signals:
    // A session was opened or ended.
    void sessionChanged();
    // The sign-in page was handed to the browser, which may still show nothing: the sign-in waits
    // for its redirect either way.
    void signInPageOffered(const QUrl &url);
    // No browser could show the sign-in page; the sign-in waits for the user to open it by hand.
    void signInPageUnopened(const QUrl &url);

private:
    QCoro::Task<PodSessionPtr> restore();

    PodSessionPtr m_session;
    QString m_cachedWebId;
    Restorer m_restorer;
    SingleFlight<PodSessionPtr> m_restore;
    std::shared_ptr<SolidAuthSessionStore> m_store;
    std::shared_ptr<BrowserHandOff> m_browser;
    std::optional<Prewarmed> m_prewarmed;
    std::shared_ptr<SolidAuthManager> m_signingIn;
};
