// The registration dialog in a real Qt Quick scene: typed into with the keyboard, submitted to the
// real test pod server, and photographed at each step.
#include "PodTestServer.h"
#include "QuickItems.h"

#include <QtCore/QDir>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSettings>
#include <QtGui/QFontDatabase>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

using QuelvioTest::findIn;
using QuelvioTest::shown;
using QuelvioTest::typeText;

// Both modules are static QML plugins, and these macros register them with the program; without
// them the engine could not find the types that the harness imports.
Q_IMPORT_QML_PLUGIN(Quelvio_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_SignInPlugin)

namespace {

// Allows a full minute for a reply from the pod server, where the QTRY macros would otherwise give
// up after five seconds.
constexpr int serverTimeoutMs = 60000;

// Gives a name such as dialog-1a2b3c4d. It serves both as pod name and as the part of an e-mail
// address before the at sign, so the prefix must keep to characters that the pod name field
// accepts.
QString uniqueName(const QString &prefix)
{
    return prefix + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 16);
}

} // namespace

// Qt Test runs the slots in the order declared here, and they share one window and one dialog, so
// the order matters. opensWithItsTexts leaves the dialog open for fieldsSayWhatIsWrong and records
// the positions compared there; registersThroughTheDialog leaves behind the e-mail address that
// takenEmailKeepsTheDialogOpen needs. The remaining slots open the dialog themselves and end with
// it hidden. A new slot has to leave the dialog closed too, or the next openDialog() starts from
// old input.
class TestCreateAccountDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWithItsTexts();
    void fieldsSayWhatIsWrong();
    void registersThroughTheDialog();
    void takenEmailKeepsTheDialogOpen();
    void serverWithoutAccountApiClosesTheDialog();
    void fitsNarrowWindowsInBothThemes();

private:
    // Looks the item up afresh on each call, so no pointer is kept to something the QML side may
    // have replaced.
    QQuickItem *item(const QString &name) { return findIn(m_window->contentItem(), name); }
    // A missing item reads as an empty string: a comparison with a real text then fails instead of
    // following a null pointer.
    QString text(const QString &name) { return item(name) ? item(name)->property("text").toString() : QString(); }
    void click(const QString &name);
    void type(const QString &field, const QString &text);
    void openDialog();
    void fill(const QString &email, const QString &password, const QString &repeat, const QString &podName);
    void save(const QString &name);

    QUrl m_base;
    // Set by registersThroughTheDialog just before it submits, and used again as the address that
    // is already taken.
    QString m_registeredEmail;
    QQmlApplicationEngine m_engine;
    // Neither pointer is owned here: the window is the root object of m_engine, and the dialog is
    // read from a property of that window. Both are set once in initTestCase.
    QQuickWindow *m_window = nullptr;
    QObject *m_dialog = nullptr;
    // Where the last field and the buttons stood before any message showed.
    QPointF m_podFieldAt;
    QPointF m_submitAt;
};

