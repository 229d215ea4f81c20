/*
 * Drives the application through its real window against a running pod server, from the first
 * login panel to a sign-in that the keyring cannot keep. Private helpers start and stop the
 * application, look up QML items by name, click, type, measure tooltips and send requests to the
 * pod to check what the screens did. The slots run in the order they are declared and build on
 * each other: they share one pod account, one set of persistent settings and, between restarts,
 * one running engine. A slot that is moved, removed or run alone finds a different starting state.
 * Stopping and starting the engine stands for leaving and reopening the application, since
 * settings, login record and pod outlive it.
 */
#include "HeadlessBrowser.h"
#include "PodTestServer.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "pod/resources/PodPaths.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/BrowserHandOff.h"
#include "pod/errors/PodErrors.h"
#include "signin/SolidAuthHandler.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/flows/LoginRecord.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/flows/SolidAuthentication.h"
#include "shell/AppEntry.h"
#include "pod/flows/ClientCredentialsSession.h"
#include "pod/keys/KeyManager.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QTcpServer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

using QuelvioTest::clickable;
using QuelvioTest::findIn;
using QuelvioTest::sceneArea;
using QuelvioTest::shown;
using QuelvioTest::typeText;

using QuelvioTest::HeadlessBrowser;
using QuelvioTest::runTask;

namespace {

// Calls a method of the test's own Secret Service over D-Bus.
void callSession(const QString &destination, const QString &path, const QString &method, const QString &argument)
{
    // The arguments go to gdbus as a list with no shell between, so the quotes inside an argument
    // arrive intact as part of its text. A failed check marks the running test as failed but
    // leaves only this function; the caller continues with its next line.
    QProcess gdbus;
    gdbus.start("gdbus", {"call", "--session", "--dest", destination, "--object-path", path, "--method", method, argument});
    QVERIFY(gdbus.waitForFinished(20000));
    QVERIFY2(gdbus.exitCode() == 0, gdbus.readAllStandardError().constData());
}

} // namespace

