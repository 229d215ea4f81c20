// Files dropped on the signed-in window: the overlay that says where they go, the progress of
// the import, its closing report, and the tiles of what was added.
#include "GrantTestPods.h"
#include "HeadlessBrowser.h"
#include "PodTestServer.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "pod/keys/KeyManager.h"
#include "shell/AppEntry.h"
#include "signin/SolidAuthHandler.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

using QuelvioTest::findIn;
using QuelvioTest::sceneArea;
using QuelvioTest::shown;
using QuelvioTest::typeText;

namespace {

// Given to the user's creation and typed at both key prompts below, so the two uses must stay the
// same text.
const QString securityKey = "drop key";

} // namespace

// Signs in once and then drives one window through drops and picks, reading the outcome from named
// QML items. Qt Test runs the private slots in the order they are declared, and each test builds
// on the tiles left by those before it: three after the first test, then four, five and seven. The
// waits name tiles by index, so moving, removing or adding a test shifts the indices that later
// ones expect.
class TestImportScreen : public QObject {
    Q_OBJECT
    GrantTestPods::User m_user;
    // Owns the root window. m_window merely points at it and is dangling once cleanupTestCase()
    // has reset the engine.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    // Holds the source files of the whole run, so names pile up from test to test. The file picker
    // is pointed at this folder too.
    QTemporaryDir m_files;
    // Optional because the collector is made in initTestCase(), just before the engine, so that it
    // is already there while the QML loads.
    std::optional<QuelvioTest::QmlWarnings> m_warnings;

    // Searches the window afresh at each call, since tiles come and go. Null means there is no
    // such item at the moment, which the tests use to show that a tile was not added.
    QQuickItem *item(const QString &name) const { return findIn(m_window->contentItem(), name); }

    void screenshot(const QString &name)
    {
        // The wait keeps the event loop running, so animations and repaints go on before the
        // window is grabbed. A failed save ends just this helper: QVERIFY returns from the
        // function it stands in.
        QTest::qWait(400);
        QVERIFY(m_window->grabWindow().save(QStringLiteral(QUELVIO_SCREENSHOTS "/") + name + ".png"));
    }

    void click(const QString &name) { QuelvioTest::clickNamed(m_window, name); }

