#include "signin/SolidLoginController.h"

#include "core/Log.h"
#include "core/Pause.h"
#include "core/SettingsStore.h"
#include "pod/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/session/AuthDataManager.h"
#include "pod/session/SolidAuthSessionStore.h"
#include "pod/session/SolidAuthentication.h"
#include "signin/NetworkDiagnosis.h"
#include "signin/PodStructure.h"
#include "signin/SecurityKeyNotifier.h"
#include "signin/SignInSettings.h"
#include "signin/SolidLoginStatusNotifier.h"
#include "signin/SystemBrowser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

namespace {

QString origin(const QString &url)
{
    return QUrl(url).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Start-up skips the panel at most once per process.
bool startUpSkipConsumed = false;

} // namespace

SolidLoginController::SolidLoginController(QObject *parent) : QObject(parent), m_alive(std::make_shared<bool>(true))
{
    if (!SolidAuth::hasBrowser())
        SolidAuth::setBrowser(std::make_shared<SystemBrowser>());
}

SolidLoginController::~SolidLoginController()
{
    *m_alive = false;
    if (isBusy())
        SolidAuth::cancelSolidAuthenticate();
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
    name[0] = name[0].toUpper();
    if (name.endsWith(QLatin1StringView("pod")))
        name = name.chopped(3) + QStringLiteral("Pod");
    return name;
}

void SolidLoginController::setStaySignedIn(bool stay)
{
    if (stay == m_staySignedIn)
        return;
    m_staySignedIn = stay;
    SolidAuthSessionStore::instance().setPersistent(stay);
    writeSetting(QLatin1StringView(SignInSettings::staySignedInKey), stay);
    emit staySignedInChanged();
}

void SolidLoginController::saveServer(const QString &serverText)
{
    const QString server = serverText.trimmed();
    if (!server.isEmpty())
        writeSetting(QLatin1StringView(SignInSettings::lastServerKey), server);
}

void SolidLoginController::setBusy(const QString &text)
{
    if (text == m_busyText)
        return;
    m_busyText = text;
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
    if (m_started)
        return;
    m_started = true;
    startUp();
}

void SolidLoginController::performLogin(const QString &serverText)
{
    login(serverText);
}

void SolidLoginController::performContinue(bool silent)
{
    continueToFrame(silent);
}

void SolidLoginController::performTryAnotherAccount(const QString &serverText)
{
    tryAnotherAccount(serverText);
}

void SolidLoginController::cancel()
{
    m_cancelled = true;
    SolidAuth::cancelSolidAuthenticate();
    setBusy({});
    emit hideSnackbar();
}

void SolidLoginController::keyPromptClosed()
{
    m_frameOpened = true;
    emit openFrame();
}

QCoro::Task<> SolidLoginController::startUp()
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<QVariantMap> reading = readSettings({QLatin1StringView(SignInSettings::staySignedInKey),
                                                     QLatin1StringView(SignInSettings::clearSessionOnStartupKey),
                                                     QLatin1StringView(SignInSettings::lastServerKey),
                                                     QLatin1StringView(SignInSettings::skipLoginKey)});
    const QVariantMap settings = co_await reading;
    if (!*alive)
        co_return;
    m_staySignedIn = settings.value(QLatin1StringView(SignInSettings::staySignedInKey), true).toBool();
    SolidAuthSessionStore::instance().setPersistent(m_staySignedIn);
    emit staySignedInChanged();
    m_initialServer = settings.value(QLatin1StringView(SignInSettings::lastServerKey)).toString();
    if (m_initialServer.isEmpty())
        m_initialServer = defaultServer();
    emit initialServerChanged();

    if (settings.value(QLatin1StringView(SignInSettings::clearSessionOnStartupKey)).toBool()) {
        // The last login was for that run only: end it, revoking what the provider still honours.
        QCoro::Task<bool> ending = SolidAuth::silentLogout(true);
        co_await ending;
        if (!*alive)
            co_return;
        SolidLoginStatusNotifier::instance().markLoggedOut();
        removeSetting(QLatin1StringView(SignInSettings::clearSessionOnStartupKey));
    }
    setAppDirName();
    SolidAuth::prewarmSolidAuthenticate(SignInSettings::oidcClientId(), SignInSettings::redirectUris(), defaultServer());

