// The Albums section of the real application, on the demonstration library: albums made, renamed
// and deleted with the keyboard through their dialogs, hearts on the album tiles, the message
// dialogs; photographed at each step.
#include "QmlWarnings.h"
#include "QuickItems.h"

#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtCore/QSettings>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

using QuelvioTest::findIn;
using QuelvioTest::findItem;
using QuelvioTest::shown;

namespace {

// How long the result of a click may take on a loaded machine.
constexpr int settleMs = 20000;

} // namespace

// One running application serves the whole class, and Qt Test runs the slots in the order they are
// declared. The album "Road trip" made in createsAnAlbumWithTheKeyboard is the one the refusal,
// rename and delete tests then work on, so moving one of these, or running it alone, takes away
// what it needs.
class TestAlbumsScreen : public QObject {
    Q_OBJECT
private slots:
    // When a check in here fails, Qt Test skips the tests that follow, so they can rely on a
    // window that is exposed, at rest and showing the albums section.
    void initTestCase()
    {
        // Collecting starts before the application is loaded, so that warnings from its first QML
        // count in noQmlWarnings too.
        m_warnings.emplace();
        QStandardPaths::setTestModeEnabled(true);
        // A QSettings made without arguments finds its store through these two names, so they are
        // set before the first one is used.
        QCoreApplication::setOrganizationName("Quelvio");
        QCoreApplication::setApplicationName("Quelvio");
        // Settings outlive the process: viewOptionsApplyAtOnce, for example, leaves 50 items per
        // page behind. They are emptied and then given known values before the application starts
        // and reads them.
        QSettings().clear();
        QSettings().setValue("quelvio.themeMode", "light");
        QSettings().setValue("quelvio.defaultServer", "https://pods.example.invalid/");
        QSettings().sync();
        QDir().mkpath(QUELVIO_SCREENSHOTS);

        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        // resolve gives back an untyped address, or null when the library has no such symbol. The
        // compiler cannot compare this cast with the real function, so a change to its signature
        // has to be repeated here by hand.
        const auto start = reinterpret_cast<bool (*)(QQmlApplicationEngine *)>(m_library.resolve("quelvioAppStart"));
        QVERIFY(start);
        QVERIFY(start(&m_engine));
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(m_window, "mediaTile_0"), 30000);
        // The first tile can exist while the screens are still changing over, so the rail is
        // clicked only once that change has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(m_window, "screens")->property("busy").toBool(), 30000);
        click(findItem(m_window, "railEntry2"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "albumRow_Around the World")), settleMs);
    }

    void showsTheDemonstrationAlbums()
    {
        // Rows, strips and buttons carry the album's name in their object names. A rename
        // therefore changes which lookups find something, and the later tests use that to tell the
        // old row from the new one.
        QQuickItem *row = findItem(m_window, "albumRow_Nobel Laureates");
        QVERIFY(shown(row));
        QVERIFY(findIn(row, "albumSubtitle")->property("text").toString().endsWith(" items"));
        QVERIFY(shown(findIn(findItem(m_window, "albumStrip_Around the World"), "mediaTile_0")));
        save("albums-list");
        // Collapsing hides the strip; the row remembers it.
        click(findItem(m_window, "albumExpand_Nobel Laureates"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(findItem(m_window, "albumStrip_Nobel Laureates")), settleMs);
        // Opened again not only to test the way back: tilesOfAStripSelectAndCarryHearts later
        // looks for a tile in this strip.
        click(findItem(m_window, "albumExpand_Nobel Laureates"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "albumStrip_Nobel Laureates")), settleMs);
    }

    void createsAnAlbumWithTheKeyboard()
    {
        openCreateDialog();
        // Creating and renaming share one dialog, told apart here by its title and by the text on
        // its submit button.
        QCOMPARE(popup("albumNameDialog")->property("title").toString(), QString("Create new album"));
        QCOMPARE(findItem(m_window, "nameDialogSubmit")->property("text").toString(), QString("Create"));
        QuelvioTest::typeText(m_window, "Road trip");
        // "Road trip" has nine characters with its space, so "9/128" shows that the whole name has
        // arrived before Return submits it.
        QTRY_COMPARE_WITH_TIMEOUT(findItem(m_window, "nameDialogCounter")->property("text").toString(), QString("9/128"), settleMs);
        save("albums-create-dialog");
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "albumRow_Road trip")), settleMs);
        QTRY_VERIFY_WITH_TIMEOUT(!open("albumNameDialog"), settleMs);
        QCOMPARE(findIn(findItem(m_window, "albumRow_Road trip"), "albumSubtitle")->property("text").toString(), QString("0 items"));
        QVERIFY(shown(findItem(m_window, "albumEmpty_Road trip")));
        save("albums-created");
    }

    // The name dialog stays open under the message, and Escape leaves both without a change.
    void refusesAReservedOrTakenName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("reserved") << "favourites" << "Favourites is the album your favourites go into, so no other album can be called that.";
        // The case differs from the album's on purpose: names are compared without regard to case,
        // while the message quotes the spelling of the existing album. This row needs the album
        // that createsAnAlbumWithTheKeyboard made.
        QTest::newRow("taken") << "road TRIP" << "There is already an album called \"Road trip\".";
    }

    void refusesAReservedOrTakenName()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Taken before the dialog opens and compared at the end, so that a refused name can
        // neither add a row nor change one.
        const QStringList before = albumRows();
        openCreateDialog();
        QuelvioTest::typeText(m_window, name);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "errorDialogMessage")), settleMs);
        QCOMPARE(findItem(m_window, "errorDialogTitle")->property("text").toString(), QString("That name cannot be used"));
        QCOMPARE(findItem(m_window, "errorDialogMessage")->property("text").toString(), message);
        QVERIFY(open("albumNameDialog"));
        save("albums-name-refused-" + QString(QTest::currentDataTag()));
        // Two dialogs are open at this point. The first Escape may close only the message on top,
        // which is why the name dialog is checked again before the second.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!open("errorDialog"), settleMs);
        QVERIFY(open("albumNameDialog"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!open("albumNameDialog"), settleMs);
        QCOMPARE(albumRows(), before);
    }

    void renamesAnAlbum()
    {
        click(findItem(m_window, "renameAlbum_Road trip"));
        QTRY_VERIFY_WITH_TIMEOUT(fieldHasFocus(), settleMs);
        QCOMPARE(popup("albumNameDialog")->property("title").toString(), QString("Rename album"));
        QCOMPARE(findItem(m_window, "nameDialogNote")->property("text").toString(), QString("Currently called \"Road trip\"."));
        QCOMPARE(findItem(m_window, "nameDialogField")->property("text").toString(), QString("Road trip"));
        save("albums-rename-dialog");
        // Unchanged: closes with nothing to do.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!open("albumNameDialog"), settleMs);
        QVERIFY(shown(findItem(m_window, "albumRow_Road trip")));

        click(findItem(m_window, "renameAlbum_Road trip"));
        QTRY_VERIFY_WITH_TIMEOUT(fieldHasFocus(), settleMs);
        // End puts the cursor behind the old name and drops any selection, so the typed text is
        // appended: "Road trip" and " 2024" give "Road trip 2024". Without it the typing could
        // replace the name.
        QTest::keyClick(m_window, Qt::Key_End);
        QuelvioTest::typeText(m_window, " 2024");
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "albumRow_Road trip 2024")), settleMs);
        QVERIFY(!findItem(m_window, "albumRow_Road trip"));
        // The new row can appear before the working dialog has gone. Waiting for that keeps the
        // dialog out of the way of the next test's first click.
        QTRY_VERIFY_WITH_TIMEOUT(!open("workingDialog"), settleMs);
    }

    void deletesAnAlbumAfterAsking()
    {
        click(findItem(m_window, "deleteAlbum_Road trip 2024"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "confirmMessage")), settleMs);
        QCOMPARE(popup("confirmDialog")->property("title").toString(), QString("Delete this album?"));
        QCOMPARE(findItem(m_window, "confirmMessage")->property("text").toString(),
                 QString("\"Road trip 2024\" will be deleted. The photos and videos in it stay in your Pod and in any other album they belong to."));
        save("albums-delete-confirm");
        // Escape keeps the album.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!open("confirmDialog"), settleMs);
        QVERIFY(shown(findItem(m_window, "albumRow_Road trip 2024")));

        click(findItem(m_window, "deleteAlbum_Road trip 2024"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "confirmDelete")), settleMs);
        // Return goes to whatever has the focus, so the key is held back until the delete button
        // has it. Being shown is not enough.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->activeFocusItem(), findItem(m_window, "confirmDelete"), settleMs);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(m_window, "albumRow_Road trip 2024"), settleMs);
        QCOMPARE(albumRows(), (QStringList{"albumRow_Around the World", "albumRow_Nobel Laureates"}));
    }

    // A tile of a strip is selected within its album, and its heart toggles at once.
    void tilesOfAStripSelectAndCarryHearts()
    {
        // The rows were rebuilt by the deletion before: wait until they are at rest.
        QTest::qWait(500);
        QQuickItem *tile = findIn(findItem(m_window, "albumStrip_Around the World"), "mediaTile_0");
        QVERIFY(shown(tile));
        click(tile);
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("selected").toBool(), settleMs);
        QVERIFY(shown(findIn(tile, "removeFromAlbum_0")));
        // The starting state is read, not assumed, and the heart is pressed twice, so the photo
        // ends as it began.
        const bool favourite = tile->property("favourite").toBool();
        click(findIn(tile, "tileHeart"));
        QTRY_COMPARE_WITH_TIMEOUT(tile->property("favourite").toBool(), !favourite, settleMs);
        save("albums-tile-heart");
        click(findIn(tile, "tileHeart"));
        QTRY_COMPARE_WITH_TIMEOUT(tile->property("favourite").toBool(), favourite, settleMs);
        // The same photo in the other album is not selected there.
        QQuickItem *other = findIn(findItem(m_window, "albumStrip_Nobel Laureates"), "mediaTile_0");
        QVERIFY(other && !other->property("selected").toBool());
        // Removed, the photo leaves this album's strip only.
        QQuickItem *subtitle = findIn(findItem(m_window, "albumRow_Around the World"), "albumSubtitle");
        // Takes the number in front of the first space: "12 items" gives 12, and after the removal
        // "11 items" is expected.
        const int before = subtitle->property("text").toString().section(' ', 0, 0).toInt();
        click(findIn(tile, "removeFromAlbum_0"));
        QTRY_COMPARE_WITH_TIMEOUT(subtitle->property("text").toString(), QString("%1 items").arg(before - 1), settleMs);
    }

    // Calls the dialogs directly instead of going through an album operation, so that the test
    // itself decides when the work ends and can look at the dialog while it is still going on.
    void workingAndErrorDialogsForEveryFlow()
    {
        QObject *dialogs = findItem(m_window, "browserDialogs");
        QVERIFY(dialogs);
        // The working dialog stays until its operation says it is done, then hands on the result.
        QJSEngine *engine = qjsEngine(dialogs);
        QJSValue work = engine->newObject();
        // The outer function is called at once and ties the inner one to the work object. When the
        // dialog starts the operation, its done callback is kept in work.done for the test to
        // call; the next function likewise puts the result in work.result.
        const QJSValue operation = engine->evaluate("(function (work) { return function (done) { work.done = done } })").call({work});
        const QJSValue then = engine->evaluate("(function (work) { return function (result) { work.result = result } })").call({work});
        // Untyped parameters of a QML function are QVariants to C++, so the arguments are wrapped
        // as such, the two script functions included.
        QMetaObject::invokeMethod(dialogs, "showWorking", Q_ARG(QVariant, "Renaming..."), Q_ARG(QVariant, QVariant::fromValue(operation)),
                                  Q_ARG(QVariant, 0), Q_ARG(QVariant, "Albums"), Q_ARG(QVariant, QVariant::fromValue(then)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "workingMessage")), settleMs);
        // Neither Escape nor a tap outside closes it.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(5, 5));
        // Nothing signals that a dialog has not closed, so a fixed wait gives a wrong close the
        // time to happen before the check.
        QTest::qWait(300);
        QVERIFY(shown(findItem(m_window, "workingMessage")));
        save("dialog-working");
        work.property("done").call({"finished"});
        // The second call must have no effect: the result stays "finished" and does not become
        // "again".
        work.property("done").call({"again"});
        QTRY_VERIFY_WITH_TIMEOUT(!open("workingDialog"), settleMs);
        QTRY_COMPARE_WITH_TIMEOUT(work.property("result").toString(), QString("finished"), settleMs);

        QMetaObject::invokeMethod(dialogs, "showErrorDialog", Q_ARG(QVariant, "Could not save your albums"),
                                  Q_ARG(QVariant, "Albums are kept as files in your Pod, and the file could not be written.\n\n<b>not bold</b>"),
                                  Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "errorClose")), settleMs);
        save("dialog-error");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!open("errorDialog"), settleMs);
    }

    void viewOptionsApplyAtOnce()
    {
        QObject *dialogs = findItem(m_window, "browserDialogs");
        QMetaObject::invokeMethod(dialogs, "showViewOptionsDialog", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "tileSizeChoice")), settleMs);
        save("dialog-view-options");
        click(findItem(m_window, "itemsPerPage_50"));
        // The value is in the settings while the dialog is still open, so a choice takes effect
        // without being confirmed.
        QTRY_COMPARE_WITH_TIMEOUT(QSettings().value("quelvio.itemsPerPage").toInt(), 50, settleMs);
        click(findItem(m_window, "viewOptionsMode_list"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(findItem(m_window, "tileSizeChoice")), settleMs);
        click(findItem(m_window, "viewOptionsMode_grid"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(m_window, "tileSizeChoice")), settleMs);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!open("viewOptionsDialog"), settleMs);
    }

    // Judges everything collected since initTestCase, so it has to stay behind the tests whose
    // warnings it should count.
    void noQmlWarnings()
    {
        QVERIFY2(m_warnings->seen().isEmpty(), qPrintable(m_warnings->seen().join('\n')));
    }

