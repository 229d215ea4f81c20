// The commands of the signed-in browser on its selection, from the keyboard, the context menu and
// the toolbar: selecting, renaming, duplicating, deleting, downloading, sorting.
#include "GrantTestPods.h"
#include "HeadlessBrowser.h"
#include "PodTestServer.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "shell/AppEntry.h"
#include "shell/ModelSet.h"
#include "signin/SolidAuthHandler.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"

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
using QuelvioTest::runTask;
using QuelvioTest::sceneArea;
using QuelvioTest::shown;
using QuelvioTest::typeText;

namespace {

// Used to create the user and then typed at the prompt, so both must be the same text.
const QString securityKey = "actions key";
// An upper limit of one minute. The waits return as soon as their condition holds, so a long limit
// costs time just when something fails.
constexpr int podMs = 60000;

} // namespace

// Signs in once, imports three photos and then works on them with keys, mouse and menus. Results
// are read from the tiles, from the browser's state object, from the settings and, for moves, from
// a fresh listing of the pod. The tests run in the order declared and hand on what they leave:
// apple.jpg stays renamed to apricot.jpg, the theme stays dark until the move test changes it, and
// the Trips folder remains. Qt's checking macros return from the function they stand in, so a
// failed helper does not stop its caller by itself.
class TestMediaActionsScreen : public QObject {
    Q_OBJECT
    GrantTestPods::User m_user;
    // Owner of the window that m_window points to, so that pointer is good just as long as the
    // engine lives.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    // Source folder of the photos to import. Downloads do not go here but to the platform's
    // download folder.
    QTemporaryDir m_files;
    std::optional<QuelvioTest::QmlWarnings> m_warnings;

    QQuickItem *item(const QString &name) const { return findIn(m_window->contentItem(), name); }
    // Found by object name beneath the media browser, which must already be on screen: the result
    // of item() is used without a null check. The same goes for actions().
    QObject *state() const { return item("mediaBrowser")->findChild<QObject *>("browserState"); }
    QObject *actions() const { return item("mediaBrowser")->findChild<QObject *>("mediaActions"); }
    // Read from the browser's state, not counted from tiles, so it holds for the grid and the list
    // alike.
    int selected() const { return state()->property("selectedCount").toInt(); }
    int tiles() const { return state()->property("total").toInt(); }

    void screenshot(const QString &name)
    {
        // Gives fades and repaints time to run before the picture is taken.
        QTest::qWait(400);
        QVERIFY(m_window->grabWindow().save(QStringLiteral(QUELVIO_SCREENSHOTS "/") + name + ".png"));
    }

    void click(const QString &name) { QuelvioTest::clickNamed(m_window, name); }

    // Gives the point 0, 0 when the item is missing, so callers must know that the item is there.
    // Unlike clickTile(), it does not wait for the layout to settle.
    QPoint centreOf(const QString &name)
    {
        QQuickItem *target = item(name);
        return target ? sceneArea(target).center().toPoint() : QPoint();
    }