    bool skip = false;
    if (m_skipLoginDefault && !startUpSkipConsumed) {
        startUpSkipConsumed = true;
        skip = settings.value(QLatin1StringView(SignInSettings::skipLoginKey), true).toBool();
    }
    if (m_staySignedIn) {
        QCoro::Task<std::optional<SolidAuth::SignIn>> restoring = SolidAuth::tryRestoreSession();
        const std::optional<SolidAuth::SignIn> restored = co_await restoring;
        if (!*alive)
            co_return;
        if (restored) {
            QCoro::Task<> refreshing = SolidLoginStatusNotifier::instance().refreshStatus();
            co_await refreshing;
            if (!*alive)
                co_return;
            skip = true;
        }
    }
    if (skip) {
        QCoro::Task<> continuing = continueToFrame(true);
        co_await continuing;
        if (!*alive)
            co_return;
    }
    // Leaving for the frame: the panel must not flash up while the screen goes.
    if (!m_frameOpened)
        setStartingUp(false);
}

QCoro::Task<bool> SolidLoginController::forgetLoginUnlessStaying()
{
    if (m_staySignedIn)
        co_return true;
    QCoro::Task<bool> removing = AuthDataManager::instance().deleteLogIn();
    const bool removed = co_await removing;
    SolidLoginStatusNotifier::instance().markLoggedOut();
    co_return removed;
}