private:
    // A wait that fails here marks the test as failed but returns only from this helper; the
    // calling test carries on.
    void openCreateDialog()
    {
        click(findItem(m_window, "createAlbum"));
        QTRY_VERIFY_WITH_TIMEOUT(fieldHasFocus(), settleMs);
    }

    // Dialogs are popups: not items of the scene, but objects of the window.
    QObject *popup(const QString &name) { return m_window->findChild<QObject *>(name); }
    // A name that finds no object counts as closed. Waiting for !open(...) therefore also succeeds
    // when the dialog has not been made or its name is misspelt.
    bool open(const QString &name) { return popup(name) && popup(name)->property("visible").toBool(); }

    bool fieldHasFocus()
    {
        QQuickItem *field = findItem(m_window, "nameDialogField");
        return field && m_window->activeFocusItem() == field;
    }

    // Gathers the object names of the rows in view, so the albums section must be open. Sorting
    // makes two lists comparable whatever order the items come in.
    QStringList albumRows()
    {
        QStringList rows;
        QQuickItem *list = findItem(m_window, "albumList");
        // The lambda calls itself, which needs a named std::function captured by reference. It
        // follows childItems, the visual tree, because an item's visual parent need not be its
        // QObject parent.
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName().startsWith("albumRow_") && shown(item))
                rows.append(item->objectName());
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(list);
        rows.sort();
        return rows;
    }

    void click(QQuickItem *item) { QuelvioTest::clickWhenSettled(m_window, item, settleMs); }

    void save(const QString &name)
    {
        QTest::qWait(200); // let asynchronous pictures arrive
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QString(QUELVIO_SCREENSHOTS) + "/" + name + ".png"));
    }

    // Members are destroyed in reverse order, so the engine goes while the library handle and this
    // collector still exist.
    std::optional<QuelvioTest::QmlWarnings> m_warnings;
    QLibrary m_library{QUELVIO_APP_LIBRARY};
    QQmlApplicationEngine m_engine;
    // Not owned here: the window is a root object of the engine and is deleted with it.
    QQuickWindow *m_window = nullptr;
};

// The application object is made before the test object, as the engine member needs. The moc file
// is included because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestAlbumsScreen)
#include "tst_albumsscreen.moc"
