// Which toolbar controls and More menu entries a selection shows, as one table.
#include "browser/MediaToolbarRules.h"

#include <QtTest/QtTest>

using MediaToolbarRules::Selection;
Q_DECLARE_METATYPE(MediaToolbarRules::Selection)

class TestMediaToolbarRules : public QObject {
    Q_OBJECT
private slots:
    // The values of a Selection are, in order: section, selected items, files among them, whether
    // something shared is included, whether files can be removed from the album, and whether
    // sorting is offered. Folders are the difference, so 2 and 1 mean one file and one folder.
    void controlsFollowTheSelection_data()
    {
        QTest::addColumn<Selection>("selection");
        QTest::addColumn<QStringList>("toolbar");
        QTest::addColumn<QStringList>("more");
        const QStringList tail{"multiSelect", "view", "more"};
        // A default Selection behaves like Library with nothing selected, hence "add".
        QTest::newRow("nothing selected")
            << Selection{} << QStringList{"add"} + tail << QStringList{"refresh"};
        QTest::newRow("one file")
            << Selection{LibrarySection::Library, 1, 1}
            << QStringList{"add", "favourite", "addToAlbum", "preview", "download", "share", "delete"} + tail
            << QStringList{"duplicate", "rename", "move", "info", "divider", "refresh"};
        QTest::newRow("one folder")
            << Selection{LibrarySection::Library, 1, 0} << QStringList{"add", "share", "delete"} + tail
            << QStringList{"rename", "move", "divider", "refresh"};
        // One file is enough to keep the favourite, album, download and duplicate commands, while
        // preview, rename and info need a single item. Sharing is not offered for this mix.
        QTest::newRow("a file and a folder")
            << Selection{LibrarySection::Library, 2, 1}
            << QStringList{"add", "favourite", "addToAlbum", "download", "delete"} + tail
            << QStringList{"duplicate", "move", "divider", "refresh"};
        QTest::newRow("one shared file")
            << Selection{LibrarySection::Library, 1, 1, true}
            << QStringList{"add", "favourite", "addToAlbum", "preview", "download", "delete"} + tail
            << QStringList{"info", "divider", "refresh"};
        // What others share is neither renamed nor moved.
        QTest::newRow("one shared folder")
            << Selection{LibrarySection::Library, 1, 0, true} << QStringList{"add", "delete"} + tail << QStringList{"refresh"};
        // A single shared item withdraws share, duplicate and move from the whole selection.
        QTest::newRow("two files, one shared")
            << Selection{LibrarySection::Library, 2, 2, true}
            << QStringList{"add", "favourite", "addToAlbum", "download", "delete"} + tail << QStringList{"refresh"};
        // Albums replaces "add" with "newAlbum", and "sort" slips in between "multiSelect" and
        // "view".
        QTest::newRow("album with files to remove, sorted")
            << Selection{LibrarySection::Albums, 2, 2, false, true, true}
            << QStringList{"newAlbum", "favourite", "addToAlbum", "download", "share", "delete", "removeFromAlbum", "multiSelect", "sort", "view", "more"}
            << QStringList{"duplicate", "move", "divider", "refresh"};
        QTest::newRow("favourites, nothing selected, sorted")
            << Selection{LibrarySection::Favourites, 0, 0, false, false, true} << QStringList{"multiSelect", "sort", "view", "more"}
            << QStringList{"refresh"};
    }
    void controlsFollowTheSelection()
    {
        QFETCH(Selection, selection);
        QFETCH(QStringList, toolbar);
        QFETCH(QStringList, more);
        // Lists are compared in order, so a control in the wrong place fails too.
        QCOMPARE(MediaToolbarRules::toolbar(selection), toolbar);
        QCOMPARE(MediaToolbarRules::moreMenu(selection), more);
    }
};

QTEST_GUILESS_MAIN(TestMediaToolbarRules)
#include "tst_mediatoolbarrules.moc"
