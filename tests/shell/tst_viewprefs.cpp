/*
 * Checks how ViewPrefs reads its four choices from QSettings, and how its setters save them and
 * emit changed(). The settings are cleared before each test and row, so a new ViewPrefs starts
 * from the defaults. Tests put values in the store or call setters, then compare the getters, the
 * number of signals and what was stored.
 */
#include "shell/ViewPrefs.h"

#include <QtCore/QSettings>
#include <QtTest/QtTest>

class TestViewPrefs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("QuelvioTest");
        QCoreApplication::setApplicationName("tst_viewprefs");
    }

    void init() { QSettings().clear(); }

    void load_data()
    {
        // Maps settings keys to raw values, so a row can leave keys out or hold values that no
        // setter would write.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("viewMode");
        QTest::addColumn<QString>("sortOption");
        QTest::addColumn<QString>("tileSize");
        QTest::addColumn<int>("itemsPerPage");
        QTest::newRow("empty store gives the defaults") << QVariantMap{} << "grid" << "nameAscending" << "medium" << 20;
        QTest::newRow("stored values") << QVariantMap{{ViewPrefs::viewModeKey, "list"},
                                                      {ViewPrefs::sortOptionKey, "dateDescending"},
                                                      {ViewPrefs::tileSizeKey, "large"},
                                                      {ViewPrefs::itemsPerPageKey, 200}}
                                       << "list" << "dateDescending" << "large" << 200;
        // Each bad value falls back to its own default: "tiles" is no view mode, "DateDescending"
        // differs in its first letter's case, the tile size is empty and 30 is not a page size on
        // offer.
        QTest::newRow("names that are not values are ignored")
            << QVariantMap{{ViewPrefs::viewModeKey, "tiles"},
                           {ViewPrefs::sortOptionKey, "DateDescending"},
                           {ViewPrefs::tileSizeKey, ""},
                           {ViewPrefs::itemsPerPageKey, 30}}
            << "grid" << "nameAscending" << "medium" << 20;
        QTest::newRow("a page size that is not a number") << QVariantMap{{ViewPrefs::itemsPerPageKey, "fifty"}}
                                                         << "grid" << "nameAscending" << "medium" << 20;
    }

    void load()
    {
        QFETCH(QVariantMap, stored);
        QSettings settings;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(it.key(), it.value());
        // Hands the values over to the store before ViewPrefs reads it.
        settings.sync();

        ViewPrefs prefs;
        QSignalSpy changed(&prefs, &ViewPrefs::changed);
        QCoro::waitFor(prefs.load());
        // Loading emits one signal for all four values together, and does so even when the store
        // is empty and the defaults stay.
        QCOMPARE(changed.count(), 1);
        // QTEST compares with the column of that name in the current row.
        QTEST(prefs.viewModeName(), "viewMode");
        QTEST(prefs.sortOptionName(), "sortOption");
        QTEST(prefs.tileSizeName(), "tileSize");
        QTEST(prefs.itemsPerPage(), "itemsPerPage");
    }

    // The keys step the tile size one size at a time, and stop at either end without a change.
    void tileSizeStepsWithinItsSizes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("to");
        QTest::newRow("bigger") << "small" << 1 << "medium";
        QTest::newRow("bigger again") << "medium" << 1 << "large";
        QTest::newRow("largest stays") << "large" << 1 << "large";
        QTest::newRow("smaller") << "large" << -1 << "medium";
        QTest::newRow("smallest stays") << "small" << -1 << "small";
    }
    void tileSizeStepsWithinItsSizes()
    {
        QFETCH(QString, from);
        QFETCH(int, step);
        QFETCH(QString, to);
        ViewPrefs prefs;
        // Set before the spy exists, so the signal this may cause is not counted below.
        prefs.setTileSizeName(from);
        QSignalSpy changed(&prefs, &ViewPrefs::changed);
        prefs.stepTileSize(step);
        QCOMPARE(prefs.tileSizeName(), to);
        // A step beyond either end changes nothing and must stay silent: "large" with step 1 gives
        // no signal, "small" with step 1 gives one.
        QCOMPARE(changed.count(), from == to ? 0 : 1);
        // The fallback is the default size, for a store without that key.
        QCOMPARE(QSettings().value(ViewPrefs::tileSizeKey, "medium").toString(), to);
    }

    void settersNotifyAndPersist()
    {
        ViewPrefs prefs;
        QSignalSpy changed(&prefs, &ViewPrefs::changed);
        // A new ViewPrefs already has this value. Neither call may emit or write, so both keys
        // must still be absent from the store.
        prefs.setSortOption(MediaSortOption::nameAscending); // already chosen
        prefs.setItemsPerPage(30);                           // not offered
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QSettings().contains(ViewPrefs::sortOptionKey));
        QVERIFY(!QSettings().contains(ViewPrefs::itemsPerPageKey));

        prefs.setViewMode(MediaViewMode::list);
        prefs.setSortOption(MediaSortOption::dateAscending);
        prefs.setTileSize(MediaTileSize::small);
        prefs.setItemsPerPage(50);
        // One signal for each of the four setters, as each value differs from its default.
        QCOMPARE(changed.count(), 4);

        // A second object has none of the first one's state, so after load() its values can only
        // come from the store.
        ViewPrefs reloaded;
        QCoro::waitFor(reloaded.load());
        QCOMPARE(reloaded.viewMode(), MediaViewMode::list);
        QCOMPARE(reloaded.sortOption(), MediaSortOption::dateAscending);
        QCOMPARE(reloaded.tileSize(), MediaTileSize::small);
        QCOMPARE(reloaded.itemsPerPage(), 50);
        // Stored by name rather than by number, so the order of the enum's values does not matter
        // to saved settings.
        QCOMPARE(QSettings().value(ViewPrefs::sortOptionKey).toString(), QString("dateAscending"));
    }
};

QTEST_GUILESS_MAIN(TestViewPrefs)
#include "tst_viewprefs.moc"