class TestSignInScreens : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    // Created once in initTestCase. The email and password serve the browser, the client id and
    // secret serve the second session in storeInPod, and the WebID and pod root are what the
    // checks compare against.
    QuelvioTest::PodAccount m_account;
    // Owns the root objects, the window among them; null whenever the application is stopped.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Borrowed from the engine, so it is valid only between startApp and stopApp.
    QQuickWindow *m_window = nullptr;
    // Kept here rather than only in the application, because every start makes a new engine that
    // has to be given the browser again.
    std::shared_ptr<BrowserHandOff> m_browser;
    // Made once the test runner has put its own message handler in place, so that both see them.
    std::optional<QuelvioTest::QmlWarnings> m_warnings;

    // Who is signed in for the running application.
    AuthDataManager &auth() const { return SolidAuthHandler::of(m_engine.get()).auth(); }

    // Works with or without a running application: while it is stopped the browser is only
    // remembered, and startApp passes it on.
    void setBrowser(std::shared_ptr<BrowserHandOff> browser)
    {
        m_browser = std::move(browser);
        if (m_engine)
            auth().setBrowser(m_browser);
    }

    // Uses the running application's own session, so the server answers with the rights of the
    // user signed in there. It throws when nobody is signed in, so pod checks have to come before
    // a logout.
    PodResponse send(PodRequest request) const
    {
        const PodSessionPtr session = runTask(auth().currentSession());
        if (!session)
            throw NotLoggedInException("nobody is signed in");
        return runTask(session->send(std::move(request)));
    }

    int statusOf(const QString &url) const { return send({"GET", QUrl(url), {}, {}}).status; }
    QByteArray bodyOf(const QString &url) const { return send({"GET", QUrl(url), {}, {}}).body; }

    // Looks the item up afresh on each call, because QML creates and destroys screens while the
    // tests run and a kept pointer could outlive its item.
    QQuickItem *item(const QString &name) const { return findIn(m_window->contentItem(), name); }

    // The browser is handed over after the start, because auth() reaches the sign-in state through
    // the engine, and before any test clicks the login button. The window is taken to be the first
    // root object.
    void startApp()
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(quelvioAppStart(m_engine.get()));
        auth().setBrowser(m_browser);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Destroying the engine destroys the window with it, so the pointer is cleared too. Nobody is
    // logged out here: what was stored for the next start stays.
    void stopApp()
    {
        m_engine.reset();
        m_window = nullptr;
    }

    // The new size stays after the picture is taken, which is why callers that ask for 700 set the
    // window back to 1280 by 800. The pause gives the layout time to settle at the new width.
    void screenshot(const QString &name, int width = 1280)
    {
        m_window->resize(width, 800);
        QTest::qWait(400);
        QVERIFY(m_window->grabWindow().save(QStringLiteral(QUELVIO_SCREENSHOTS "/") + name + ".png"));
    }

    void click(const QString &name) { QuelvioTest::clickNamed(m_window, name); }

    void type(const QString &name, const QString &text)
    {
        QQuickItem *field = item(name);
        QVERIFY2(shown(field), qPrintable(name));
        field->forceActiveFocus();
        QVERIFY(field->setProperty("text", QString()));
        typeText(m_window, text);
    }

    // The named item is a wrapper whose "field" property holds the real input, and only that one
    // can take the focus and the text. It is emptied first, so a second call replaces the earlier
    // key instead of adding to it.
    void typeSecret(const QString &name, const QString &text)
    {
        QQuickItem *secret = item(name);
        QVERIFY2(shown(secret), qPrintable(name));
        auto *field = secret->property("field").value<QQuickItem *>();
        QVERIFY(field);
        field->forceActiveFocus();
        field->setProperty("text", QString());
        typeText(m_window, text);
    }

    // Hovers over a control of the login panel until its tooltip opens; the tooltip's area.
    QRectF tooltipArea(const QString &name) { return tooltipArea(item(name), name); }

    // Returns an empty rectangle when the control has no tooltip or it does not open in time, so
    // callers test isEmpty() before they compare positions. The name is used only for the
    // picture's file name.
    QRectF tooltipArea(QQuickItem *control, const QString &name)
    {
        QObject *tip = nullptr;
        // A tooltip is a popup and not a visual item, so it is searched for among the QObject
        // children instead of the child items.
        for (QObject *child : control->children()) {
            if (child->inherits("QQuickToolTip"))
                tip = child;
        }
        if (!tip)
            return {};
        QTest::mouseMove(m_window, sceneArea(control).center().toPoint());
        if (!QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, 20000))
            return {};
        // Measured while the tooltip is open, and on its background, which is the box the user
        // sees. Passing the current width to screenshot keeps the layout the area was measured in.
        const QRectF area = sceneArea(tip->property("background").value<QQuickItem *>());
        screenshot("login-tooltip-" + name, m_window->width());
        // Moving the pointer to the bottom left corner ends the hover, so that this tooltip is
        // gone before the next control is looked at.
        QTest::mouseMove(m_window, QPoint(2, m_window->height() - 2));
        (void)QTest::qWaitFor([&] { return !tip->property("visible").toBool(); }, 20000);
        return area;
    }

    // A hidden snackbar may still hold its last text, so visibility is checked first; an empty
    // result means that no message is on screen.
    QString snackbarText() const
    {
        QQuickItem *text = item("snackbarText");
        return text && text->isVisible() ? text->property("text").toString() : QString();
    }

    // Plays a second installation: it signs in with client credentials, with no browser and no
    // part of the application's own login, and stores one item in the same pod.
    void storeInPod(const QString &name)
    {
        const PodSessionPtr session = AuthDataManager::openSession(
            runTask(ClientCredentialsSession::signIn({m_account.webId, m_account.clientId, m_account.clientSecret})));
        KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
        // Has to be the key that signInAndSetUpAFreshPod chose, since the pod's encryption was set
        // up with it.
        runTask(KeyManager::of(session).setSecurityKey("correct horse battery"));
        const std::shared_ptr<PodMediaService> media = PodMediaService::create(session);
        // The item is stored under a path the service makes, and its readable name is recorded
        // separately for that path. This is what lets restoresAtTheNextStart tell a display name
        // from a stored one.
        const QString path = runTask(media->newStoredPath(media->rootPath(), name));
        runTask(media->names().set(path, name, QDateTime(QDate(2024, 5, 1), QTime(6, 30))));
        runTask(media->writeMedia(path, "not a real picture", name));
    }

