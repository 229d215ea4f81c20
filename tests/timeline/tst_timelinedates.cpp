// Days and memories in a given time zone and on a given day, and the cache that keeps them.
#include "timeline/DayGroups.h"
#include "timeline/Memories.h"
#include "timeline/MemoriesModel.h"
#include "timeline/TimelineContent.h"

#include <QtTest/QtTest>

namespace {

// A clock that stands still: the moment is captured by value, so each call returns the same one.
// The zone is separate from the text, so "2024-06-15T10:00:00Z" with Pacific/Auckland means 22:00
// local time.
TimelineClock clockAt(const QString &isoNow, const QByteArray &zone)
{
    const QDateTime now = QDateTime::fromString(isoNow, Qt::ISODate);
    return {[now] { return now; }, QTimeZone(zone)};
}

// The path and URL derive from the name, so items with different names are different records.
MediaItem taken(const QString &name, const QDateTime &when)
{
    return MediaItem({.name = name, .path = "p/" + name, .url = "u/" + name, .taken = when});
}

MediaItem takenAt(const QString &name, const QString &iso)
{
    return taken(name, QDateTime::fromString(iso, Qt::ISODate));
}

QStringList names(const QList<MediaItem> &items)
{
    QStringList list;
    for (const MediaItem &item : items)
        list << item.name();
    return list;
}

// Puts day and heading into one string, such as "2024-05-03 Fri, 3 May", so that a single
// comparison checks both. A group without a day starts with "none", as in "none Folders".
QStringList days(const QList<TimelineGroup> &groups)
{
    QStringList list;
    for (const TimelineGroup &group : groups)
        list << (group.day ? group.day->toString(Qt::ISODate) : QStringLiteral("none")) + u' ' + group.heading;
    return list;
}

} // namespace

// A function ending in _data fills the rows for the test of the same name, which runs once per
// row. Tests that compare dated headings or memory windows set a fixed clock, so the day they run
// on does not matter.
class TestTimelineDates : public QObject {
    Q_OBJECT
private slots:
    void groupsNewestDayFirstAndUndatedLast()
    {
        // Local time, as no zone is given. Noon leaves room on both sides: six hours later is
        // 18:00 on the same day, and two days earlier is 1 May.
        const QDateTime noon(QDate(2024, 5, 3), QTime(12, 0));
        const QList<MediaItem> items{
            MediaItem({.name = "undated b.jpg"}),
            MediaItem({.name = "b.jpg", .taken = noon}),
            MediaItem({.name = "older.jpg", .modified = noon.addDays(-2)}),
            MediaItem({.name = "A.jpg", .taken = noon}),
            MediaItem({.name = "evening.jpg", .taken = noon.addSecs(6 * 3600)}),
            MediaItem({.name = "Undated a.jpg"}),
        };
        const QList<TimelineGroup> groups = groupByDay(items);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(*groups[0].day, QDate(2024, 5, 3));
        // Same moment: by name, ignoring case.
        QCOMPARE(names(groups[0].items), QStringList({"evening.jpg", "A.jpg", "b.jpg"}));
        // This item has no taken time, only a modified one, and is expected under that date, 1
        // May.
        QCOMPARE(names(groups[1].items), QStringList({"older.jpg"}));
        QCOMPARE(groups[2].heading, QString("Date unknown"));
        QVERIFY(!groups[2].day);
        QCOMPARE(names(groups[2].items), QStringList({"Undated a.jpg", "undated b.jpg"}));
    }