void TestCreateAccountDialog::initTestCase()
{
    // Test mode and the test's own application name have to come before the first QSettings
    // object. The default constructor picks its store from the organisation and application names,
    // so clear() empties only the store of this test.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Quelvio");
    QCoreApplication::setApplicationName("QuelvioCreateAccountTest");
    QSettings().clear();
    // The run starts in the light theme, written before the QML loads, because the last slot
    // cycles the theme once and expects to land on dark.
    QSettings().setValue("quelvio.themeMode", "light");
    QSettings().sync();
    // QImage::save does not create folders, so without this each picture would fail to save.
    QDir().mkpath(QUELVIO_SCREENSHOTS);
    // A server that cannot be started is reported by an exception; QFAIL turns it into a failed
    // initTestCase, after which Qt Test runs none of the other slots.
    try {
        m_base = QuelvioTest::podServerBaseUrl();
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }

    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; later
    // calls have no effect.
    QQuickStyle::setStyle("Material");
    // addApplicationFont returns -1 when the font cannot be loaded, so a missing resource ends the
    // run here and not in an odd-looking picture.
    QVERIFY(QFontDatabase::addApplicationFont(":/fonts/MaterialIcons-Regular.ttf") >= 0);
    m_engine.addImportPath("qrc:/qt/qml");
    m_engine.load(QUrl::fromLocalFile(QUELVIO_HARNESS_QML));
    // A QML error leaves the list of root objects empty, and constFirst() must not be called on an
    // empty list.
    QVERIFY(!m_engine.rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
    QVERIFY(m_window);
    // Mouse clicks, keyboard focus and grabbed pictures all depend on the window really being on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_dialog = m_window->property("dialog").value<QObject *>();
    QVERIFY(m_dialog);
    m_dialog->setProperty("server", m_base.toString());
}

// Clicks the middle of the named item, once it is shown. Window and scene coordinates are the same
// here, so an item of 100 by 40 at (20, 30) in the scene is clicked at (70, 50).
void TestCreateAccountDialog::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target, qPrintable(name));
    QTRY_VERIFY2(shown(target), qPrintable(name));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
}

// Takes the name of the field without its suffix: "podNameField" leads to "podNameFieldInput". The
// field must be empty beforehand, since the typed text is added to what is there and the final
// comparison expects nothing else.
void TestCreateAccountDialog::type(const QString &field, const QString &text)
{
    click(field + "Input");
    // Keys go to whichever item has the focus, so typing has to wait until the click has moved it.
    QTRY_VERIFY(item(field + "Input")->hasActiveFocus());
    typeText(m_window, text);
    // The parameter hides the method of the same name, hence this->. The check works for passwords
    // too, because the text property holds the real characters and not the mask.
    QCOMPARE(this->text(field + "Input"), text);
}

// Waits for "opened", which becomes true only after the enter transition has ended; "visible" is
// already true while the popup is still moving.
void TestCreateAccountDialog::openDialog()
{
    QMetaObject::invokeMethod(m_dialog, "open");
    QTRY_VERIFY(m_dialog->property("opened").toBool());
}

// Goes through the form from top to bottom and ends in the pod name field, which keeps the focus.
// fieldsSayWhatIsWrong relies on that when it presses Enter.
void TestCreateAccountDialog::fill(const QString &email, const QString &password, const QString &repeat,
                                   const QString &podName)
{
    type("accountEmailField", email);
    type("newPasswordField", password);
    type("newPasswordRepeatField", repeat);
    type("podNameField", podName);
}

void TestCreateAccountDialog::save(const QString &name)
{
    QTest::qWait(300); // popups fade in
    // grabWindow() gives a null image when it cannot read the window, so that is checked apart
    // from a failure to write the file.
    const QImage image = m_window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QString(QUELVIO_SCREENSHOTS) + "/" + name + ".png"));
}

void TestCreateAccountDialog::opensWithItsTexts()
{
    openDialog();
    QCOMPARE(text("createAccountTitle"), QString("Create Account"));
    QCOMPARE(text("createAccountMessage"),
             "Create a new account on " + m_base.toString()
                 + ".\nEnter an email address, a password, and the name for your new Pod.");
    // Nothing has been clicked so far: the dialog itself must put the focus in its first field.
    QVERIFY(item("accountEmailFieldInput")->hasActiveFocus());
    // Nothing typed yet: no message, and nothing to submit.
    QVERIFY(!shown(item("accountEmailFieldError")));
    QVERIFY(!item("createAccountSubmit")->isEnabled());
    QVERIFY(item("createAccountCancel")->isEnabled());
    // mapToScene({}) gives the top left corner of the item in the scene. These positions only
    // compare with later ones while the window keeps its size, which it does until the last slot.
    m_podFieldAt = item("podNameFieldInput")->mapToScene({});
    m_submitAt = item("createAccountSubmit")->mapToScene({});
    save("create-account-1280");
}

