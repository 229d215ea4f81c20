#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include "core/Attempt.h"

#include <qcoro/qcorotask.h>

class AuthDataManager;
class SolidAuthHandler;

struct StructureTestResult;

// The login screen's flows: start-up (restore, skip), Login, Continue, Try another WebID and
// Cancel. The screen shows what it reports; every step after a wait checks that the attempt
// was not cancelled and the screen still exists.
class SolidLoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Whether the screen may be left without signing in and starts without its panel.
    Q_PROPERTY(bool skipLoginDefault MEMBER m_skipLoginDefault NOTIFY skipLoginDefaultChanged)
    Q_PROPERTY(bool startingUp READ isStartingUp NOTIFY startingUpChanged)
    Q_PROPERTY(bool staySignedIn READ staySignedIn WRITE setStaySignedIn NOTIFY staySignedInChanged)
    Q_PROPERTY(QString initialServer READ initialServer NOTIFY initialServerChanged)
    Q_PROPERTY(QString defaultServer READ defaultServer CONSTANT)
    Q_PROPERTY(QStringList knownServers READ knownServers CONSTANT)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY busyChanged)
    // The sign-in page being waited for, to open by hand when no browser showed it.
    Q_PROPERTY(QString signInAddress READ signInAddress NOTIFY busyChanged)
public:
    explicit SolidLoginController(QObject *parent = nullptr);
    ~SolidLoginController() override;

    [[nodiscard]] bool isStartingUp() const { return m_startingUp; }
    [[nodiscard]] bool staySignedIn() const { return m_staySignedIn; }
    void setStaySignedIn(bool stay);
    [[nodiscard]] QString initialServer() const { return m_initialServer; }
    [[nodiscard]] QString defaultServer() const;
    [[nodiscard]] QStringList knownServers() const;
    [[nodiscard]] bool isBusy() const { return !m_busyText.isEmpty(); }
    [[nodiscard]] QString busyText() const { return m_busyText; }
    [[nodiscard]] QString signInAddress() const { return m_signInAddress; }

    // Runs once, after the screen's first frame.
    Q_INVOKABLE void start();
    Q_INVOKABLE void performLogin(const QString &serverText);
    Q_INVOKABLE void performContinue(bool silent = false);
    Q_INVOKABLE void performTryAnotherAccount(const QString &serverText);
    // After the secure storage refused the login: sign in for this run only, keeping every
    // secret in memory.
    Q_INVOKABLE void performLoginWithoutStaying(const QString &serverText);
    // The busy dialog's Cancel: the attempt ends silently at its next step.
    Q_INVOKABLE void cancel();
    // Remembers the server text (trimmed, when not empty).
    Q_INVOKABLE void saveServer(const QString &serverText);
    // The screen calls this when the security key card or the "Pod Not Initialised" dialog closes.
    Q_INVOKABLE void keyPromptClosed();
    // The application name as the set-up messages write it.
    [[nodiscard]] Q_INVOKABLE static QString appName();

signals:
    void skipLoginDefaultChanged();
    void startingUpChanged();
    void staySignedInChanged();
    void initialServerChanged();
    void busyChanged();
    // kind: "info", "success" or "error"; seconds 0 keeps it until dismissed.
    void snackbar(const QString &text, int seconds, bool withAction, const QString &kind);
    void hideSnackbar();
    void secureStorageError(const QString &details);
    // The secure storage would not keep the sign-in.
    void signInNotSaved();
    // No browser could be started: the sign-in page's address, for the user to open by hand.
    void signInPageUnopened(const QString &address);
    // The browser's part of a sign-in is done: the user comes back to this window.
    void browserReturned();
    void openFrame();
    void openSetup(const QVariantMap &result, bool updateMode);
    void securityKeyRequired();
    void podNotInitialised();

private:
    using Attempt = Attempts::Attempt;

    // The engine's sign-in state; reachable once the engine has made this controller.
    AuthDataManager &auth();
    [[nodiscard]] SolidAuthHandler &handler() const;

    QCoro::Task<> startUp(Attempt attempt);
    QCoro::Task<> login(Attempt attempt, QString serverText);
    QCoro::Task<> continueToFrame(Attempt attempt, bool silent);
    QCoro::Task<> tryAnotherAccount(Attempt attempt, QString serverText);
    QCoro::Task<bool> forgetLoginUnlessStaying();
    QCoro::Task<> podSetUp(Attempt attempt, QString serverText);
    QCoro::Task<> askForKeyIfRequired(Attempt attempt);
    void setBusy(const QString &text);
    void setStartingUp(bool startingUp);

    bool m_skipLoginDefault = true;
    bool m_startingUp = true;
    bool m_started = false;
    bool m_staySignedIn = true;
    bool m_switchingAccount = false;
    bool m_frameOpened = false;
    QString m_initialServer;
    QString m_busyText;
    QString m_signInAddress;
    // The newest of Login, Continue, Try another WebID and start-up; a cancel supersedes it too,
    // so a late step of an older attempt never touches the screen or the newer attempt's state.
    Attempts m_attempts;
    AuthDataManager *m_auth = nullptr;
};