QCoro::Task<> SolidLoginController::continueToFrame(bool silent)
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> forgetting = forgetLoginUnlessStaying();
    co_await forgetting;
    bool loggedIn = false;
    try {
        QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn();
        loggedIn = co_await checking;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "The login cannot be checked: " << failure.text();
    }
    if (!*alive)
        co_return;
    if (loggedIn) {
        if (!silent)
            setBusy(QStringLiteral("Checking your Pod..."));
        QCoro::Task<StructureTestResult> testing = PodStructure::testSignedInPod();
        const StructureTestResult result = co_await testing;
        if (!*alive)
            co_return;
        setBusy({});
        if (!result.complete) {
            QCoro::Task<bool> ending = SolidAuth::silentLogout();
            co_await ending;
            if (!*alive)
                co_return;
            SolidLoginStatusNotifier::instance().markLoggedOut();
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

QCoro::Task<> SolidLoginController::tryAnotherAccount(QString serverText)
{
    if (m_switchingAccount)
        co_return;
    m_switchingAccount = true;
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> ending = SolidAuth::silentLogout();
    co_await ending;
    if (!*alive)
        co_return;
    SolidLoginStatusNotifier::instance().markLoggedOut();
    SecurityKeyNotifier::instance().reset();
    m_switchingAccount = false;
    QCoro::Task<> loggingIn = login(serverText);
    co_await loggingIn;
}

QCoro::Task<> SolidLoginController::login(QString serverText)
{
    const std::shared_ptr<bool> alive = m_alive;
    m_cancelled = false;
    QString server = serverText.trimmed();
    if (server.isEmpty())
        server = defaultServer();
    saveServer(server);
    bool wasLoggedIn = false;
    try {
        QCoro::Task<bool> forgetting = forgetLoginUnlessStaying();
        co_await forgetting;
        QCoro::Task<QString> naming = AuthDataManager::instance().getWebId();
        const QString webId = co_await naming;
        if (!webId.isEmpty() && origin(webId) != origin(QUrl::fromUserInput(server).toString())) {
            QCoro::Task<bool> ending = SolidAuth::silentLogout(false);
            co_await ending;
            SolidLoginStatusNotifier::instance().markLoggedOut();
        }
    } catch (const SecureStorageError &failure) {
        if (*alive)
            emit secureStorageError(failure.message());
        co_return;
    }
    if (!*alive || m_cancelled)
        co_return;
    try {
        QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn();
        wasLoggedIn = co_await checking;
    } catch (const SecureStorageError &) {
        if (*alive)
            emit snackbar(QStringLiteral("Cannot access secure storage. If your system keyring is locked, please unlock it and try again."),
                          6, true, QStringLiteral("error"));
        co_return;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "The login cannot be checked: " << failure.text();
    }
    if (!*alive || m_cancelled)
        co_return;

    QTimer hint;
    if (!wasLoggedIn) {
        setBusy(QStringLiteral("Logging in..."));
        hint.setSingleShot(true);
        connect(&hint, &QTimer::timeout, this, [this] {
            emit snackbar(QStringLiteral("Please complete the login process in your browser..."), 15, true, QStringLiteral("info"));
        });
        hint.start(200);
    }
    QCoro::Task<std::optional<SolidAuth::SignIn>> authenticating =
        SolidAuth::solidAuthenticate(server, SignInSettings::oidcClientId(), SignInSettings::redirectUris());
    const std::optional<SolidAuth::SignIn> signedIn = co_await authenticating;
    hint.stop();
    if (!*alive || m_cancelled)
        co_return;

    if (!signedIn) {
        bool loggedIn = false;
        try {
            QCoro::Task<bool> checking = SolidAuth::isUserLoggedIn();
            loggedIn = co_await checking;
        } catch (const QuelvioError &) {
            // Counts as not signed in.
        }
        if (!*alive || m_cancelled)
            co_return;
        setBusy({});
        emit hideSnackbar();
        if (!loggedIn) {
            QCoro::Task<QString> explaining = connectionFailureMessage(QStringLiteral("Unable to authenticate with %1.").arg(server), server);
            const QString message = co_await explaining;
            if (*alive && !m_cancelled)
                emit snackbar(message, 5, true, QStringLiteral("error"));
            co_return;
        }
    } else {
        writeSetting(QLatin1StringView(SignInSettings::lastWebIdKey), signedIn->webId.isEmpty() ? server : signedIn->webId);
        QCoro::Task<> refreshing = SolidLoginStatusNotifier::instance().refreshStatus();
        co_await refreshing;
        if (!*alive || m_cancelled)
            co_return;
        setBusy({});
        emit hideSnackbar();
        if (wasLoggedIn) {
            emit snackbar(QStringLiteral("Logged in with your previously saved session."), 5, false, QStringLiteral("info"));
            QCoro::Task<> waiting = pause(300);
            co_await waiting;
            if (!*alive || m_cancelled)
                co_return;
        }
    }
    QCoro::Task<> settingUp = podSetUp(server);
    co_await settingUp;
}

QCoro::Task<> SolidLoginController::podSetUp(QString serverText)
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<StructureTestResult> testing = PodStructure::testSignedInPod();
    std::optional<StructureTestResult> result;
    try {
        result = co_await testing;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "The pod cannot be checked: " << failure.text();
    }
    if (!*alive || m_cancelled)
        co_return;
    if (!result) {
        QCoro::Task<QString> explaining = connectionFailureMessage(QStringLiteral("Unable to check your Pod."), serverText);
        const QString message = co_await explaining;
        if (*alive)
            emit snackbar(message, 5, true, QStringLiteral("error"));
        co_return;
    }
    if (!m_staySignedIn)
        writeSetting(QLatin1StringView(SignInSettings::clearSessionOnStartupKey), true);
    if (result->complete) {
        QCoro::Task<> asking = askForKeyIfRequired();
        co_await asking;
        co_return;
    }
    const bool updateMode = PodStructure::isPodUpdateMode(*result);
    emit snackbar(updateMode ? QStringLiteral("The Pod needs updating for the %1 app.").arg(appName())
                             : QStringLiteral("The Pod is not initialised for the %1 app. Setting up your Pod...").arg(appName()),
                  5, true, QStringLiteral("info"));
    emit openSetup(result->toVariant(), updateMode);
}

QCoro::Task<> SolidLoginController::askForKeyIfRequired()
{
    const std::shared_ptr<bool> alive = m_alive;
    bool hasKey = false;
    try {
        QCoro::Task<bool> checking = KeyManager::instance().hasSecurityKey();
        hasKey = co_await checking;
    } catch (const QuelvioError &failure) {
        QUELVIO_LOG << "The security key cannot be checked: " << failure.text();
    }
    if (!*alive)
        co_return;
    if (hasKey) {
        SecurityKeyNotifier::instance().updateStatus(true);
        m_frameOpened = true;
        emit openFrame();
        co_return;
    }
    const QString keyFile = getFileUrl(getEncKeyPath(), AuthDataManager::instance().webId());
    QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(keyFile, true);
    const ResourceStatus status = co_await checking;
    if (!*alive)
        co_return;
    if (status == ResourceStatus::exist) {
        emit securityKeyRequired();
    } else if (status == ResourceStatus::notExist) {
        emit podNotInitialised();
    } else {
        // Refused or unanswered: the keys may well be there, so this is no reason to set up anew.
        QCoro::Task<QString> explaining = connectionFailureMessage(QStringLiteral("Unable to check your Pod."), keyFile);
        const QString message = co_await explaining;
        if (*alive)
            emit snackbar(message, 5, true, QStringLiteral("error"));
    }
}