void TestCreateAccountDialog::fieldsSayWhatIsWrong()
{
    // Each value breaks one rule: the address has no at sign, "short" has 5 characters where 8 are
    // needed, "shorter" differs from it, and "my pod" contains a space.
    fill("alice.example.org", "short", "shorter", "my pod");
    QCOMPARE(text("accountEmailFieldError"), QString("Please enter a valid email address."));
    QCOMPARE(text("newPasswordFieldError"), QString("Password must be at least 8 characters."));
    QCOMPARE(text("newPasswordRepeatFieldError"), QString("Passwords do not match."));
    QCOMPARE(text("podNameFieldError"),
             QString("Pod name may only contain letters, digits, hyphens, underscores, tildes, and dots."));
    // An item can carry a text while hidden, so the messages are also checked for being visible.
    for (const char *field : {"accountEmailField", "newPasswordField", "newPasswordRepeatField", "podNameField"})
        QVERIFY2(shown(item(QString(field) + "Error")), field);
    // The messages fill room kept for them: nothing below them moves.
    QCOMPARE(item("podNameFieldInput")->mapToScene({}), m_podFieldAt);
    QCOMPARE(item("createAccountSubmit")->mapToScene({}), m_submitAt);
    QVERIFY(!item("createAccountSubmit")->isEnabled());

    // Enter in the last field tries to submit: nothing starts while a field is wrong.
    QTest::keyClick(m_window, Qt::Key_Return);
    QVERIFY(!m_dialog->property("busy").toBool());
    QVERIFY(m_dialog->property("opened").toBool());

    // The eye shows the password and hides it again.
    QCOMPARE(item("newPasswordFieldInput")->property("echoMode").toInt(), 2); // TextInput.Password
    click("newPasswordFieldEye");
    QTRY_COMPARE(item("newPasswordFieldInput")->property("echoMode").toInt(), 0); // TextInput.Normal
    // Each password field has its own eye; showing the first must leave the repeated one masked.
    QCOMPARE(item("newPasswordRepeatFieldInput")->property("echoMode").toInt(), 2);
    save("create-account-invalid");
    click("newPasswordFieldEye");
    QTRY_COMPARE(item("newPasswordFieldInput")->property("echoMode").toInt(), 2);

    // Fixing the password by one character: 8 are enough.
    click("newPasswordFieldInput");
    // "short" and "abc" make 5 + 3 = 8 characters, wherever in the text the click has put the
    // cursor.
    typeText(m_window, "abc");
    QTRY_VERIFY(!shown(item("newPasswordFieldError")));

    click("createAccountCancel");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
}

void TestCreateAccountDialog::registersThroughTheDialog()
{
    // A fresh name on each run, so that accounts left on the server by an earlier run cannot clash
    // with this one.
    const QString podName = uniqueName("dialog");
    m_registeredEmail = podName + "@example.org";
    openDialog();
    // Opening again starts from an empty form.
    QCOMPARE(text("accountEmailFieldInput"), QString());
    fill(m_registeredEmail, "correct horse", "correct horse", podName);
    QTRY_VERIFY(item("createAccountSubmit")->isEnabled());

    click("createAccountSubmit");
    // Checked without waiting: the dialog has to be busy by the time the click returns, or a
    // second click could submit the form again.
    QVERIFY(m_dialog->property("busy").toBool());
    QVERIFY(shown(item("createAccountSpinner")));
    QVERIFY(!item("createAccountCancel")->isEnabled());
    QVERIFY(!item("createAccountSubmit")->isEnabled());
    save("create-account-busy");

    // The window keeps the last reported message in lastKind, lastText and lastSeconds. lastKind
    // is still empty before this first report, so a value in it means that the outcome has
    // arrived.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->property("lastKind").toString().isEmpty(), serverTimeoutMs);
    QCOMPARE(m_window->property("lastText").toString(),
             "Account and Pod created successfully!\nPod URL: " + m_base.resolved(QUrl(podName + "/")).toString());
    QCOMPARE(m_window->property("lastKind").toString(), QString("success"));
    QCOMPARE(m_window->property("lastSeconds").toInt(), 6);
    QCOMPARE(m_window->property("createdCount").toInt(), 1);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    save("create-account-created");
}