private slots:
    void initTestCase()
    {
        // Test mode redirects the standard locations and comes first, before anything asks for a
        // path. The organization and application names must also precede the first QSettings
        // object, because a default-constructed one takes its place of storage from them.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Quelvio");
        QCoreApplication::setApplicationName("Quelvio");
        QDir().mkpath(QUELVIO_SCREENSHOTS);
        m_account = runTask(QuelvioTest::createPodAccount(m_network, QuelvioTest::podServerBaseUrl(), "screens"));
        QSettings settings;
        // Drops whatever an earlier run left behind, such as a changed skipLogin, so that each run
        // starts from the same values.
        settings.clear();
        settings.setValue("quelvio.themeMode", "light");
        settings.setValue("tesmor.skipLogin", false);
        settings.setValue("quelvio.defaultServer", QuelvioTest::podServerBaseUrl().toString());
        // cancelWhileTheBrowserIsOpen reads this value back to learn which port the login listener
        // used.
        settings.setValue("quelvio.loopbackRedirectUri", QuelvioTest::freeRedirectUri());
        settings.sync();
        setBrowser(std::make_shared<HeadlessBrowser>(m_account.email, m_account.password));
    }

    void loginScreenShowsItsPanel()
    {
        // Installed before the start, so that warnings raised while the QML loads are collected as
        // well.
        m_warnings.emplace();
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 15000);
        // Leaves time for warnings that come only after the panel is visible, before the list is
        // checked.
        QTest::qWait(500);
        QVERIFY2(m_warnings->seen().isEmpty(), qPrintable(m_warnings->seen().join('\n')));
        QCOMPARE(item("serverField")->property("text").toString(), QuelvioTest::podServerBaseUrl().toString());
        screenshot("login-1280");
        screenshot("login-700", 700);
        m_window->resize(1280, 800);

        // Register opens the account dialog for the server in the field.
        click("registerButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("createAccountTitle")), 20000);
        QVERIFY(item("createAccountMessage")->property("text").toString().contains(QuelvioTest::podServerBaseUrl().toString()));
        screenshot("register-1280");
        click("createAccountCancel");
        // The dialog has to be gone before this test ends, because the tooltip tests go on with
        // the panel beneath it.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("createAccountTitle")), 20000);
    }

    // Each tooltip opens against its own control, clear of the server field above the buttons.
    void tooltipsSitNextToTheirControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("close") << "loginCloseButton";
        QTest::newRow("login") << "loginButton";
        QTest::newRow("register") << "registerButton";
    }

    // Runs once for each row of the data function above, with the same window throughout.
    void tooltipsSitNextToTheirControls()
    {
        QFETCH(QString, control);
        QTRY_VERIFY_WITH_TIMEOUT(clickable(item(control)), 20000);
        const QRectF tip = tooltipArea(control);
        QVERIFY2(!tip.isEmpty(), "no tooltip opened");
        const QRectF own = sceneArea(item(control));
        // One of the two differences is the real distance, the other is negative. With a control
        // from y 400 to 440 and a tooltip from 446 to 470, they are 6 and -70, so the gap is 6. A
        // tooltip above, from 370 to 394, gives -70 and 6, again 6. One from 430 to 460 overlaps
        // and gives -10, which fails the check.
        const qreal gap = std::max(tip.top() - own.bottom(), own.top() - tip.bottom());
        QVERIFY2(gap >= 0 && gap <= 16, qPrintable(QString("%1 pixels between the control and its tooltip").arg(gap)));
        // The gap covers only the vertical direction; this requires that the two also share some
        // horizontal range.
        QVERIFY2(tip.left() < own.right() && tip.right() > own.left(), "the tooltip is beside another part of the window");
        QVERIFY(!tip.intersects(sceneArea(item("serverField"))));
    }

    // A fresh pod: sign in through the loopback redirect, then the set-up creates everything.
    void signInAndSetUpAFreshPod()
    {
        // The browser has the user's attention meanwhile; the window comes back when it returns.
        QWindow browserWindow;
        browserWindow.resize(300, 200);
        browserWindow.show();
        browserWindow.requestActivate();
        // The other window must really hold the focus first; otherwise the later check that the
        // main window is active would pass without it having come back.
        QVERIFY(QTest::qWaitForWindowActive(&browserWindow));
        click("loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("initialSetupScreen")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActive(), 20000);
        browserWindow.close();
        QCOMPARE(item("setupHeading")->property("text").toString(), QString("Personal Online Datastore Setup Wizard"));
        screenshot("setup-1280");
        screenshot("setup-700", 700);
        m_window->resize(1280, 800);

        // What will be created, relative to the application folder.
        click("setupResources");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("resourcesList")), 20000);
        const QStringList names = item("resourcesList")->property("model").toStringList();
        for (const QString &name : {"sharing/", "sharing/public-key.ttl", "encryption/enc-keys.ttl", "logs/permissions-log.ttl"})
            QVERIFY2(names.contains(name), qPrintable(names.join(", ")));
        // The order is that of plain character codes, so upper case sorts before lower case.
        QVERIFY(std::is_sorted(names.cbegin(), names.cend()));
        screenshot("resources-1280");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("resourcesList")), 20000);

        // Tab leads from the key to its retype, past the eye button; the key's tooltip opens beside
        // it, clear of the retype field; a retype left empty is asked for.
        QQuickItem *key = item("setupKeyField")->property("field").value<QQuickItem *>();
        QQuickItem *retype = item("setupRetypeField")->property("field").value<QQuickItem *>();
        key->forceActiveFocus();
        typeText(m_window, "first");
        QTest::keyClick(m_window, Qt::Key_Tab);
        typeText(m_window, "second");
        QCOMPARE(key->property("text").toString(), QString("first"));
        QCOMPARE(retype->property("text").toString(), QString("second"));
        // The tooltip hangs on the inner input and not on the named wrapper, hence the overload
        // that takes the item itself.
        const QRectF tip = tooltipArea(key, "setupKeyField");
        QVERIFY2(!tip.isEmpty(), "no tooltip opened");
        QVERIFY(!tip.intersects(sceneArea(retype)));
        QVERIFY(!tip.intersects(sceneArea(key)));
        // The key still holds "first", so the message that follows can only come from the empty
        // retype.
        retype->setProperty("text", QString());
        click("setupSubmit");
        QVERIFY(shown(item("setupRetypeFieldError")));
        QCOMPARE(item("setupRetypeFieldError")->property("text").toString(), QString("Please enter a key"));
        screenshot("setup-retype-empty");

        typeSecret("setupKeyField", "correct horse battery");
        // The retype is a true beginning of the key, so a comparison of only the shared length
        // would wrongly accept it.
        typeSecret("setupRetypeField", "correct horse");
        click("setupSubmit");
        QCOMPARE(item("setupRetypeFieldError")->property("text").toString(), QString("Security keys do not match"));
        typeSecret("setupRetypeField", "correct horse battery");
        click("setupSubmit");
        // Allows longer than other waits, because the set-up creates all its folders and files on
        // the server before the frame opens.
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("statusBar")), 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(item("statusLogin")->property("text").toString().contains(m_account.webId),
                     qPrintable(item("statusLogin")->property("text").toString()), 20000);

        // The pod root is expected to end with a slash. The empty first entry in the list below
        // stands for the application folder itself.
        const QString app = m_account.podRoot + appDirName() + '/';
        for (const QString &path : {"", "sharing/", "shared/", "data/", "encryption/", "logs/", "notifications/", "profile/",
                                    "encryption/enc-keys.ttl", "encryption/ind-keys.ttl", "sharing/public-key.ttl",
                                    "sharing/public-key.ttl.acl", "logs/permissions-log.ttl", "logs/permissions-log.ttl.acl",
                                    "shared/.acl", "notifications/.acl", "profile/.acl", "encryption/.acl"})
            QVERIFY2(statusOf(app + path) == 200, qPrintable(path));
        // Strangers may leave shared keys and log lines only when signed in; the key folder is the owner's alone.
        const QByteArray shared = bodyOf(app + "shared/.acl");
        QVERIFY(shared.contains("AuthenticatedAgent"));
        QVERIFY(!shared.contains("foaf/0.1/Agent"));
        // Written as full addresses, both the class for everyone and the one for signed-in users
        // end in "Agent>", so one search rules out both. The search is case-sensitive, so the
        // lower-case "agent" property that names the owner does not match.
        QVERIFY(!bodyOf(app + "encryption/.acl").contains("Agent>"));
        QVERIFY(bodyOf(app + "sharing/public-key.ttl.acl").contains("http://xmlns.com/foaf/0.1/Agent"));
        // The stored login is what the next test restores from.
        QVERIFY(runTask(LoginRecord::read()));
    }

    // The next start restores the login and opens the frame without showing the panel, with the
    // library another installation stored in the pod: display names, not the random stored ones.
    void restoresAtTheNextStart()
    {
        stopApp();
        storeInPod("Lake at dawn.jpg");
        // Set between stop and start, so that the new engine finds it when it decides whether to
        // show the panel.
        QSettings().setValue("tesmor.skipLogin", true);
        startApp();
        bool panelSeen = false;
        // The comma expression runs on each poll: it first notes whether the panel is visible,
        // then yields whether the status bar is. Because panelSeen keeps a true value, a panel
        // seen in one poll and gone in the next still fails the check below.
        QTRY_VERIFY_WITH_TIMEOUT((panelSeen = panelSeen || shown(item("loginPanel")), shown(item("statusBar"))), 30000);
        QVERIFY(!panelSeen);
        QTRY_VERIFY_WITH_TIMEOUT(item("statusLogin")->property("text").toString().contains(m_account.webId), 20000);
        // The tile may not exist during the first polls, so its presence is tested before its name
        // is read.
        QTRY_VERIFY_WITH_TIMEOUT(item("mediaTile_0") && item("mediaTile_0")->property("name").toString() == "Lake at dawn.jpg", 30000);
        // No key is typed in this test, so the application must have kept the one from the set-up.
        QTRY_COMPARE_WITH_TIMEOUT(item("statusKey")->property("text").toString(), QString("Security key verified"), 20000);
        QVERIFY(!item("demoBanner") || !shown(item("demoBanner")));
        screenshot("frame-signed-in");
        click("viewMode_list");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("mediaRow_0")), 20000);
        screenshot("library-signed-in-list");
        // Back to the grid, the view the test began with.
        click("viewMode_grid");
    }

    void logoutReturnsToTheLoginPage()
    {
        click("profileButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("profileAuthAction")), 20000);
        QCOMPARE(item("profileAuthAction")->property("text").toString(), QString("Logout"));
        click("profileAuthAction");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("logoutQuestion")), 20000);
        QVERIFY(item("logoutQuestion")->property("text").toString().startsWith("Logout "));
        screenshot("logout-dialog");
        click("logoutOk");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 30000);
        // Both halves of a logout are checked: the record for the next start is gone, and the
        // running application has no user either. The application stays open on the login panel,
        // where the next test begins.
        QVERIFY(!runTask(LoginRecord::read()));
        QVERIFY(!auth().isSignedIn());
    }

    // Signed in again after a logout, the security key is asked for: nothing, a wrong and the right key.
    void askForTheSecurityKeyAfterLogin()
    {
        // The pod is already complete, so the login leads to the key card and not to the set-up
        // wizard.
        click("loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("securityKeyCard")), 30000);
        screenshot("security-key-1280");
        screenshot("security-key-700", 700);
        m_window->resize(1280, 800);
        // With nothing typed yet the button is disabled, which covers the case of an empty key.
        QVERIFY(!item("securityKeySubmit")->isEnabled());
        typeSecret("securityKeyField", "wrong key");
        click("securityKeySubmit");
        QTRY_VERIFY_WITH_TIMEOUT(!item("securityKeyFieldError")->property("text").toString().isEmpty(), 30000);
        QVERIFY(shown(item("securityKeyCard")));
        typeSecret("securityKeyField", "correct horse battery");
        click("securityKeySubmit");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("statusBar")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(item("statusKey")->property("text").toString(), QString("Security key verified"), 20000);
    }

    // A pod from an older version lacks a folder: one key field, a wrong key fails, the right one completes it.
    void updateModeNeedsTheRightKey()
    {
        const QString notifications = m_account.podRoot + appDirName() + "/notifications/";
        // Both requests need the signed-in session, so they come before the logout.
        QVERIFY((send({"DELETE", QUrl(notifications + ".acl"), {}, {}})).status < 300);
        QVERIFY((send({"DELETE", QUrl(notifications), {}, {}})).status < 300);
        QVERIFY(runTask(SolidAuth::silentLogout(auth())));
        stopApp();
        QSettings().setValue("tesmor.skipLogin", false);
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 15000);
        click("loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("initialSetupScreen")), 30000);
        QCOMPARE(item("setupHeading")->property("text").toString(), QString("Personal Online Datastore Update Wizard"));
        // A single field is enough here, because the key already exists in the pod and is checked,
        // not chosen.
        QVERIFY(!item("setupRetypeField")->isVisible());
        screenshot("update-1280");
        typeSecret("setupKeyField", "wrong key");
        click("setupSubmit");
        QTRY_VERIFY_WITH_TIMEOUT(snackbarText().startsWith("Setup failed: "), 30000);
        // The wrong key must stop the update before it writes: the access file deleted above is
        // still missing.
        QCOMPARE(statusOf(notifications + ".acl"), 404);
        typeSecret("setupKeyField", "correct horse battery");
        click("setupSubmit");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("statusBar")), 30000);
        QCOMPARE(statusOf(notifications), 200);
        QVERIFY(bodyOf(notifications + ".acl").contains("AuthenticatedAgent"));
    }

    // Cancel while the browser is open: no message, nothing stored, and a late redirect is refused.
    void cancelWhileTheBrowserIsOpen()
    {
        QVERIFY(runTask(SolidAuth::silentLogout(auth())));
        stopApp();
        QSettings().setValue("tesmor.skipLogin", false);
        // The browser notes the address it was asked to open but does not complete the login, so
        // the attempt stays pending until it is cancelled. The local pointer is kept to read that
        // address.
        auto idle = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password, HeadlessBrowser::Behaviour::stayIdle);
        setBrowser(idle);
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 15000);
        click("loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(!idle->opened().isEmpty() && shown(item("busyCancel")), 30000);
        QCOMPARE(item("busyText")->property("text").toString(), QString("Logging in..."));
        // A browser that started may still show nothing: the page is there to open by hand.
        const QString address = idle->opened().constLast().toString();
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("busyAddressText")), 20000);
        QCOMPARE(item("busyAddressText")->property("text").toString(), address);
        click("busyAddressCopy");
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), address, 20000);
        screenshot("busy-1280");
        screenshot("busy-700", 700);
        m_window->resize(1280, 800);
        QObject *controller = item("solidLogin")->findChild<QObject *>("loginController");
        QVERIFY(controller);
        // The text signature is matched against the controller's signal only at run time, so a
        // change to the signal's parameters has to be repeated here.
        QSignalSpy messages(controller, SIGNAL(snackbar(QString,int,bool,QString)));
        click("busyCancel");
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("busyCancel")), 20000);
        // The attempt is over once its listener has let the redirect port go; a late redirect finds nobody.
        QTcpServer port;
        const quint16 redirectPort = QUrl(QSettings().value("quelvio.loopbackRedirectUri").toString()).port();
        // The macro evaluates its condition once more after it has come true, and listen() fails
        // on a server that is already listening; testing isListening() first keeps the result
        // true. The port is released again when this test returns, so later logins can use it.
        const auto portTaken = [&] { return port.isListening() || port.listen(QHostAddress::LocalHost, redirectPort); };
        QTRY_VERIFY_WITH_TIMEOUT(portTaken(), 20000);
        // A failed attempt explains itself in a message; a cancelled one never does.
        QVERIFY2(!messages.wait(1000), qPrintable(messages.isEmpty() ? QString() : messages.first().at(0).toString()));
        QVERIFY(!runTask(LoginRecord::read()));
        // The application is still running, so this takes effect at once; the next test signs in
        // without a restart.
        setBrowser(std::make_shared<HeadlessBrowser>(m_account.email, m_account.password));
    }

    // Without "Stay signed in" the login lasts for this run only.
    void aLoginWithoutStaySignedInEndsAtTheNextStart()
    {
        QVERIFY(item("staySignedIn")->property("checked").toBool());
        // As a user's click does: the box changes, then tells the screen.
        QMetaObject::invokeMethod(item("staySignedIn"), "toggle");
        // In Qt Quick Controls toggle() changes the state without emitting toggled, which is
        // reserved for user interaction, so the signal is sent by hand.
        QMetaObject::invokeMethod(item("staySignedIn"), "toggled");
        QTRY_VERIFY_WITH_TIMEOUT(!item("staySignedIn")->property("checked").toBool(), 20000);
        click("loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("securityKeyCard")), 30000);
        // The mark is set while the session is still in use. The next start acts on it and then
        // removes it, so both the login record and the mark itself are checked to be gone.
        QVERIFY(QSettings().value("tesmor_clear_session_on_startup").toBool());
        stopApp();
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 30000);
        QVERIFY(!runTask(LoginRecord::read()));
        QVERIFY(!QSettings().contains("tesmor_clear_session_on_startup"));
        QVERIFY(!auth().isSignedIn());
    }

    // No browser can be started: the address is offered to copy, and opening it by hand signs in.
    void noBrowserOffersTheSignInAddress()
    {
        // Nobody is signed in at this point, and the logout is still expected to report success.
        QVERIFY(runTask(SolidAuth::silentLogout(auth())));
        stopApp();
        setBrowser(std::make_shared<HeadlessBrowser>(m_account.email, m_account.password, HeadlessBrowser::Behaviour::cannotStart));
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 30000);
        click("loginButton");
        // A dialog is a popup and not part of the item tree that item() searches, so it is looked
        // up as a QObject child of the window.
        QObject *dialog = m_window->findChild<QObject *>("signInAddressDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 30000);
        const QString address = item("addressText")->property("text").toString();
        QVERIFY2(address.startsWith(QuelvioTest::podServerBaseUrl().toString()), qPrintable(address));
        screenshot("sign-in-address");
        click("addressCopy");
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), address, 20000);
        // The user pastes it into a browser of their own, which stays the one the next tests use:
        // it may still be finishing its last request.
        auto byHand = std::make_shared<HeadlessBrowser>(m_account.email, m_account.password);
        setBrowser(byHand);
        // Opens the copied address while the application still waits for the redirect, so it
        // completes the pending attempt and starts no second one.
        byHand->open(QUrl(QGuiApplication::clipboard()->text()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("securityKeyCard")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 20000);
    }

    // The keyring is locked and nobody can answer its prompt: the sign-in cannot be kept, and the
    // user may go on for this session only. Last: the keyring stays locked.
    void unsavedSignInCanGoOnForThisSession()
    {
        QVERIFY(runTask(SolidAuth::silentLogout(auth())));
        stopApp();
        // An earlier test unticked the box. The setting is put back before the start so that the
        // login tries to store its record, which is the step meant to fail.
        QSettings().setValue("tesmor_stay_signed_in", true);
        // The prompt for the keyring's password cannot reach any display.
        callSession("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.UpdateActivationEnvironment",
                    "{'DISPLAY': ':4711'}");
        // Comes after the change of environment, which reaches only services that the bus starts
        // later. A prompt program started because of the lock then gets the unreachable display.
        callSession("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                    "[objectpath '/org/freedesktop/secrets/collection/login']");
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 30000);
        QVERIFY(item("staySignedIn")->property("checked").toBool());
        click("loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("signInNotSavedText")), 60000);
        screenshot("sign-in-not-saved");
        // The hint to use the browser goes; no other message competes with the dialog.
        QTRY_VERIFY2_WITH_TIMEOUT(snackbarText().isEmpty(), qPrintable(snackbarText()), 20000);
        click("continueWithoutStaying");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("securityKeyCard")), 60000);
        QVERIFY(!item("staySignedIn") || !item("staySignedIn")->property("checked").toBool());
        // Going on without storing has the same effect as leaving the box unticked: the session is
        // marked to be cleared at the next start.
        QVERIFY(QSettings().value("tesmor_clear_session_on_startup").toBool());
    }

    void cleanupTestCase()
    {
        // auth() goes through the engine, so the logout has to precede stopApp and is skipped when
        // an earlier failure left no engine. Its result is not checked, since the keyring may
        // still be locked.
        if (m_engine)
            runTask(SolidAuth::silentLogout(auth()));
        stopApp();
    }
};

// Creates the application object and then runs the slots. The class is declared in a source file,
// so its generated meta-object code has to be included after it.
QTEST_MAIN(TestSignInScreens)
#include "tst_signin_screens.moc"
