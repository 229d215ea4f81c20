/*
 * Checks the order in which the browser shows items and how a sorted list is cut into pages. Items
 * are made in memory with chosen names and dates, passed through the sorting or the timeline
 * split, and compared by name alone. Paging is tested on plain lists of integers, since only
 * lengths matter there. Nothing is loaded and no event loop is needed.
 */
#include "browser/MediaSorting.h"
#include "browser/Paging.h"
#include "timeline/TimelineContent.h"

#include <QtTest/QtTest>

namespace {

// Both dates are optional because a missing date is a case of its own: taken is preferred,
// modified is the substitute, and an item with neither counts as undated.
MediaItem item(const QString &name, std::optional<QDateTime> taken = std::nullopt,
               std::optional<QDateTime> modified = std::nullopt, bool isFolder = false)
{
    return MediaItem({.name = name, .path = "demo/" + name, .url = "asset:" + name, .isFolder = isFolder,
                      .modified = modified, .taken = taken});
}

QStringList names(const QList<MediaItem> &items)
{
    QStringList list;
    for (const MediaItem &i : items)
        list << i.name();
    return list;
}

// The fixed moment from which the tests derive their dates, so that distances such as addDays(3)
// decide the order and not the current time.
const QDateTime may(QDate(2024, 5, 3), QTime(9, 0));

} // namespace

// Lets the enum be used as a test data column and read back with QFETCH.
Q_DECLARE_METATYPE(MediaSortOption)

class TestMediaSorting : public QObject {
    Q_OBJECT
private slots:
    void sortOptions_data()
    {
        QTest::addColumn<MediaSortOption>("option");
        QTest::addColumn<QStringList>("expected");
        // Folders first; "b" and "B.jpg" show names compare in lower case; "same*" share a moment.
        QTest::newRow("name ascending") << MediaSortOption::nameAscending
                                        << QStringList{"a dir", "Z dir", "B.jpg", "c.jpg", "same1.jpg", "same2.jpg", "undated.jpg", "x.jpg"};
        // Folders stay ahead of files in both directions; only the order inside each group is
        // reversed.
        QTest::newRow("name descending") << MediaSortOption::nameDescending
                                         << QStringList{"Z dir", "a dir", "x.jpg", "undated.jpg", "same2.jpg", "same1.jpg", "c.jpg", "B.jpg"};
        // "x.jpg" comes first among the files because its taken date, a year earlier, wins over
        // its modified date, a year later. "B.jpg" has only a modified date, one day after the
        // shared moment, and so lands between "same2.jpg" and "c.jpg".
        QTest::newRow("date ascending: undated last, ties by name")
            << MediaSortOption::dateAscending
            << QStringList{"Z dir", "a dir", "x.jpg", "same1.jpg", "same2.jpg", "B.jpg", "c.jpg", "undated.jpg"};
        // The exact reverse within each group, ties included: "same2.jpg" now precedes
        // "same1.jpg", and undated items move to the front.
        QTest::newRow("date descending: undated first")
            << MediaSortOption::dateDescending
            << QStringList{"a dir", "Z dir", "undated.jpg", "c.jpg", "B.jpg", "same2.jpg", "same1.jpg", "x.jpg"};
    }

    void sortOptions()
    {
        QFETCH(MediaSortOption, option);
        QFETCH(QStringList, expected);
        const QList<MediaItem> source{
            item("c.jpg", may.addDays(3)),
            item("Z dir", std::nullopt, may.addDays(-9), true),
            item("same2.jpg", may),
            item("undated.jpg"),
            item("B.jpg", std::nullopt, may.addDays(1)), // modified stands in for a missing taken date
            item("a dir", std::nullopt, std::nullopt, true),
            item("same1.jpg", may),
            item("x.jpg", may.addYears(-1), may.addYears(1)),
        };
        QCOMPARE(names(sortedForBrowser(source, option)), expected);
    }

    // Names agree on their first twelve lower-cased code units, or one is a prefix of another.
    void namesCompareByLowerCasedCodeUnits()
    {
        // Digits are not read as numbers: "10" sorts before "2" because '1' is less than '2', and
        // "1.jpg" before "10.jpg" because '.' is less than '0'. The accented é has a higher code
        // unit than 'z', so it ends up last.
        const QList<MediaItem> source{item("Holiday photo 2.jpg"), item("holiday photo 10.jpg"), item("Éclair.jpg"),
                                      item("zebra.jpg"), item("abc"), item("ABCD"), item("holiday photo 1.jpg")};
        QCOMPARE(names(sortedForBrowser(source, MediaSortOption::nameAscending)),
                 QStringList({"abc", "ABCD", "holiday photo 1.jpg", "holiday photo 10.jpg", "Holiday photo 2.jpg",
                              "zebra.jpg", "Éclair.jpg"}));
    }

    void timelineTakesFoldersByNameThenDays()
    {
        // Unlike the descending date sort, the timeline puts undated files at the end, after the
        // oldest day.
        const QList<MediaItem> source{item("old.jpg", may.addDays(-1)), item("b dir", {}, {}, true), item("new.jpg", may),
                                      item("undated.jpg"), item("A dir", {}, {}, true)};
        const TimelineSource parts = splitForTimeline(source);
        TimelineContent content;
        content.update(parts.folders, parts.files, parts.files);
        QCOMPARE(names(content.items()), QStringList({"A dir", "b dir", "new.jpg", "old.jpg", "undated.jpg"}));
    }

    void paging_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<int>("shown");
        // The page count never drops to zero, so page 0 is valid even for an empty list.
        QTest::newRow("empty view has one page") << 0 << 20 << 0 << 1 << 0 << 0;
        // 250 items at 100 to a page need three pages; page 2 starts at item 200 and holds the
        // last 50.
        QTest::newRow("last page is partial") << 250 << 100 << 2 << 3 << 2 << 50;
        QTest::newRow("page beyond the last shows the last") << 250 << 100 << 7 << 3 << 2 << 50;
        // 200 divides evenly by 100, so there must be no empty third page.
        QTest::newRow("exact fit") << 200 << 100 << 1 << 2 << 1 << 100;
    }

    void paging()
    {
        QFETCH(int, items);
        QFETCH(int, size);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(int, shownPage);
        QFETCH(int, shown);
        QList<int> list(items);
        QCOMPARE(Paging::pageCount(list.size(), size), pages);
        QCOMPARE(Paging::clampPage(page, pages), shownPage);
        QCOMPARE(Paging::pageOf(list, shownPage, size).size(), shown);
        // The page count is also the first index past the end: with 250 items, page 3 would start
        // at 300 and has to come back empty rather than read out of range.
        QVERIFY(Paging::pageOf(list, pages, size).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMediaSorting)
#include "tst_mediasorting.moc"