    // A time written in UTC belongs to the day it falls on where the user is.
    void groupsByTheLocalDay_data()
    {
        // The day column has the form that days() produces: the ISO date, a space, then the
        // heading.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("day");
        // Berlin is at UTC+2 in May, so 23:30Z is 01:30 on 4 May.
        QTest::newRow("Z late in the evening, two hours east") << QByteArray("Europe/Berlin") << "2024-05-03T23:30:00Z"
                                                               << "2024-05-04 Sat, 4 May 2024";
        QTest::newRow("Z late in the evening, in UTC") << QByteArray("UTC") << "2024-05-03T23:30:00Z"
                                                       << "2024-05-03 Fri, 3 May 2024";
        // New York is at UTC-4 in May, so 00:30Z is 20:30 on 3 May.
        QTest::newRow("Z just after midnight, four hours west") << QByteArray("America/New_York") << "2024-05-04T00:30:00Z"
                                                                << "2024-05-03 Fri, 3 May 2024";
        // This moment is -1 second from the epoch. Dividing by the length of a day and rounding
        // towards zero would put it on 1 January 1970.
        QTest::newRow("Z before 1970") << QByteArray("UTC") << "1969-12-31T23:59:59Z" << "1969-12-31 Wed, 31 December 1969";
        // In São Paulo the clocks went from 00:00 to 01:00 on 4 November 2018: that day has no
        // midnight, and must still have its photos.
        QTest::newRow("the first hour of a day without midnight") << QByteArray("America/Sao_Paulo")
                                                                  << "2018-11-04T03:00:00Z" << "2018-11-04 Sun, 4 November 2018";
        // Before the change São Paulo is at UTC-3, so 02:59Z is 23:59 on 3 November. One minute
        // later UTC-2 applies, and 03:00Z is 01:00 on the 4th.
        QTest::newRow("the last minute before it") << QByteArray("America/Sao_Paulo") << "2018-11-04T02:59:00Z"
                                                   << "2018-11-03 Sat, 3 November 2018";
    }