    QUrl photo(const QString &name, const QColor &colour)
    {
        // A white circle on one colour: the 200 by 200 square at 140, 60 is centred on 240, 160,
        // the middle of the picture. The suffix of the name chooses the file format, and an
        // existing file of that name is overwritten.
        QImage image(480, 320, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::white, 12));
        painter.drawEllipse(QRect(140, 60, 200, 200));
        // Ended by hand, because the painter would otherwise stay active on the image until the
        // function returns, which is after the save.
        painter.end();
        const QString path = m_files.filePath(name);
        image.save(path);
        return QUrl::fromLocalFile(path);
    }

    // Brings the files over the window without letting go. drop() aims at the same point, and the
    // tests call the two in this order with the same list.
    void dragIn(const QList<QUrl> &urls) { QuelvioTest::dragFilesIn(m_window, sceneArea(item("browserContent")).center(), urls); }
    void drop(const QList<QUrl> &urls) { QuelvioTest::dropFiles(m_window, sceneArea(item("browserContent")).center(), urls); }

    // The first item under the popup's root whose property has the value.
    static QQuickItem *withProperty(QQuickItem *root, const char *name, const QVariant &value)
    {
        // Depth first, the parent before its children, so an outer item with the same value wins
        // over one inside it. An item without the property gives an invalid QVariant, which does
        // not equal the text looked for. Visibility plays no part.
        if (root->property(name) == value)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = withProperty(child, name, value))
                return found;
        }
        return nullptr;
    }

    void pick(const QUrl &file)
    {
        click("addMediaButton");
        QObject *picker = nullptr;
        // The picker is fetched again at each try, and the null check comes before its visible
        // property is read. After a timeout the macro returns, so the lines below have a picker.
        QTRY_VERIFY_WITH_TIMEOUT((picker = item("mediaBrowser")->property("filePicker").value<QObject *>()) && picker->property("visible").toBool(), 10000);
        picker->setProperty("currentFolder", QUrl::fromLocalFile(m_files.path()));
        QQuickItem *row = nullptr;
        // The row appears once the dialog has listed the new folder, hence the wait. It is found
        // from the window's own content, which works because the dialog is drawn inside the
        // window.
        QTRY_VERIFY_WITH_TIMEOUT(row = withProperty(m_window->contentItem(), "fileName", file.fileName()), 10000);
        QuelvioTest::clickWhenSettled(m_window, row, 10000);
        screenshot("import-file-picker");
        QQuickItem *open = withProperty(m_window->contentItem(), "text", "Open");
        QVERIFY(open);
        QuelvioTest::clickWhenSettled(m_window, open, 10000);
        // Waits for the dialog to go, so that it cannot take the next click meant for the page.
        QTRY_VERIFY_WITH_TIMEOUT(!picker->property("visible").toBool(), 10000);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The organisation and application names decide where a default QSettings is stored, so
        // both are set before the first one is made.
        QCoreApplication::setOrganizationName("Quelvio");
        QCoreApplication::setApplicationName("Quelvio");
        QDir().mkpath(QUELVIO_SCREENSHOTS);
        setAppDirName("quelvio");
        m_user = GrantTestPods::createUser("drop", securityKey);
        QSettings settings;
        // Values left by an earlier run would change the starting state. Everything the test
        // relies on is then set and written out before the application starts.
        settings.clear();
        settings.setValue("quelvio.themeMode", "light");
        settings.setValue("tesmor.skipLogin", false);
        settings.setValue("quelvio.defaultServer", QuelvioTest::podServerBaseUrl().toString());
        settings.setValue("quelvio.loopbackRedirectUri", QuelvioTest::freeRedirectUri());
        settings.sync();

        m_warnings.emplace();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(quelvioAppStart(m_engine.get()));
        // Put in place before the login button is clicked, with the account just created, so the
        // sign-in needs nobody at a real browser.
        SolidAuthHandler::of(m_engine.get()).auth().setBrowser(std::make_shared<QuelvioTest::HeadlessBrowser>(m_user.account.email, m_user.account.password));
        // The cast gives null if the first root object is not a window, which the next check
        // catches.
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        m_window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 15000);
        click("loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("securityKeyCard")), 30000);
        // The named item wraps the real input, which it hands out as its field property. That
        // inner item needs the focus, as typed keys go to whatever has it.
        QQuickItem *field = item("securityKeyField")->property("field").value<QQuickItem *>();
        field->forceActiveFocus();
        typeText(m_window, securityKey);
        click("securityKeySubmit");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("statusBar")), 30000);
        // Being visible is not enough: the drop target must also be enabled before the first test
        // drops anything on it.
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("importDropTarget")) && item("importDropTarget")->isEnabled(), 30000);
    }

    void droppedFilesBecomeTiles()
    {
        // Three of the six addresses dropped below are media. The others are a text file, a folder
        // and a web link, and none of them may become a tile.
        QFile notes(m_files.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();
        QDir(m_files.path()).mkdir("Trip");
        QVERIFY(QFile::copy(QUELVIO_MEDIA_FIXTURES "/blue-second.mp4", m_files.filePath("clip.mp4")));
        const QList<QUrl> urls{photo("harbour.jpg", QColor(30, 110, 170)), photo("meadow.png", QColor(60, 150, 60)),
                               QUrl::fromLocalFile(m_files.filePath("clip.mp4")), QUrl::fromLocalFile(notes.fileName()),
                               QUrl::fromLocalFile(m_files.filePath("Trip")), QUrl("https://example.org/elsewhere.jpg")};

        dragIn(urls);
        QTRY_VERIFY(shown(item("dropOverlay")));
        screenshot("import-drop-overlay");
        drop(urls);
        // Checked without waiting: the overlay must be gone by the time the drop returns, whereas
        // the progress bar is given time to appear.
        QVERIFY(!shown(item("dropOverlay")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("importProgressBar")), 10000);
        screenshot("import-progress");

        // What was not added, then the folder that was refused, one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("importMessageText")), 60000);
        // Compared in full, so a word about the folder or the web link in this first report would
        // fail here.
        QCOMPARE(item("importMessageText")->property("text").toString(), QString("notes.txt: not a photo or video Quelvio supports"));
        screenshot("import-report");
        QTest::keyClick(m_window, Qt::Key_Escape);
        // The text is tested along with visibility, because the first report may still be on
        // screen. That one ends in the reason for notes.txt, not in a blank line and Trip.
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("importMessageText")) && item("importMessageText")->property("text").toString().endsWith("\n\nTrip"), 20000);
        screenshot("import-folder-refused");
        QTest::keyClick(m_window, Qt::Key_Escape);

        // Tiles count from 0, so this is the third one, and the loop below can read the first
        // three without a null check.
        QTRY_VERIFY_WITH_TIMEOUT(item("mediaTile_2"), 30000);
        QStringList names;
        for (int i = 0; i < 3; ++i)
            names.append(item("mediaTile_" + QString::number(i))->property("name").toString());
        // Sorted so that the check does not depend on the order in which the tiles are laid out.
        names.sort();
        QCOMPARE(names, QStringList({"clip.mp4", "harbour.jpg", "meadow.png"}));
        QVERIFY(!item("mediaTile_3"));
        screenshot("import-tiles");
    }

    // A second drop of the same name in the same folder is renamed, and says so.
    void aRepeatedNameIsRenamed()
    {
        // Overwrites the first harbour.jpg with another colour, so the name repeats but the
        // content does not.
        const QUrl again = photo("harbour.jpg", QColor(170, 60, 40));
        dragIn({again});
        drop({again});
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("importMessageText")), 60000);
        // Takes what follows the first blank line: from "A\n\nB" it gives "B". The introduction of
        // the report is thus left out of the comparison.
        QCOMPARE(item("importMessageText")->property("text").toString().section("\n\n", 1), QString("harbour.jpg  →  harbour (2).jpg"));
        screenshot("import-renamed");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(item("mediaTile_3"), 30000);
    }

    // With the key locked the prompt comes first: dismissed, nothing is imported and nothing
    // said; given, the import goes on.
    void aLockedKeyIsAskedForFirst()
    {
        const PodSessionPtr session = QuelvioTest::runTask(SolidAuthHandler::of(m_engine.get()).auth().currentSession());
        // Makes the running session forget its key without signing out, so the next import has to
        // ask for it.
        QuelvioTest::runTask(KeyManager::of(session).forgetSecurityKey());
        const QUrl lake = photo("lake.jpg", QColor(40, 90, 160));
        dragIn({lake});
        drop({lake});
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("securityKeyCard")), 20000);
        screenshot("import-key-prompt");
        QObject *actions = item("mediaBrowser")->findChild<QObject *>("browserActions");
        QVERIFY(actions);
        // Both spies are set up before Cancel is clicked, so a signal sent straight from that
        // click is counted. They use the string form of the signal because the object is known
        // here just as a QObject.
        QSignalSpy importing(actions, SIGNAL(importChanged()));
        QSignalSpy said(actions, SIGNAL(message(QString,QString)));
        click("securityKeyCancel");
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("securityKeyCard")), 20000);
        // An import that went on would start or say something well within this time.
        QVERIFY(!importing.wait(2000));
        // The wait above runs the event loop, so a message sent during those two seconds would
        // have been counted here.
        QCOMPARE(said.count(), 0);
        QVERIFY(!shown(item("importProgressBar")) && !shown(item("importMessageText")));
        // Earlier tests left tiles 0 to 3, so index 4 would be the lake.
        QVERIFY(!item("mediaTile_4"));

        // The same file again: having dismissed the prompt once must not keep it from coming back.
        dragIn({lake});
        drop({lake});
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("securityKeyCard")), 20000);
        QQuickItem *field = item("securityKeyField")->property("field").value<QQuickItem *>();
        field->forceActiveFocus();
        typeText(m_window, securityKey);
        click("securityKeySubmit");
        QTRY_VERIFY_WITH_TIMEOUT(item("mediaTile_4"), 60000);
    }

    // Without a desktop dialog Qt opens its own; what is picked there is imported, one file and then
    // another (that dialog picks one at a time).
    void pickedFilesBecomeTiles()
    {
        pick(photo("pier.jpg", QColor(200, 150, 40)));
        // The first import must have produced its tile before the second pick starts, which also
        // keeps the expected indices fixed.
        QTRY_VERIFY_WITH_TIMEOUT(item("mediaTile_5"), 60000);
        pick(photo("dunes.png", QColor(210, 180, 120)));
        QTRY_VERIFY_WITH_TIMEOUT(item("mediaTile_6"), 60000);
        QStringList names;
        for (int i = 0; i < 7; ++i)
            names.append(item("mediaTile_" + QString::number(i))->property("name").toString());
        QVERIFY2(names.contains("pier.jpg") && names.contains("dunes.png"), qPrintable(names.join(", ")));
        screenshot("import-picked");
    }

    // A damaged photo is kept and the report says so; its tile is a placeholder whose button opens
    // its information with the reason. A phone's HEIC beside it shows its picture.
    void aDamagedPhotoIsKeptAsAPlaceholder()
    {
        // QFile::copy() does not overwrite and returns false if the target exists, so these names
        // must not have been used by an earlier test.
        QVERIFY(QFile::copy(QUELVIO_MEDIA_FIXTURES "/truncated.jpg", m_files.filePath("cut.jpg")));
        QVERIFY(QFile::copy(QUELVIO_MEDIA_FIXTURES "/camera-portrait.heic", m_files.filePath("IMG_0002.HEIC")));
        const QList<QUrl> urls{QUrl::fromLocalFile(m_files.filePath("cut.jpg")), QUrl::fromLocalFile(m_files.filePath("IMG_0002.HEIC"))};
        dragIn(urls);
        drop(urls);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("importMessageText")), 60000);
        QVERIFY(withProperty(m_window->contentItem(), "text", "A file was added without a picture"));
        // The blank line right before cut.jpg makes it the first entry and the end of the text
        // makes it the last, so the HEIC cannot be listed with it.
        QVERIFY(item("importMessageText")->property("text").toString().endsWith("\n\ncut.jpg: the picture is cut short; the end of the file is missing"));
        screenshot("import-without-picture");
        QTest::keyClick(m_window, Qt::Key_Escape);

        // Finds a tile by name, as its index depends on the layout. Indices run without gaps from
        // 0, so the first one missing ends the search.
        const auto tileNamed = [this](const QString &name) -> QQuickItem * {
            for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i) {
                if (tile->property("name").toString() == name)
                    return tile;
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(tileNamed("cut.jpg") && tileNamed("IMG_0002.HEIC"), 30000);
        QQuickItem *placeholder = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((placeholder = findIn(tileNamed("cut.jpg"), "unreadablePlaceholder")) && placeholder->isVisible(), 30000);
        // In QML, 1 is the value of Image.Ready: the picture has been loaded, not merely
        // requested.
        QTRY_COMPARE_WITH_TIMEOUT(findIn(tileNamed("IMG_0002.HEIC"), "thumbnailPicture")->property("status").toInt(), 1, 30000);
        screenshot("import-tiles-without-picture");
        QuelvioTest::clickWhenSettled(m_window, findIn(tileNamed("cut.jpg"), "unreadableInfo"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("infoUnreadable")), 30000);
        screenshot("import-info-without-picture");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("infoUnreadable")), 10000);

        // Chosen and opened with Enter, it shows its information too, not an empty preview.
        const QRectF tile = sceneArea(tileNamed("cut.jpg"));
        // Twelve pixels below the top edge, away from the middle of the tile. A click on its
        // information button would open the same panel by itself, and the Enter key below would
        // prove nothing.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(int(tile.center().x()), int(tile.top() + 12)));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("infoUnreadable")), 30000);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("infoUnreadable")), 10000);
    }

    void cleanupTestCase()
    {
        // Destroys the window and its QML first, so warnings given while they are torn down can be
        // among those checked.
        m_engine.reset();
        // Of the import's own screens: while the key is locked on purpose, tiles have no pictures.
        const QStringList own = m_warnings->seen().filter(QRegularExpression("Import|MediaBrowser\\.qml|BrowserHeader\\.qml"));
        QVERIFY2(own.isEmpty(), qPrintable(own.join('\n')));
    }
};

// Supplies main(), which runs the slots above. The moc file is included after it because a class
// with Q_OBJECT is declared in this source file itself.
QTEST_MAIN(TestImportScreen)
#include "tst_import_screen.moc"
