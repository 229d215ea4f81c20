/*
 * Drives the login screen from start-up to the library frame, the key prompt or the pod set-up.
 * startUp() reads the settings and tries to restore a session; login() authenticates in the
 * browser, podSetUp() then checks the pod's structure, and askForKeyIfRequired() picks the last
 * step. Each entry point begins an Attempt that is passed down this chain and tested between the
 * steps, so a cancelled run stops without touching the screen. Who is signed in is kept in the
 * engine's shared AuthDataManager, not here.
 */
#include "signin/SolidLoginController.h"

#include "core/Detach.h"
#include "core/Log.h"
#include "core/Pause.h"
#include "core/SettingsStore.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/SolidAuthSessionStore.h"
#include "pod/flows/SolidAuthentication.h"
#include "pod/transport/SecureStorage.h"
#include "signin/NetworkDiagnosis.h"
#include "pod/flows/PodStructure.h"
#include "signin/SecurityKeyNotifier.h"
#include "signin/SignInSettings.h"
#include "signin/SolidLoginStatusNotifier.h"
#include "signin/SolidAuthHandler.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

namespace {

// Keeps scheme, host and port. A WebID such as /alice/profile/card#me on localhost port 3000 thus
// equals the bare server address with that port.
QString origin(const QString &url)
{
    return QUrl(url).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Start-up skips the panel at most once per process.
bool startUpSkipConsumed = false;

} // namespace

SolidLoginController::SolidLoginController(QObject *parent) : QObject(parent), m_attempts(this) {}

SolidLoginController::~SolidLoginController()
{
    // Leaving the screen in the middle of a sign-in ends it. m_auth is read directly, as auth()
    // would look up the handler and connect signals on an object being destroyed.
    if (isBusy() && m_auth)
        SolidAuth::cancelSolidAuthenticate(*m_auth);
}

AuthDataManager &SolidLoginController::auth()
{
    // Looked up on first use, not in the constructor: QML ties an object to its engine only after
    // constructing it, and of() ends the program without an engine. It also makes the connections
    // below happen once.
    if (!m_auth) {
        m_auth = &SolidAuthHandler::of(this).auth();
        connect(m_auth, &AuthDataManager::signInPageOffered, this, [this](const QUrl &url) {
            // A page offered after the sign-in was cancelled or finished is ignored, since its
            // address belongs to the busy state.
            if (!isBusy())
                return;
            m_signInAddress = url.toString();
            emit busyChanged();
        });
        connect(m_auth, &AuthDataManager::signInPageUnopened, this, [this](const QUrl &url) { emit signInPageUnopened(url.toString()); });
    }
    return *m_auth;
}

SolidAuthHandler &SolidLoginController::handler() const
{
    return SolidAuthHandler::of(this);
}

QString SolidLoginController::defaultServer() const
{
    return SignInSettings::defaultServer();
}

QStringList SolidLoginController::knownServers() const
{
    return SignInSettings::knownServers();
}

QString SolidLoginController::appName()
{
    QString name = QCoreApplication::applicationName().trimmed();
    if (name.isEmpty())
        return QStringLiteral("the App");
    // "quelviopod" becomes "Quelviopod" here and "QuelvioPod" below. A plain "pod" becomes "Pod"
    // and stays so, as the suffix test is case-sensitive.
    name[0] = name[0].toUpper();
    if (name.endsWith(QLatin1StringView("pod")))
        name = name.chopped(3) + QStringLiteral("Pod");
    return name;
}

void SolidLoginController::setStaySignedIn(bool stay)
{
    // Besides sparing a needless write, this keeps a QML binding from looping through
    // staySignedInChanged.
    if (stay == m_staySignedIn)
        return;
    m_staySignedIn = stay;
    auth().sessionStore()->setPersistent(stay);
    writeSetting(QLatin1StringView(SignInSettings::staySignedInKey), stay);
    emit staySignedInChanged();
}

void SolidLoginController::saveServer(const QString &serverText)
{
    const QString server = serverText.trimmed();
    // Blank text leaves the last remembered server in place.
    if (!server.isEmpty())
        writeSetting(QLatin1StringView(SignInSettings::lastServerKey), server);
}

// An empty text means not busy. A new text also clears the sign-in address, which belonged to the
// step before; repeating the same text keeps it.
void SolidLoginController::setBusy(const QString &text)
{
    if (text == m_busyText)
        return;
    m_busyText = text;
    m_signInAddress.clear();
    emit busyChanged();
}

void SolidLoginController::setStartingUp(bool startingUp)
{
    if (startingUp == m_startingUp)
        return;
    m_startingUp = startingUp;
    emit startingUpChanged();
}

void SolidLoginController::start()
{
    // The start-up runs once per controller, however often QML calls this.
    if (m_started)
        return;
    m_started = true;
    detach(startUp(m_attempts.begin()), "The start-up sign-in");
}

void SolidLoginController::performLogin(const QString &serverText)
{
    detach(login(m_attempts.begin(), serverText), "The sign-in");
}

void SolidLoginController::performContinue(bool silent)
{
    detach(continueToFrame(m_attempts.begin(), silent), "Opening the library");
}

void SolidLoginController::performTryAnotherAccount(const QString &serverText)
{
    detach(tryAnotherAccount(m_attempts.begin(), serverText), "The switch to another account");
}

void SolidLoginController::performLoginWithoutStaying(const QString &serverText)
{
    SecureStorage::keepInMemory();
    // Has to come before the login, which reads this flag to decide whether an earlier login is
    // deleted and whether the next start ends the session.
    setStaySignedIn(false);
    performLogin(serverText);
}

void SolidLoginController::cancel()
{
    // The attempt is ended first, so when the cancelled authentication returns, login() stops
    // quietly and shows no failure.
    m_attempts.cancel();
    SolidAuth::cancelSolidAuthenticate(auth());
    setBusy({});
    emit hideSnackbar();
}

void SolidLoginController::keyPromptClosed()
{
    // Opens the library whether or not a key was entered; the prompt's outcome plays no part here.
    m_frameOpened = true;
    emit openFrame();
}

// Order matters: the stored preferences are applied first, then a login meant for one run is
// ended, and only then is a saved session looked for. Otherwise a login that should be gone could
// be restored.
QCoro::Task<> SolidLoginController::startUp(Attempt attempt)
{
    AuthDataManager &auth = this->auth();
    QCoro::Task<QVariantMap> reading = readSettings({QLatin1StringView(SignInSettings::staySignedInKey),
                                                     QLatin1StringView(SignInSettings::clearSessionOnStartupKey),
                                                     QLatin1StringView(SignInSettings::lastServerKey),
                                                     QLatin1StringView(SignInSettings::skipLoginKey)});
    const QVariantMap settings = co_await reading;
    if (!attempt)
        co_return;
    // Set directly and not through setStaySignedIn(), which would write the value just read back
    // to the settings. With nothing stored, staying signed in is the default.
    m_staySignedIn = settings.value(QLatin1StringView(SignInSettings::staySignedInKey), true).toBool();
    auth.sessionStore()->setPersistent(m_staySignedIn);
    emit staySignedInChanged();
    m_initialServer = settings.value(QLatin1StringView(SignInSettings::lastServerKey)).toString();
    if (m_initialServer.isEmpty())
        m_initialServer = defaultServer();
    emit initialServerChanged();

    if (settings.value(QLatin1StringView(SignInSettings::clearSessionOnStartupKey)).toBool()) {
        // The last login was for that run only: end it, revoking what the provider still honours.
        QCoro::Task<bool> ending = SolidAuth::silentLogout(auth, true);
        co_await ending;
        if (!attempt)
            co_return;
        handler().loginStatus().markLoggedOut();
        // Removed only once the logout has run, so a start broken off before this point ends the
        // login at the next one.
        removeSetting(QLatin1StringView(SignInSettings::clearSessionOnStartupKey));
    }
    setAppDirName();
    // Detached, so the start-up does not wait for the preparation.
    detach(SolidAuth::prewarmSolidAuthenticate(auth, SignInSettings::oidcClientId(), SignInSettings::redirectUris(), defaultServer()),
           "Preparing the sign-in");

    bool skip = false;
    // The one skip per process is used up here even if the setting then says no. A login screen
    // opened later, after a logout for instance, therefore shows its panel.
    if (m_skipLoginDefault && !startUpSkipConsumed) {
        startUpSkipConsumed = true;
        skip = settings.value(QLatin1StringView(SignInSettings::skipLoginKey), true).toBool();
    }
    // A restored session leads on to the library even when the skip is used up or turned off.
    if (m_staySignedIn) {
        QCoro::Task<std::optional<SolidAuth::SignIn>> restoring = SolidAuth::tryRestoreSession(auth);
        const std::optional<SolidAuth::SignIn> restored = co_await restoring;
        if (!attempt)
            co_return;
        if (restored) {
            QCoro::Task<> refreshing = handler().loginStatus().refreshStatus();
            co_await refreshing;
            if (!attempt)
                co_return;
            // A key kept from the last run opens the library at once; the status bar says so too.
            detach(handler().keyStatus().refreshStatus(), "Reading whether the security key is at hand");
            skip = true;
        }
    }
    if (skip) {
        // Silent, so no busy text shows while the start-up screen is still up.
        QCoro::Task<> continuing = continueToFrame(attempt, true);
        co_await continuing;
        if (!attempt)
            co_return;
    }
    // Leaving for the frame: the panel must not flash up while the screen goes.
    if (!m_frameOpened)
        setStartingUp(false);
}

QCoro::Task<bool> SolidLoginController::forgetLoginUnlessStaying()
{
    AuthDataManager &auth = this->auth();
    // When the user stays signed in there is nothing to delete, and that counts as success.
    if (m_staySignedIn)
        co_return true;
    QCoro::Task<bool> removing = auth.deleteLogIn();
    const bool removed = co_await removing;
    handler().loginStatus().markLoggedOut();
    co_return removed;
}

// Opens the library with or without a login. Only a login whose pod is incomplete holds the user
// back, because the set-up has to come first.
QCoro::Task<> SolidLoginController::continueToFrame(Attempt attempt, bool silent)
{
    AuthDataManager &auth = this->auth();
    QCoro::Task<bool> forgetting = forgetLoginUnlessStaying();
    co_await forgetting;
    bool loggedIn = false;
    try {
        QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn(auth);
        loggedIn = co_await checking;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The login cannot be checked: " << failure.text();
    }
    if (!attempt)
        co_return;
    if (loggedIn) {
        if (!silent)
            setBusy(QStringLiteral("Checking your Pod..."));
        QCoro::Task<StructureTestResult> testing = PodStructure::testSignedInPod(auth.session());
        const StructureTestResult result = co_await testing;
        if (!attempt)
            co_return;
        setBusy({});
        // The login is ended so that the next sign-in goes through the whole path, with podSetUp()
        // offering the set-up. The frame stays closed and the panel is shown for it.
        if (!result.complete) {
            QCoro::Task<bool> ending = SolidAuth::silentLogout(auth);
            co_await ending;
            if (!attempt)
                co_return;
            handler().loginStatus().markLoggedOut();
            emit snackbar(QStringLiteral("Your Pod directory structure is not initialised or is incomplete. "
                                         "Please log in to initialise your Pod."),
                          5, true, QStringLiteral("error"));
            setStartingUp(false);
            co_return;
        }
    }
    m_frameOpened = true;
    emit openFrame();
}

QCoro::Task<> SolidLoginController::tryAnotherAccount(Attempt attempt, QString serverText)
{
    if (m_switchingAccount)
        co_return;
    m_switchingAccount = true;
    AuthDataManager &auth = this->auth();
    QCoro::Task<bool> ending = SolidAuth::silentLogout(auth);
    co_await ending;
    if (!attempt)
        co_return;
    m_switchingAccount = false;
    // The old account's login and key state must be gone before login() starts, or the screens
    // would show them for the new account.
    handler().loginStatus().markLoggedOut();
    handler().keyStatus().reset();
    QCoro::Task<> loggingIn = login(attempt, serverText);
    co_await loggingIn;
}

// Runs in stages: clear a login that does not fit, see whether one is still valid, authenticate,
// then hand over to podSetUp(). A failure in any stage ends the run with its own signal or
// message.
QCoro::Task<> SolidLoginController::login(Attempt attempt, QString serverText)
{
    AuthDataManager &auth = this->auth();
    QString server = serverText.trimmed();
    if (server.isEmpty())
        server = defaultServer();
    saveServer(server);
    bool wasLoggedIn = false;
    try {
        QCoro::Task<bool> forgetting = forgetLoginUnlessStaying();
        co_await forgetting;
        QCoro::Task<QString> naming = auth.getWebId();
        const QString webId = co_await naming;
        // A login kept for another server cannot serve this one. A WebID on port 3000 and a typed
        // address on port 4000 differ, so the old login is ended; a different path alone does not
        // matter.
        if (!webId.isEmpty() && origin(webId) != origin(QUrl::fromUserInput(server).toString())) {
            QCoro::Task<bool> ending = SolidAuth::silentLogout(auth, false);
            co_await ending;
            handler().loginStatus().markLoggedOut();
        }
    } catch (const SecureStorageError &failure) {
        if (attempt)
            emit secureStorageError(failure.message());
        co_return;
    }
    if (!attempt)
        co_return;
    try {
        QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn(auth);
        wasLoggedIn = co_await checking;
    } catch (const SecureStorageError &) {
        if (attempt)
            emit snackbar(QStringLiteral("Cannot access secure storage. If your system keyring is locked, please unlock it and try again."),
                          6, true, QStringLiteral("error"));
        co_return;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The login cannot be checked: " << failure.text();
    }
    if (!attempt)
        co_return;

    QTimer hint;
    // With a valid login no browser step is expected, so neither the busy text nor the hint is set
    // up.
    if (!wasLoggedIn) {
        setBusy(QStringLiteral("Logging in..."));
        hint.setSingleShot(true);
        connect(&hint, &QTimer::timeout, this, [this] {
            emit snackbar(QStringLiteral("Please complete the login process in your browser..."), 15, true, QStringLiteral("info"));
        });
        // The delay spares the user the hint when authentication ends, or fails, within 200 ms.
        hint.start(200);
    }
    QCoro::Task<SolidAuth::SignInOutcome> authenticating =
        SolidAuth::solidAuthenticateWithOutcome(auth, server, SignInSettings::oidcClientId(), SignInSettings::redirectUris());
    const SolidAuth::SignInOutcome outcome = co_await authenticating;
    const std::optional<SolidAuth::SignIn> &signedIn = outcome.signIn;
    // Stopped before the attempt is tested, so the hint cannot appear once the answer is in.
    hint.stop();
    if (!attempt)
        co_return;
    if (signedIn && !wasLoggedIn)
        emit browserReturned();

    // No result need not mean no login: the state is asked once more, and a valid login goes on to
    // the pod check below.
    if (!signedIn) {
        bool loggedIn = false;
        try {
            QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn(auth);
            loggedIn = co_await checking;
        } catch (const QuelvioError &) {
            // Counts as not signed in.
        }
        if (!attempt)
            co_return;
        setBusy({});
        emit hideSnackbar();
        // The sign-in itself worked but could not be stored, so a network diagnosis would mislead.
        if (!loggedIn && outcome.failure == SolidAuth::SignInFailure::notSaved) {
            emit signInNotSaved();
            co_return;
        }
        if (!loggedIn) {
            // The diagnosis can take over half a minute. The busy state is already cleared, so the
            // user may start something else meanwhile, hence the test before the message.
            QCoro::Task<QString> explaining = connectionFailureMessage(QStringLiteral("Unable to authenticate with %1.").arg(server), server);
            const QString message = co_await explaining;
            if (attempt)
                emit snackbar(message, 5, true, QStringLiteral("error"));
            co_return;
        }
    } else {
        // Falls back to the server address when the provider gave no WebID.
        writeSetting(QLatin1StringView(SignInSettings::lastWebIdKey), signedIn->webId.isEmpty() ? server : signedIn->webId);
        QCoro::Task<> refreshing = handler().loginStatus().refreshStatus();
        co_await refreshing;
        if (!attempt)
            co_return;
        setBusy({});
        emit hideSnackbar();
        if (wasLoggedIn) {
            emit snackbar(QStringLiteral("Logged in with your previously saved session."), 5, false, QStringLiteral("info"));
            // Leaves the message on screen for a moment before the next step can replace the page.
            QCoro::Task<> waiting = pause(300);
            co_await waiting;
            if (!attempt)
                co_return;
        }
    }
    QCoro::Task<> settingUp = podSetUp(attempt, server);
    co_await settingUp;
}

QCoro::Task<> SolidLoginController::podSetUp(Attempt attempt, QString serverText)
{
    AuthDataManager &auth = this->auth();
    QCoro::Task<StructureTestResult> testing = PodStructure::testSignedInPod(auth.session());
    // Stays empty when the check failed, which must not be confused with a pod found incomplete:
    // the first gets a diagnosis, the second the set-up.
    std::optional<StructureTestResult> result;
    try {
        // The task was started outside the try block, but its exception surfaces at this co_await
        // and is caught here.
        result = co_await testing;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The pod cannot be checked: " << failure.text();
    }
    if (!attempt)
        co_return;
    if (!result) {
        QCoro::Task<QString> explaining = connectionFailureMessage(QStringLiteral("Unable to check your Pod."), serverText);
        const QString message = co_await explaining;
        if (attempt)
            emit snackbar(message, 5, true, QStringLiteral("error"));
        co_return;
    }
    // Tells the next startUp() to end this login. It is written only now, when the login has
    // proved usable.
    if (!m_staySignedIn)
        writeSetting(QLatin1StringView(SignInSettings::clearSessionOnStartupKey), true);
    // A complete pod needs only its key; an incomplete one goes to the set-up, either to update
    // what is there or to create it.
    if (result->complete) {
        QCoro::Task<> asking = askForKeyIfRequired(attempt);
        co_await asking;
        co_return;
    }
    const bool updateMode = PodStructure::isPodUpdateMode(*result);
    emit snackbar(updateMode ? QStringLiteral("The Pod needs updating for the %1 app.").arg(appName())
                             : QStringLiteral("The Pod is not initialised for the %1 app. Setting up your Pod...").arg(appName()),
                  5, true, QStringLiteral("info"));
    emit openSetup(result->toVariant(), updateMode);
}

QCoro::Task<> SolidLoginController::askForKeyIfRequired(Attempt attempt)
{
    AuthDataManager &auth = this->auth();
    const PodSessionPtr session = auth.session();
    if (!session)
        co_return;
    // A failed check leaves this false, so the pod is asked below rather than the library opened
    // without a key.
    bool hasKey = false;
    try {
        QCoro::Task<bool> checking = KeyManager::of(session).hasSecurityKey();
        hasKey = co_await checking;
    } catch (const QuelvioError &failure) {
        QUELVIO_WARN << "The security key cannot be checked: " << failure.text();
    }
    if (!attempt)
        co_return;
    if (hasKey) {
        // The answer is already known, so it goes straight to the notifier without a second query.
        handler().keyStatus().updateStatus(true);
        m_frameOpened = true;
        emit openFrame();
        co_return;
    }
    // The key file on the pod tells the two remaining cases apart. If it exists, the user set a
    // key before and has to enter it; if it is missing, the pod was never initialised.
    const QString keyFile = getFileUrl(getEncKeyPath(), auth.webId());
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, keyFile, true);
    const ResourceStatus status = co_await checking;
    if (!attempt)
        co_return;
    if (status == ResourceStatus::exist) {
        emit securityKeyRequired();
    } else if (status == ResourceStatus::notExist) {
        emit podNotInitialised();
    } else {
        // Refused or unanswered: the keys may well be there, so this is no reason to set up anew.
        QCoro::Task<QString> explaining = connectionFailureMessage(QStringLiteral("Unable to check your Pod."), keyFile);
        const QString message = co_await explaining;
        if (attempt)
            emit snackbar(message, 5, true, QStringLiteral("error"));
    }
}