    void groupsByTheLocalDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, taken);
        // A zone unknown to the system would otherwise show up as a puzzling wrong date.
        QVERIFY(QTimeZone(zone).isValid());
        // The clock stands in 2030, so the headings in all rows carry their year.
        const QList<TimelineGroup> groups = groupByDay({takenAt("a.jpg", taken)}, clockAt("2030-01-01T12:00:00Z", zone));
        QCOMPARE(groups.size(), 1);
        QTEST(days(groups).constFirst(), "day");
    }

    void dayWithoutMidnightKeepsAllItsPhotos()
    {
        // 4 November lasts only 23 hours here, from 03:00Z to 02:00Z the next day. The items sit
        // at its edges: 02:30Z is 23:30 on the 3rd, 01:59Z is 23:59 on the 4th, and 02:00Z is
        // midnight on the 5th. Adding 24 hours to the start of the day would wrongly take in
        // next.jpg.
        const TimelineClock clock = clockAt("2018-11-10T12:00:00Z", "America/Sao_Paulo");
        const QList<MediaItem> items{takenAt("before.jpg", "2018-11-04T02:30:00Z"), takenAt("first.jpg", "2018-11-04T03:00:00Z"),
                                     takenAt("late.jpg", "2018-11-05T01:59:00Z"), takenAt("next.jpg", "2018-11-05T02:00:00Z")};
        const QList<TimelineGroup> groups = groupByDay(items, clock);
        QCOMPARE(days(groups), QStringList({"2018-11-05 Mon, 5 November", "2018-11-04 Sun, 4 November", "2018-11-03 Sat, 3 November"}));
        QCOMPARE(names(groups[1].items), QStringList({"late.jpg", "first.jpg"}));
    }

    // Which memory an item falls in: 0 for none.
    void memoryWindows_data()
    {
        // The rows expect a window to include the whole anniversary day and to reach back to the
        // day after the next window's anniversary. Windows need not be one year long: a photo from
        // six years back counts as 5, since the next one starts at ten.
        QTest::addColumn<QString>("now");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<int>("yearsAgo");

        // 2023 has no 29 February, and the rows take 1 March as its anniversary. The first window
        // thus runs from 2 March 2022 to 1 March 2023, both included.
        const QString leapDay = "2024-02-29T12:00:00Z";
        QTest::newRow("29 Feb: 1 March of last year is inside") << leapDay << QByteArray("UTC") << "2023-03-01T23:59:00Z" << 1;
        QTest::newRow("29 Feb: 2 March of last year is after the window") << leapDay << QByteArray("UTC") << "2023-03-02T00:00:00Z" << 0;
        QTest::newRow("29 Feb: 2 March two years back starts the first") << leapDay << QByteArray("UTC") << "2022-03-02T00:00:00Z" << 1;
        QTest::newRow("29 Feb: 1 March two years back is in the second") << leapDay << QByteArray("UTC") << "2022-03-01T23:00:00Z" << 2;
        QTest::newRow("29 Feb: six years back is in the fifth") << leapDay << QByteArray("UTC") << "2018-03-01T10:00:00Z" << 5;
        QTest::newRow("29 Feb: 1 March ten years back is in the tenth") << leapDay << QByteArray("UTC") << "2014-03-01T10:00:00Z" << 10;
        QTest::newRow("29 Feb: this year is in none") << leapDay << QByteArray("UTC") << "2024-01-01T10:00:00Z" << 0;

        // Here the anniversary exists in each year: the first window runs from 2 March 2023 to 1
        // March 2024 and so contains the leap day.
        const QString firstOfMarch = "2025-03-01T12:00:00Z";
        QTest::newRow("1 Mar: 1 March of last year is inside") << firstOfMarch << QByteArray("UTC") << "2024-03-01T23:59:00Z" << 1;
        QTest::newRow("1 Mar: 2 March of last year is after") << firstOfMarch << QByteArray("UTC") << "2024-03-02T00:00:00Z" << 0;
        QTest::newRow("1 Mar: 29 Feb of last year is inside") << firstOfMarch << QByteArray("UTC") << "2024-02-29T08:00:00Z" << 1;
        QTest::newRow("1 Mar: 2 March two years back is in the first") << firstOfMarch << QByteArray("UTC") << "2023-03-02T00:00:00Z" << 1;
        QTest::newRow("1 Mar: 1 March two years back is in the second") << firstOfMarch << QByteArray("UTC") << "2023-03-01T00:00:00Z" << 2;

        // The window of 3 November 2019 ends where 4 November 2018 begins: at 01:00 there.
        const QString beforeDst = "2019-11-03T15:00:00Z";
        QTest::newRow("day without midnight: the evening before is inside") << beforeDst << QByteArray("America/Sao_Paulo")
                                                                            << "2018-11-04T02:59:00Z" << 1;
        QTest::newRow("day without midnight: its first hour is after") << beforeDst << QByteArray("America/Sao_Paulo")
                                                                       << "2018-11-04T03:00:00Z" << 0;
        // Auckland is at UTC+12 in June, so now is 22:00 on 15 June and the photo was taken at
        // 08:00 on 16 June 2023, a day too late, although its UTC date is still the 15th.
        QTest::newRow("Z time on the local day before the end") << "2024-06-15T10:00:00Z" << QByteArray("Pacific/Auckland")
                                                                << "2023-06-15T20:00:00Z" << 0;
        // 11:00Z is 23:00 on 15 June in Auckland, the last hour of the window.
        QTest::newRow("Z time on the last local day") << "2024-06-15T10:00:00Z" << QByteArray("Pacific/Auckland")
                                                      << "2023-06-15T11:00:00Z" << 1;
    }

    void memoryWindows()
    {
        QFETCH(QString, now);
        QFETCH(QByteArray, zone);
        QFETCH(QString, taken);
        const QList<TimelineMemory> memories = Memories::of({takenAt("a.jpg", taken)}, clockAt(now, zone));
        // One item can yield at most one memory. The empty list is tested first because
        // constFirst() needs an element.
        QTEST(memories.isEmpty() ? 0 : memories.constFirst().yearsAgo, "yearsAgo");
    }

    void memoriesComeNearestDayFirstInTheirOrder()
    {
        // Distance is counted between days of the year, whatever the year: 14 and 16 June are both
        // one day from 15 June, and the newer photo goes first. 20 December is at least 177 days
        // away in either direction, so it follows 1 January.
        const QList<MediaItem> items{
            takenAt("far.jpg", "2024-01-01T12:00:00Z"),   // 166 days from 15 June
            takenAt("older.jpg", "2023-06-16T12:00:00Z"), // 1 day
            takenAt("december.jpg", "2023-12-20T12:00:00Z"),
            takenAt("newer.jpg", "2024-06-14T12:00:00Z"), // 1 day, newer
            takenAt("tomorrow last year.jpg", "2024-06-16T12:00:00Z"), // after the window
            takenAt("ten.jpg", "2001-06-15T12:00:00Z"),
            takenAt("day.jpg", "2024-06-15T09:00:00Z"),
            MediaItem({.name = "undated.jpg"}),
            takenAt("two.jpg", "2023-06-15T12:00:00Z"),
        };
        const QList<TimelineMemory> memories = Memories::of(items, clockAt("2025-06-15T12:00:00Z", "UTC"));
        // Seven of the nine items are placed: five in the first memory and one in each of the
        // others. The undated one and the one from 16 June 2024 belong to none, and no empty
        // memory appears for five years. The photo from 2001 shows that the ten-year memory also
        // takes older ones.
        QCOMPARE(memories.size(), 3);
        QCOMPARE(memories[0].yearsAgo, 1);
        QCOMPARE(names(memories[0].items), QStringList({"day.jpg", "newer.jpg", "older.jpg", "far.jpg", "december.jpg"}));
        QCOMPARE(memories[1].yearsAgo, 2);
        QCOMPARE(names(memories[1].items), QStringList({"two.jpg"}));
        QCOMPARE(memories[2].yearsAgo, 10);
    }

    void memoryTexts_data()
    {
        QTest::addColumn<int>("yearsAgo");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("one year, one item") << 1 << 1 << "1 year ago: 1 item";
        QTest::newRow("two years, three items") << 2 << 3 << "2 years ago: 3 items";
        QTest::newRow("five years") << 5 << 2 << "5 years ago: 2 items";
        QTest::newRow("ten years") << 10 << 1 << "10 years ago: 1 item";
    }

    void memoryTexts()
    {
        QFETCH(int, yearsAgo);
        QFETCH(int, items);
        QFETCH(QString, tooltip);
        // The parentheses make a list of that many default items; the text depends on their
        // number, not their content.
        const TimelineMemory memory{yearsAgo, QList<MediaItem>(items)};
        QCOMPARE(memoryTooltip(memory), tooltip);
        // The label is the tooltip up to the colon: "2 years ago: 3 items" gives "2 years ago".
        QCOMPARE(Memories::label(yearsAgo), tooltip.section(u':', 0, 0));
    }

    // Grouping runs again only for other items or on another day.
    void contentIsKeptUntilItemsOrTheDayChange()
    {
        QDateTime now = QDateTime::fromString("2024-12-31T12:00:00Z", Qt::ISODate);
        TimelineContent content;
        // Captured by reference, unlike in clockAt, so changing now below moves the content's
        // clock. The variable is declared first and therefore outlives the content.
        content.setClock({[&now] { return now; }, QTimeZone("UTC")});
        QSignalSpy changed(&content, &TimelineContent::changed);
        const QList<MediaItem> folders{MediaItem({.name = "trips", .isFolder = true})};
        QList<MediaItem> files{takenAt("b.jpg", "2024-05-03T10:00:00Z"), takenAt("a.jpg", "2023-05-03T10:00:00Z")};

        QVERIFY(content.update(folders, files, files));
        content.announce();
        QCOMPARE(changed.size(), 1);
        // The clock is still in 2024, so only the 2023 heading shows its year. Folders come first,
        // in a group without a day.
        QCOMPARE(days(content.groups()), QStringList({"none Folders", "2024-05-03 Fri, 3 May", "2023-05-03 Wed, 3 May 2023"}));
        QCOMPARE(names(content.items()), QStringList({"trips", "b.jpg", "a.jpg"}));
        // The position in the flat items() list at which each group begins.
        QCOMPARE(content.firstIndexes(), QList<qsizetype>({0, 1, 2}));
        // Only a.jpg qualifies: the first window ends on 31 December 2023, and b.jpg is newer than
        // that.
        QCOMPARE(content.memories().size(), 1);

        // The same records again, in new lists: nothing to do, nothing announced.
        QVERIFY(!content.update(QList<MediaItem>(folders), QList<MediaItem>(files), QList<MediaItem>(files)));
        content.announce();
        QCOMPARE(changed.size(), 1);

        // A new year: this year's headings gain the year.
        now = now.addDays(1);
        // The items are unchanged; the step to 1 January 2025 alone must cause the regrouping.
        QVERIFY(content.update(folders, files, files));
        QCOMPARE(content.groups()[1].heading, QString("Fri, 3 May 2024"));

        // Taken an hour after b.jpg on the same day, so it goes before it in that group.
        files.append(takenAt("c.jpg", "2024-05-03T11:00:00Z"));
        QVERIFY(content.update({}, files, files));
        content.announce();
        // Two updates have taken effect since the last signal, yet one announce() is expected to
        // emit only once.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(names(content.items()), QStringList({"c.jpg", "b.jpg", "a.jpg"}));
        // Without folders the first day starts at 0, and its two photos move the next group to 2.
        QCOMPARE(content.firstIndexes(), QList<qsizetype>({0, 2}));
    }
};

// Needs no display, as only a QCoreApplication is created. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestTimelineDates)
#include "tst_timelinedates.moc"