void TestCreateAccountDialog::takenEmailKeepsTheDialogOpen()
{
    QVERIFY(!m_registeredEmail.isEmpty());
    // Still "success" from the registration before; unless it is emptied, the wait below would end
    // at once and read the old message.
    m_window->setProperty("lastKind", QString());
    openDialog();
    // The pod name is new, so the e-mail address is the only thing that the server can object to.
    fill(m_registeredEmail, "another password", "another password", uniqueName("dialog"));
    // aboutToHide is sent when closing begins, so the spy notices even a close whose exit
    // transition is still running.
    QSignalSpy closing(m_dialog, SIGNAL(aboutToHide()));
    click("createAccountSubmit");
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->property("lastKind").toString().isEmpty(), serverTimeoutMs);
    QCOMPARE(m_window->property("lastText").toString(), QString("An account with that email already exists on this server."));
    QCOMPARE(m_window->property("lastKind").toString(), QString("error"));
    QCOMPARE(m_window->property("lastSeconds").toInt(), 7);
    // Still the one account from the slot before: a refusal must not count as a creation.
    QCOMPARE(m_window->property("createdCount").toInt(), 1);
    // Still open, with what was typed, ready for another address: an outcome that closes the
    // dialog closes it before it reports.
    QVERIFY(closing.isEmpty());
    QVERIFY(m_dialog->property("opened").toBool());
    QCOMPARE(text("accountEmailFieldInput"), m_registeredEmail);
    QVERIFY(item("createAccountSubmit")->isEnabled());
    save("create-account-email-taken");
    click("createAccountCancel");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
}

void TestCreateAccountDialog::serverWithoutAccountApiClosesTheDialog()
{
    // A folder of the pod server answers, but holds no account API.
    m_dialog->setProperty("server", m_base.resolved(QUrl("no-such-folder/")).toString());
    m_window->setProperty("lastKind", QString());
    openDialog();
    // These values satisfy the form's own rules, so the refusal has to come from talking to the
    // server.
    fill("nobody@example.org", "some password", "some password", "nobody");
    click("createAccountSubmit");
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->property("lastKind").toString().isEmpty(), serverTimeoutMs);
    QCOMPARE(m_window->property("lastText").toString(),
             QString("This Solid server does not support account creation from within an app."));
    QCOMPARE(m_window->property("lastKind").toString(), QString("error"));
    QCOMPARE(m_window->property("lastSeconds").toInt(), 7);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // The server is shared by the slots, so the real address goes back for those that follow.
    m_dialog->setProperty("server", m_base.toString());
}

void TestCreateAccountDialog::fitsNarrowWindowsInBothThemes()
{
    m_window->resize(700, 800);
    // The window system may apply the new size later, so the layout is not measured before the
    // width has arrived.
    QTRY_COMPARE(m_window->width(), 700);
    openDialog();
    type("accountEmailField", "alice");
    // The whole form, buttons included, fits in the window.
    const QQuickItem *submit = item("createAccountSubmit");
    // Maps the whole rectangle and not just a corner: a button starting at 650 and 80 wide would
    // end at 730, outside the 700 of the window.
    const QRectF submitArea = submit->mapRectToScene(QRectF(0, 0, submit->width(), submit->height()));
    QVERIFY(QRectF(0, 0, m_window->width(), m_window->height()).contains(submitArea));
    save("create-account-700");
    QMetaObject::invokeMethod(m_window, "cycleTheme");
    QTRY_VERIFY(m_window->property("dark").toBool());
    save("create-account-700-dark");
    click("createAccountCancel");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
}

// The window needs a GUI application, which this main function creates. The moc file is included
// below it because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestCreateAccountDialog)
#include "tst_createaccountdialog.moc"