    // Waits in three stages before clicking: the listing is loaded, no dialog or menu is in the
    // way, and the tile has stopped moving. Each catches a different way for the click to land on
    // something else.
    void clickTile(int index, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        const QString name = "mediaTile_" + QString::number(index);
        QTRY_VERIFY_WITH_TIMEOUT(!state()->property("loading").toBool(), podMs);
        // A dialog still fading out would take the click.
        waitIdle();
        // A tile that a reload is still laying out would take the click elsewhere.
        QRectF area;
        // True when the tile is clickable and lies where it lay at the last try. The area starts
        // empty, so two tries at least are needed: the first stores, say, 20, 100 and fails, the
        // second finds the same rectangle and passes. A tile that cannot be clicked resets the
        // area and the comparison starts over.
        const auto settled = [&] {
            QQuickItem *tile = item(name);
            const QRectF now = QuelvioTest::clickable(tile) ? sceneArea(tile) : QRectF();
            const bool still = !now.isEmpty() && now == area;
            area = now;
            return still;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), podMs);
        // Clicks the rectangle stored by the last try, the one just found to be stable.
        QTest::mouseClick(m_window, button, modifiers, area.center().toPoint());
    }

    // Waits for the names, failing at once with the text of an error dialog that opens instead.
    void expectNames(const QStringList &expected)
    {
        // Ends the wait for either outcome, so that a command that failed is reported at once and
        // not after the full minute.
        const auto done = [&] {
            if (shown(item("errorDialogMessage")))
                return true;
            return names() == expected;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(done(), qPrintable("shown: " + names().join(", ")), podMs);
        // The dialog comes first, as its text explains more than a difference between two lists.
        if (shown(item("errorDialogMessage")))
            QFAIL(qPrintable(item("errorDialogMessage")->property("text").toString()));
        // The names can have changed since the wait ended, so they are compared once more. The
        // expected list must be in the order that names() gives.
        QCOMPARE(names(), expected);
    }

    void key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(m_window, Qt::Key(key), modifiers); }

    QStringList names() const
    {
        // Collects tiles from 0 up to the first index missing. The plain sort goes by character
        // code: capitals come first, so "Trips" precedes "apricot.jpg", and "beach.jpg" precedes
        // "beach_copy.jpg" because a full stop sorts before an underscore. The order on screen is
        // lost on purpose.
        QStringList found;
        for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i)
            found.append(tile->property("name").toString());
        found.sort();
        return found;
    }

    // The preview opened; Escape closes it and gives the page its keys back.
    void closePreview()
    {
        QObject *preview = item("mediaBrowser")->findChild<QObject *>("previewDialog");
        QVERIFY(preview);
        // Waits for opened before sending Escape, then for visible to turn false. On a Qt Quick
        // Controls popup the first becomes true when opening is finished and the second becomes
        // false when closing is finished.
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("opened").toBool(), podMs);
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->property("visible").toBool(), podMs);
    }

    // No dialog open or closing: the page's keys are on again.
    void waitIdle()
    {
        QObject *dialogs = item("mediaBrowser")->findChild<QObject *>("browserDialogs");
        // Four things can hold the page up: an open dialog, a command still working, an import or
        // download report, and a menu. For the menus one entry stands for each kind: Delete for
        // the context menu, Refresh for the toolbar's More menu.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->property("openCount").toInt(), 0, podMs);
        QTRY_VERIFY_WITH_TIMEOUT(actions()->property("working").toString().isEmpty(), podMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("importMessageText")), podMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("menu_context_delete")) && !shown(item("menu_refresh")), podMs);
    }

    // The tile of that name, selected alone.
    void selectOnly(const QString &name)
    {
        waitIdle();
        QObject *keys = item("mediaBrowser")->findChild<QObject *>("mediaKeys");
        // The page's keys must be active before Escape is sent, or the old selection would stay.
        QTRY_VERIFY(keys->property("active").toBool());
        key(Qt::Key_Escape);
        // Starting from nothing selected makes the later count of one mean this tile and no other.
        QTRY_COMPARE(selected(), 0);
        for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i) {
            if (tile->property("name").toString() == name) {
                clickTile(i);
                QTRY_COMPARE(selected(), 1);
                // Returns at the first match. Falling out of the loop means the name is not shown,
                // which fails the test.
                return;
            }
        }
        QFAIL(qPrintable("no tile called " + name));
    }

    void typeNewName(const QString &name)
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("nameDialogField")), podMs);
        item("nameDialogField")->forceActiveFocus();
        // Selects the whole suggested name so that typing replaces it. The extension goes too, so
        // callers pass the full name, as in "apricot.jpg".
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(m_window, name);
    }

    void confirmDelete()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("confirmMessage")), podMs);
        // Clicks once the button has settled, since the dialog may still be moving into place when
        // its message first shows.
        QuelvioTest::clickWhenSettled(m_window, item("confirmDelete"), podMs);
    }

    QUrl photo(const QString &name, const QColor &colour)
    {
        // The circle is centred, as 140 + 100 and 60 + 100 give the middle of 480 by 320.
        // keyboardCommands() checks for this same size in the downloaded copy.
        QImage image(480, 320, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::white, 12));
        painter.drawEllipse(QRect(140, 60, 200, 200));
        painter.end();
        const QString path = m_files.filePath(name);
        image.save(path);
        return QUrl::fromLocalFile(path);
    }

    void openContextMenu(int tile)
    {
        // A right click through clickTile(), so the same waits apply. Any menu opened before must
        // be gone first, or waitIdle() would time out.
        clickTile(tile, {}, Qt::RightButton);
        // Delete is offered for every selection.
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("menu_context_delete")), 10000);
    }

    // The service the running browser itself uses, taken from its models, so the test needs no
    // session of its own.
    std::shared_ptr<PodMediaService> storage() const
    {
        return item("mediaBrowser")->property("models").value<ModelSet *>()->storage();
    }

    // The display names a fresh listing of the pod folder gives.
    QStringList namesInPod(const QString &folder) const
    {
        QStringList found;
        // Asks the pod directly and does not look at the tiles, so a change made just on the
        // screen would not pass.
        for (const MediaItem &listed : runTask(storage()->listFolder(folder)))
            found.append(listed.name());
        found.sort();
        return found;
    }

    void selectNamed(const QStringList &wanted)
    {
        // The first name is clicked alone, which clears what was selected before. The list must
        // therefore hold at least one name.
        selectOnly(wanted.constFirst());
        for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i) {
            // The first name is skipped, being selected already. The others are added with Ctrl,
            // and the count at the end shows that each was found.
            if (wanted.mid(1).contains(tile->property("name").toString()))
                clickTile(i, Qt::ControlModifier);
        }
        QTRY_COMPARE(selected(), int(wanted.size()));
    }

    void themed(const QString &mode)
    {
        // Clicks the toggle until the stored mode is the one wanted, at most three times, and not
        // at all if it is already right. Each click must change the setting before the next, or
        // two quick clicks could be judged by the same old value.
        for (int i = 0; i < 3 && QSettings().value("quelvio.themeMode").toString() != mode; ++i) {
            const QString was = QSettings().value("quelvio.themeMode").toString();
            click("themeToggle");
            QTRY_VERIFY(QSettings().value("quelvio.themeMode").toString() != was);
        }
        QCOMPARE(QSettings().value("quelvio.themeMode").toString(), mode);
    }

    // A command of the open context menu or toolbar menu, chosen with the mouse.
    void choose(const QString &entry)
    {
        // Adds the common prefix, so "context_delete" looks for menu_context_delete and
        // "sort_nameDescending" for menu_sort_nameDescending. The row is looked up at each try,
        // because the menu may still be opening.
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = item("menu_" + entry)) && shown(row), 10000);
        QuelvioTest::clickWhenSettled(m_window, row, 10000);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // keyboardCommands() saves into this folder and expects the picker to suggest it, so it
        // has to exist beforehand.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        // These names choose the storage of each default QSettings made later, here and in the
        // tests, so they come before the first one.
        QCoreApplication::setOrganizationName("Quelvio");
        QCoreApplication::setApplicationName("Quelvio");
        QDir().mkpath(QUELVIO_SCREENSHOTS);
        m_user = GrantTestPods::createUser("actions", securityKey);
        QSettings settings;
        // Clears what an earlier run left, such as a sort order or tile size.
        // tileSizeFromTheKeys(), for one, expects to start at medium.
        settings.clear();
        settings.setValue("quelvio.themeMode", "light");
        settings.setValue("tesmor.skipLogin", false);
        settings.setValue("quelvio.defaultServer", QuelvioTest::podServerBaseUrl().toString());
        settings.setValue("quelvio.loopbackRedirectUri", QuelvioTest::freeRedirectUri());
        settings.sync();

        m_warnings.emplace();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(quelvioAppStart(m_engine.get()));
        // Must be set before the login button is clicked, as that click starts the sign-in.
        SolidAuthHandler::of(m_engine.get()).auth().setBrowser(std::make_shared<QuelvioTest::HeadlessBrowser>(m_user.account.email, m_user.account.password));
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        m_window->resize(1280, 800);
        // Waits for the window to be active, not merely exposed, because these tests depend on
        // keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("loginPanel")), 15000);
        click("loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("securityKeyCard")), 30000);
        QQuickItem *field = item("securityKeyField")->property("field").value<QQuickItem *>();
        field->forceActiveFocus();
        typeText(m_window, securityKey);
        click("securityKeySubmit");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("importDropTarget")) && item("importDropTarget")->isEnabled(), 30000);

        const QList<QUrl> urls{photo("apple.jpg", QColor(170, 40, 40)), photo("beach.jpg", QColor(30, 110, 170)),
                               photo("cedar.jpg", QColor(60, 150, 60))};
        // One point serves for both the drag and the drop, so the files are released where they
        // were brought in.
        const QPointF at = sceneArea(item("browserContent")).center();
        QuelvioTest::dragFilesIn(m_window, at, urls);
        QuelvioTest::dropFiles(m_window, at, urls);
        // The import has finished once the three names are there. Later tests take exactly this
        // set as their start.
        expectNames(QStringList({"apple.jpg", "beach.jpg", "cedar.jpg"}));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // The tiles are drawn for good once their pictures are in: a reload still under way
        // rebuilds them, and a click on a tile going away is lost.
        const auto pictures = [this] {
            // Counts the tiles whose picture is showing. A tile missing in the middle of a reload
            // counts as 0, and the null check keeps the search for its picture from running on
            // nothing.
            int ready = 0;
            for (int i = 0; i < 3; ++i) {
                QQuickItem *tile = item("mediaTile_" + QString::number(i));
                ready += tile && shown(findIn(tile, "thumbnailPicture")) ? 1 : 0;
            }
            return ready;
        };
        QTRY_COMPARE_WITH_TIMEOUT(pictures(), 3, podMs);
    }

    // Click, Ctrl+click, Shift+click, rubber band, Ctrl+A, Escape and the arrows.
    void selectingWithMouseAndKeys()
    {
        // Clears the selection, so the counts below start from 0.
        key(Qt::Key_Escape);
        clickTile(0);
        QTRY_COMPARE(selected(), 1);
        // With one item selected Preview is offered. It disappears as soon as there are two, as
        // checked further down.
        QVERIFY(shown(item("toolbar_delete")) && shown(item("toolbar_download")) && shown(item("toolbar_preview")));
        QVERIFY(!state()->property("multiSelect").toBool());
        screenshot("actions-toolbar-one-selected");

        // Leaves tiles 0 and 2 selected with tile 1 between them free, so the Shift+click that
        // follows has a gap to fill.
        clickTile(2, Qt::ControlModifier);
        QTRY_COMPARE(selected(), 2);
        QVERIFY(state()->property("multiSelect").toBool());
        QVERIFY(!shown(item("toolbar_preview")));
        // Anchored at the tile Ctrl+clicked: Shift+click on the first takes the whole row.
        clickTile(0, Qt::ShiftModifier);
        // The range from 2 back to 0 takes in tile 1 as well, which makes three.
        QTRY_COMPARE(selected(), 3);

        key(Qt::Key_Escape);
        QTRY_COMPARE(selected(), 0);
        key(Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(selected(), 3);
        key(Qt::Key_Escape);

        // The arrows start from the item last clicked.
        clickTile(0);
        QTRY_COMPARE(state()->property("currentIndex").toInt(), 0);
        // From tile 0 Right goes to 1 and selects it alone. Shift+Right then extends to tiles 1
        // and 2, and Left without Shift moves from 2 back to 1 and drops the range.
        key(Qt::Key_Right);
        QTRY_COMPARE(state()->property("currentIndex").toInt(), 1);
        QCOMPARE(selected(), 1);
        key(Qt::Key_Right, Qt::ShiftModifier);
        QTRY_COMPARE(selected(), 2);
        key(Qt::Key_Left);
        QTRY_COMPARE(state()->property("currentIndex").toInt(), 1);
        QCOMPARE(selected(), 1);

    }

    // Enter, Space, double click and the toolbar's Preview all ask for the one preview, and it
    // opens each time.
    void previewIsAskedForOnce()
    {
        // One spy listens through the whole test, so a request sent twice by one action would also
        // upset the counts expected after it.
        QSignalSpy asked(state(), SIGNAL(previewRequested(int)));
        key(Qt::Key_Escape);
        clickTile(1);
        key(Qt::Key_Return);
        QTRY_COMPARE(asked.count(), 1);
        // The argument is the index of the item, here the tile clicked just before.
        QCOMPARE(asked.last().at(0).toInt(), 1);
        closePreview();
        // No new click is needed: the tile is still the current one after the preview closes, so
        // Space acts on it again.
        key(Qt::Key_Space);
        QTRY_COMPARE(asked.count(), 2);
        closePreview();
        click("toolbar_preview");
        QTRY_COMPARE(asked.count(), 3);
        closePreview();
        // Tile 2 was not selected before, so the double click has to carry its own index, as the
        // argument below confirms.
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, centreOf("mediaTile_2"));
        QTRY_COMPARE(asked.count(), 4);
        QCOMPARE(asked.last().at(0).toInt(), 2);
        closePreview();
    }

    void keyboardCommands()
    {
        selectOnly("apple.jpg");
        key(Qt::Key_F2);
        // Typed with the extension because the whole field is replaced. Return then submits the
        // dialog, whereas contextMenuCommands() uses its button.
        typeNewName("apricot.jpg");
        screenshot("actions-rename-dialog");
        key(Qt::Key_Return);
        expectNames(QStringList({"apricot.jpg", "beach.jpg", "cedar.jpg"}));

        selectOnly("beach.jpg");
        key(Qt::Key_D, Qt::ControlModifier);
        // The copy gets its suffix before the extension: beach.jpg gives beach_copy.jpg.
        expectNames(QStringList({"apricot.jpg", "beach.jpg", "beach_copy.jpg", "cedar.jpg"}));

        selectOnly("beach_copy.jpg");
        key(Qt::Key_Delete);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("confirmMessage")), podMs);
        // The full question is compared, so it must name the very file that will be deleted.
        QCOMPARE(item("confirmMessage")->property("text").toString(), QString("\"beach_copy.jpg\" will be removed from your Pod. This cannot be undone."));
        screenshot("actions-delete-question");
        confirmDelete();
        expectNames(QStringList({"apricot.jpg", "beach.jpg", "cedar.jpg"}));

        // Saved where the picker says, under the name it suggests, bytes and all.
        selectOnly("cedar.jpg");
        key(Qt::Key_S, Qt::ControlModifier);
        QObject *picker = nullptr;
        // The picker is created by the page and fetched at each try until it exists and is
        // visible.
        QTRY_VERIFY_WITH_TIMEOUT((picker = item("mediaFlows")->property("filePicker").value<QObject *>()) && picker->property("visible").toBool(), podMs);
        QCOMPARE(picker->property("title").toString(), QString("Save \"cedar.jpg\""));
        screenshot("actions-download-picker");
        const QString target = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath("cedar.jpg");
        // The suggestion joins the download folder and the item's display name. The test accepts
        // it unchanged, so this is also where the file is looked for.
        QCOMPARE(picker->property("selectedFile").toUrl(), QUrl::fromLocalFile(target));
        // Accepts by calling the dialog's own method, which spares the test from finding a button
        // inside it.
        QVERIFY(QMetaObject::invokeMethod(picker, "accept"));
        // The report comes after the file has been written, so it is waited for before the file is
        // opened.
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("importMessageText")), podMs);
        const QString said = item("importMessageText")->property("text").toString();
        QVERIFY2(said.contains(target), qPrintable(said));
        QImage saved(target);
        // An image that is missing or cannot be decoded has an empty size, so this check fails for
        // those as well.
        QCOMPARE(saved.size(), QSize(480, 320));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(item("importMessageText")));
    }

    void contextMenuCommands()
    {
        key(Qt::Key_Escape);
        // Stays at -1 if no tile has the name, which the check after the loop turns into a
        // failure.
        int cedar = -1;
        for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i) {
            if (tile->property("name").toString() == "cedar.jpg")
                cedar = i;
        }
        QVERIFY(cedar >= 0);
        // Nothing is selected at this point, so the menu can act on cedar.jpg just because the
        // right click selects it.
        openContextMenu(cedar);
        // The tile under the pointer is what the menu acts on.
        QTRY_COMPARE(selected(), 1);
        screenshot("actions-context-menu");
        choose("context_duplicate");
        expectNames(QStringList({"apricot.jpg", "beach.jpg", "cedar.jpg", "cedar_copy.jpg"}));

        selectOnly("cedar_copy.jpg");
        // The copy's place depends on the sorting, so its index is read from the state after
        // selectOnly() has clicked it.
        int copy = state()->property("currentIndex").toInt();
        openContextMenu(copy);
        choose("context_rename");
        typeNewName("cypress.jpg");
        QuelvioTest::clickWhenSettled(m_window, item("nameDialogSubmit"), podMs);
        expectNames(QStringList({"apricot.jpg", "beach.jpg", "cedar.jpg", "cypress.jpg"}));

        // Deletes the renamed copy, which brings back the three photos the next tests count on.
        selectOnly("cypress.jpg");
        openContextMenu(state()->property("currentIndex").toInt());
        choose("context_delete");
        confirmDelete();
        expectNames(QStringList({"apricot.jpg", "beach.jpg", "cedar.jpg"}));
        // What was deleted is no longer selected.
        QTRY_COMPARE(selected(), 0);
    }

    // The More and Sort menus; a sort chosen is saved and shown.
    void toolbarMenus()
    {
        waitIdle();
        selectOnly("beach.jpg");
        click("toolbar_more");
        // Refresh is awaited with the others because waitIdle() uses that entry to tell whether
        // this menu is open.
        QTRY_VERIFY(shown(item("menu_rename")) && shown(item("menu_duplicate")) && shown(item("menu_refresh")));
        screenshot("actions-more-menu");
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(item("menu_refresh")));

        // Switches to the list before the Sort button is looked for. The test returns to the grid
        // further down.
        click("viewMode_list");
        QTRY_VERIFY(shown(item("toolbar_sort")));
        click("toolbar_sort");
        QTRY_VERIFY(shown(item("menu_sort_nameDescending")));
        screenshot("actions-sort-menu");
        choose("sort_nameDescending");
        // The choice must reach three places: the saved setting, the label of the button and the
        // rows themselves.
        QTRY_COMPARE(QSettings().value("quelvio.sortOption").toString(), QString("nameDescending"));
        QCOMPARE(actions()->property("sortLabel").toString(), QString("Name: Z to A"));
        // Of apricot, beach and cedar the last in the alphabet now heads the list.
        QTRY_COMPARE(item("mediaRow_0")->property("name").toString(), QString("cedar.jpg"));

        // The theme stays dark after this test. movingToAnotherFolder() takes its first picture in
        // it and then switches back to light.
        click("themeToggle");
        QTRY_COMPARE(QSettings().value("quelvio.themeMode").toString(), QString("dark"));
        click("viewMode_grid");
        selectOnly("beach.jpg");
        click("toolbar_addToAlbum");
        QTRY_VERIFY(shown(item("menu_album_Favourites")));
        screenshot("actions-album-menu-dark");
        key(Qt::Key_Escape);
        openContextMenu(state()->property("currentIndex").toInt());
        screenshot("actions-context-menu-dark");
        key(Qt::Key_Escape);
    }

    // Two photos go into a folder from the context menu, and back from the key; the chooser
    // shows display names, and offers neither the folder the items are in nor a moved folder.
    void movingToAnotherFolder()
    {
        waitIdle();
        const QString root = storage()->rootPath();
        // Builds the folder directly in the pod under a random key and sets its display name
        // separately. Seeing "Trips" on the screen therefore proves that the name was looked up
        // and not taken from the path.
        const QString trips = root + "/" + RandomNames::randomKey();
        runTask(storage()->ensureFolder(storage()->folderUrl(trips)));
        runTask(storage()->names().set(trips, "Trips"));
        // The folder was made without the page's commands, so the page is told to list again.
        QVERIFY(QMetaObject::invokeMethod(actions(), "refresh"));
        expectNames(QStringList({"Trips", "apricot.jpg", "beach.jpg", "cedar.jpg"}));

        // A folder cannot go into itself.
        selectOnly("Trips");
        key(Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("moveFolder_Trips")), podMs);
        QVERIFY(!item("moveFolder_Trips")->isEnabled());
        // The chooser opens on the folder the items are in, so there is nowhere to move to at
        // first.
        QVERIFY(!item("moveHere")->isEnabled());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(item("moveDialog")));

        // Two photos this time: the same Trips entry that was disabled for itself must now be
        // enabled.
        selectNamed({"apricot.jpg", "beach.jpg"});
        openContextMenu(state()->property("currentIndex").toInt());
        // The right click falls on one of the two selected tiles and must keep both, not narrow
        // the selection to that one.
        QCOMPARE(selected(), 2);
        choose("context_move");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("moveFolder_Trips")) && item("moveFolder_Trips")->isEnabled(), podMs);
        // The photos are in the library's own folder already.
        QVERIFY(!item("moveHere")->isEnabled());
        screenshot("actions-move-chooser-dark");
        QuelvioTest::clickWhenSettled(m_window, item("moveFolder_Trips"), podMs);
        // Having stepped into Trips, the chooser shows a folder other than the photos' own, so the
        // move becomes possible.
        QTRY_VERIFY_WITH_TIMEOUT(item("moveHere")->isEnabled(), podMs);
        QTRY_COMPARE(item("moveCrumb_1")->property("text").toString(), QString("/  Trips"));
        QuelvioTest::clickWhenSettled(m_window, item("moveHere"), podMs);
        expectNames(QStringList({"Trips", "cedar.jpg"}));
        // Both ends are checked in the pod itself: the photos have arrived in Trips and, below,
        // have left the library.
        QCOMPARE(namesInPod(trips), QStringList({"apricot.jpg", "beach.jpg"}));
        // The filter keeps names containing ".jpg", which drops the Trips folder from the
        // library's listing.
        QCOMPARE(namesInPod(root).filter(".jpg"), QStringList({"cedar.jpg"}));

        themed("light");
        waitIdle();
        for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i) {
            if (tile->property("name").toString() == "Trips") {
                clickTile(i);
                key(Qt::Key_Return);
                // Needed because Return opens the folder and the tiles are replaced. Going on
                // would walk through the new ones.
                break;
            }
        }
        expectNames(QStringList({"apricot.jpg", "beach.jpg"}));
        // The folder is shown by its name, not by the random name it is stored under.
        QCOMPARE(state()->property("breadcrumbLabels").toStringList(), QStringList({"Trips"}));
        waitIdle();
        key(Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(selected(), 2);
        key(Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("moveFolder_Trips")), podMs);
        // Here the moving is allowed at once: the chooser shows the library while the photos are
        // in Trips.
        QTRY_VERIFY_WITH_TIMEOUT(item("moveHere")->isEnabled(), podMs);
        screenshot("actions-move-chooser-light");
        // Ctrl+Enter moves into the folder shown: the library itself.
        key(Qt::Key_Return, Qt::ControlModifier);
        // The folder on screen is now empty. Emptiness alone could also be a listing not yet
        // loaded, so the pod is asked next.
        expectNames(QStringList());
        QCOMPARE(namesInPod(trips), QStringList());
        QCOMPARE(namesInPod(root).filter(".jpg"), QStringList({"apricot.jpg", "beach.jpg", "cedar.jpg"}));
        // Back to the library, which now holds Trips and three photos. The tests below work with
        // these four items.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf("crumbLibrary"));
        expectNames(QStringList({"Trips", "apricot.jpg", "beach.jpg", "cedar.jpg"}));
    }
    // Ctrl+- and Ctrl++ (or Ctrl+=) step the tiles through their sizes, saved and laid out.
    void tileSizeFromTheKeys()
    {
        waitIdle();
        QObject *keys = item("mediaBrowser")->findChild<QObject *>("mediaKeys");
        // A size shortcut pressed while the page's keys are off would be lost.
        QTRY_VERIFY(keys->property("active").toBool());
        // Gives 0 while the first tile is missing during a new layout. That is why the comparison
        // for the small size also asks for more than 0.
        const auto side = [this] { return item("mediaTile_0") ? item("mediaTile_0")->width() : 0.0; };
        // Reads the stored setting each time. Nothing has been stored before the first change, so
        // medium is supplied as the default.
        const auto size = [] { return QSettings().value("quelvio.tileSize", "medium").toString(); };
        QCOMPARE(size(), QString("medium"));
        QTRY_VERIFY(side() > 0);
        const qreal medium = side();
        key(Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(size(), QString("small"));
        QTRY_VERIFY(side() > 0 && side() < medium);
        key(Qt::Key_Minus, Qt::ControlModifier);
        // Small is the lower end: a further step down must leave the setting as it is.
        QCOMPARE(size(), QString("small"));
        key(Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(size(), QString("medium"));
        // Returning to medium must give exactly the width measured at the start, so the steps may
        // not add up rounding errors.
        QTRY_COMPARE(side(), medium);
        key(Qt::Key_Plus, Qt::ControlModifier);
        QTRY_COMPARE(size(), QString("large"));
        QTRY_VERIFY(side() > medium);
        screenshot("actions-tiles-large");
        // Steps back to medium, so the tests that follow get the usual layout.
        key(Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(size(), QString("medium"));
    }

    // A drag on the background of the timeline, of a folder's grid and of the list selects
    // what it touches; with Ctrl it adds to the selection.
    void rubberBandInEveryLayout()
    {
        const auto drag = [this](QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
            QTest::mousePress(m_window, Qt::LeftButton, modifiers, from);
            // A quarter of the way, rounded to whole pixels, for four moves between press and
            // release. A drag of 10 by 4 gives steps of 3 by 1, so the last move stands at 12, 4,
            // and the release at the exact end corrects it.
            const QPoint step = (to - from) / 4;
            for (int i = 1; i <= 4; ++i)
                QTest::mouseEvent(QTest::MouseMove, m_window, Qt::NoButton, modifiers, from + step * i);
            QTest::mouseRelease(m_window, Qt::LeftButton, modifiers, to);
        };
        const auto rectOf = [this](int index) { return sceneArea(item("mediaTile_" + QString::number(index))).toRect(); };

        // The timeline: from the empty end of the row of today's tiles back over all of them.
        waitIdle();
        key(Qt::Key_Escape);
        QTRY_VERIFY(item("mediaTimeline"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("mediaTile_2")), podMs);
        // The last index is one less than the total, so with four items this is tile 3.
        const QRect last = rectOf(tiles() - 1);
        const QRect area = sceneArea(item("timelineFlickable")).toRect();
        // Starts 8 pixels inside the right edge, level with the last tile, and ends 4 pixels
        // inside the first one. The rectangle between these corners touches the whole row.
        drag(QPoint(area.right() - 8, last.center().y()), rectOf(0).topLeft() + QPoint(4, 4));
        QTRY_COMPARE(selected(), tiles());
        screenshot("actions-band-timeline");
        key(Qt::Key_Escape);
        QTRY_COMPARE(selected(), 0);

        // The list: from below the last row up into the second one; with Ctrl, the band's rows
        // join a row Ctrl+clicked before.
        click("viewMode_list");
        QTRY_VERIFY(shown(item("mediaRow_2")));
        const QRect list = sceneArea(item("mediaList")).toRect();
        // Halfway between the last row and the foot of the list, clear of the page's bar.
        const QRect lastRow = sceneArea(item("mediaRow_" + QString::number(tiles() - 1))).toRect();
        // The start has to lie on empty background, since a press on a row would not begin a band.
        const QPoint below(list.center().x(), (lastRow.bottom() + list.bottom()) / 2);
        drag(below, sceneArea(item("mediaRow_1")).toRect().center());
        // The band runs from below the last row into row 1, so just row 0 is left out: three of
        // four items.
        QTRY_COMPARE(selected(), tiles() - 1);
        screenshot("actions-band-list");
        key(Qt::Key_Escape);
        QTRY_COMPARE(selected(), 0);
        // Selects row 0, which the next band does not touch, so a band that replaced the selection
        // would leave a count of 1 and not 2.
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::ControlModifier, sceneArea(item("mediaRow_0")).toRect().center());
        QTRY_COMPARE(selected(), 1);
        drag(below, lastRow.center(), Qt::ControlModifier);
        QTRY_COMPARE(selected(), 2);
        QVERIFY(state()->property("multiSelect").toBool());
        key(Qt::Key_Escape);
        // Restores the grid, which the next test needs for its timeline.
        click("viewMode_grid");
        QTRY_VERIFY(item("mediaTimeline"));
    }

    // Up and Down move by a row of the timeline, to the nearest tile of the row above or below.
    void upAndDownFollowTheTimelineRows()
    {
        waitIdle();
        // Narrow enough for today's photos to take two rows.
        const QSize wide = m_window->size();
        const auto rows = [this] {
            // Counts distinct top edges: tiles in one row share theirs, so five tiles at 0, 0, 0,
            // 150 and 150 make two rows.
            QSet<int> tops;
            for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i)
                tops.insert(int(tile->y()));
            return int(tops.size());
        };
        m_window->resize(600, wide.height());
        QTRY_VERIFY_WITH_TIMEOUT(rows() >= 2, podMs);
        // A tile of the row above the last one, once the narrower layout has settled.
        QMap<qreal, int> rowStarts;
        // Maps the top of each row to its first tile and passes when two tries in a row agree. The
        // map starts empty, so the first try just stores the layout.
        const auto settled = [&] {
            QMap<qreal, int> now;
            for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i) {
                // Keeps the lowest index of each row, since later tiles with the same top are
                // ignored.
                if (!now.contains(tile->y()))
                    now.insert(tile->y(), i);
            }
            const bool still = now == rowStarts;
            rowStarts = now;
            return still;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), podMs);
        // QMap is ordered by key, so the rows run from top to bottom and two steps back from the
        // end is the last row but one. Row starts of 0, 3 and 6 would give 3. The wait for two
        // rows above makes this step valid.
        const int start = std::prev(rowStarts.cend(), 2).value();
        // Rows as laid out at the moment of asking: the tiles may still change size meanwhile.
        const auto rowOf = [this](int index) {
            // Gives the row of a tile, counted from 0, together with the number of rows. Both come
            // from the same reading of the layout, so they fit each other.
            QList<qreal> tops;
            for (int i = 0; QQuickItem *tile = item("mediaTile_" + QString::number(i)); ++i) {
                if (!tops.contains(tile->y()))
                    tops.append(tile->y());
            }
            // Tops are gathered in the order of the tiles, so they are sorted before a position
            // among them can serve as a row number.
            std::sort(tops.begin(), tops.end());
            return std::pair(int(tops.indexOf(item("mediaTile_" + QString::number(index))->y())), int(tops.size()));
        };
        const auto current = [this] { return state()->property("currentIndex").toInt(); };
        clickTile(start);
        QTRY_COMPARE(current(), start);
        key(Qt::Key_Down);
        // Demands a move of exactly one row down. Which tile of that row is reached is left open.
        QTRY_VERIFY(current() != start && rowOf(current()).first == rowOf(start).first + 1);
        QCOMPARE(selected(), 1);
        // Goes on to the last row if the layout has gained rows since the start was chosen. The
        // limit of ten presses keeps a changing layout from turning this into an endless loop.
        for (int step = 0; rowOf(current()).first < rowOf(current()).second - 1 && step < 10; ++step) {
            const int from = current();
            key(Qt::Key_Down);
            // The next press must start from the new tile, so the move is awaited first.
            QTRY_VERIFY(current() != from);
        }
        const int below = current();
        // The last row goes no further.
        key(Qt::Key_Down);
        QCOMPARE(current(), below);
        key(Qt::Key_Up);
        QTRY_VERIFY(current() != below && rowOf(current()).first == rowOf(below).first - 1);
        const int back = current();
        key(Qt::Key_Down, Qt::ShiftModifier);
        // Shift selects the whole run of indices between the two tiles, both ends included: from 3
        // to 6 that is 4.
        QTRY_COMPARE(selected(), std::abs(below - back) + 1);
        key(Qt::Key_Escape);
        // Gives the window back the width it had before the test.
        m_window->resize(wide);
    }
};

// Provides main() for this test program. The generated moc file follows because the Q_OBJECT class
// lives in this source file and not in a header.
QTEST_MAIN(TestMediaActionsScreen)
#include "tst_media_actions_screen.moc"
