// Line packing, month marks and the scrubber's marks: pure geometry, as tables.
#include "timeline/ScrubberMarks.h"
#include "timeline/TimelineLayout.h"

#include <QtTest/QtTest>

namespace {

// Groups of the given sizes on consecutive days going back from 3 May 2024; a negative size is
// a group without a day (folders, or "Date unknown").
QList<TimelineGroup> groupsOf(const QList<int> &sizes)
{
    // The day moves back for a negative size too, so in {-2, 1, -1} the middle group falls on 2
    // May, not 3 May. A size of 0 would give a dated group without items.
    QList<TimelineGroup> groups;
    QDate day(2024, 5, 3);
    for (const int size : sizes) {
        TimelineGroup group;
        if (size >= 0)
            group.day = day;
        group.items.resize(std::abs(size));
        groups.append(group);
        day = day.addDays(-1);
    }
    return groups;
}

QString number(double value)
{
    // Ten significant digits with 'g' drop trailing zeros and hide rounding noise, so 180.0 reads
    // "180" and 478.5 stays "478.5" in the expected strings.
    return QString::number(value, 'g', 10);
}

// "offset+height:" and the placements, "g<group>[<start>+<count>]@<x>w<width>" with "H" when the
// heading shows; "M" for the memories strip.
QString describe(const TimelineLayout &layout)
{
    // Builds one string for the whole layout, so a single comparison covers the order of the
    // lines, their offsets and every placement, and a failure prints both layouts side by side.
    QStringList lines;
    for (const TimelineLine &line : layout.lines) {
        QString text = number(line.offset) + u'+' + number(line.height) + u':';
        if (line.isMemories)
            text += u'M';
        for (const TimelinePlacement &p : layout.placementsOf(line))
            text += QStringLiteral(" g%1[%2+%3]@%4w%5%6")
                        .arg(p.group)
                        .arg(p.start)
                        .arg(p.count)
                        .arg(number(p.x), number(p.width), p.showsHeading ? QStringLiteral("H") : QString());
        lines.append(text);
    }
    return lines.join(QStringLiteral(" | "));
}

} // namespace

// Each test builds groups with groupsOf, runs them through buildLayout and compares the text from
// describe, or feeds the layout on to layoutMonths, lineAt and monthAt. The heading widths come
// from a lambda instead of a font, which keeps the numbers the same on every machine and lets the
// tests run without a GUI.
class TestTimelineLayout : public QObject {
    Q_OBJECT
private slots:
    // The expected numbers follow from a few distances: 24 off the width, 4 between tiles, 20
    // between groups, and 40 for a heading. At 1000 wide, 7 * 136 + 6 * 4 = 976. A line with a
    // heading is 40 + 136 + 4 = 180 high, one without is 140. Two tiles take 2 * 136 + 4 = 276.
    void packsLines_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("extent");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<double>>("headings");
        QTest::addColumn<bool>("memories");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tile");
        QTest::addColumn<QString>("lines");

        // 1000 wide, extent 120: 976 usable, 7 columns of 136.
        QTest::newRow("three narrow days share a row, 20 apart")
            << 1000.0 << 120.0 << QList<int>{1, 1, 1} << QList<double>{60, 60, 60} << false << 7 << 136.0
            << "0+180: g0[0+1]@0w136H g1[0+1]@156w136H g2[0+1]@312w136H";
        QTest::newRow("a heading wider than its tiles widens the group")
            << 1000.0 << 120.0 << QList<int>{1, 2} << QList<double>{200, 10} << false << 7 << 136.0
            << "0+180: g0[0+1]@0w200H g1[0+2]@220w276H";
        QTest::newRow("a heading wider than the line is cut to it")
            << 1000.0 << 120.0 << QList<int>{1, 1} << QList<double>{2000, 10} << false << 7 << 136.0
            << "0+180: g0[0+1]@0w976H | 180+180: g1[0+1]@0w136H";
        // Two groups of three take 416 + 20 + 416 = 852; a third would need 852 + 20 + 416 = 1288,
        // more than 976.
        QTest::newRow("a group that does not fit starts the next row")
            << 1000.0 << 120.0 << QList<int>{3, 3, 3} << QList<double>{0, 0, 0} << false << 7 << 136.0
            << "0+180: g0[0+3]@0w416H g1[0+3]@436w416H | 180+180: g2[0+3]@0w416H";
        // 478 + 20 + 478.5 = 976.5, half a pixel over 976. The next row, at 976.6, is the first
        // value beyond the tolerance, so the two rows pin the limit from both sides.
        QTest::newRow("an overshoot of half a pixel still fits")
            << 1000.0 << 120.0 << QList<int>{1, 1} << QList<double>{478, 478.5} << false << 7 << 136.0
            << "0+180: g0[0+1]@0w478H g1[0+1]@498w478.5H";
        QTest::newRow("a larger overshoot does not")
            << 1000.0 << 120.0 << QList<int>{1, 1} << QList<double>{478, 478.6} << false << 7 << 136.0
            << "0+180: g0[0+1]@0w478H | 180+180: g1[0+1]@0w478.6H";
        // 16 items split into 7 + 7 + 2. Each piece is given the full width of 976, even the last
        // with two tiles, and the small day after it starts a new line at 640 instead of filling
        // the space left.
        QTest::newRow("a day larger than a line gets lines of its own, heading on the first")
            << 1000.0 << 120.0 << QList<int>{1, 16, 1} << QList<double>{50, 50, 50} << false << 7 << 136.0
            << "0+180: g0[0+1]@0w136H | 180+180: g1[0+7]@0w976H | 360+140: g1[7+7]@0w976 | 500+140: g1[14+2]@0w976 | 640+180: g2[0+1]@0w136H";
        QTest::newRow("a day of exactly one line still shares")
            << 1000.0 << 120.0 << QList<int>{7, 1} << QList<double>{50, 50} << false << 7 << 136.0
            << "0+180: g0[0+7]@0w976H | 180+180: g1[0+1]@0w136H";
        QTest::newRow("groups without a day never share")
            << 1000.0 << 120.0 << QList<int>{-2, 1, -1} << QList<double>{50, 50, 50} << false << 7 << 136.0
            << "0+180: g0[0+2]@0w976H | 180+180: g1[0+1]@0w136H | 360+180: g2[0+1]@0w976H";
        QTest::newRow("the memories strip comes first")
            << 1000.0 << 120.0 << QList<int>{1} << QList<double>{50} << true << 7 << 136.0
            << "0+180:M | 180+180: g0[0+1]@0w136H";
        // 500 - 24 = 476 = 3 * 156 + 2 * 4. The second group would end at 316 + 20 + 156 = 492, so
        // it wraps.
        QTest::newRow("500 wide: 3 columns of 156")
            << 500.0 << 120.0 << QList<int>{2, 1} << QList<double>{50, 50} << false << 3 << 156.0
            << "0+200: g0[0+2]@0w316H | 200+200: g1[0+1]@0w156H";
        // The width minus its margins is negative here; columns and tile size must still come out
        // as at least 1, and both items must still be placed.
        QTest::newRow("no width left: one column one pixel wide")
            << 10.0 << 120.0 << QList<int>{2} << QList<double>{50} << false << 1 << 1.0
            << "0+45: g0[0+1]@0w1H | 45+5: g0[1+1]@0w1";
    }

    void packsLines()
    {
        // Columns and tile size are compared before the lines, since every placement depends on
        // them: a failure there names the cause instead of a long string that differs everywhere.
        QFETCH(double, width);
        QFETCH(double, extent);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<double>, headings);
        QFETCH(bool, memories);
        const TimelineLayout layout =
            buildLayout(groupsOf(sizes), memories, [&headings](qsizetype group) { return headings[group]; }, extent, width);
        QTEST(layout.columns, "columns");
        QTEST(layout.tileSize, "tile");
        QTEST(describe(layout), "lines");
    }

    void heightIsTheEndOfTheLastLine()
    {
        // A layout without lines has height 0. The second case adds up the memories strip, the
        // single item and the 16 items on three lines, of which only the first has a heading.
        QCOMPARE(layoutHeight(TimelineLayout{}), 0.0);
        const TimelineLayout layout = buildLayout(groupsOf({1, 16}), true, [](qsizetype) { return 0.0; }, 120, 1000);
        QCOMPARE(layoutHeight(layout), 180.0 + 180 + 180 + 140 + 140);
    }

    void monthsAtTheirFirstLine()
    {
        // 3 May, 2 May, 1 May 2024 share the first row; 30 April the second; then 29 April (as
        // a group of its own, with a day) and a group on 2 May again, which lists May once more.
        QList<TimelineGroup> groups = groupsOf({3, 3, 3, 1, 9, 1});
        // Replaces 28 April, so that May returns after April.
        groups[5].day = QDate(2024, 5, 2);
        const TimelineLayout layout = buildLayout(groups, true, [](qsizetype) { return 0.0; }, 120, 1000);
        QCOMPARE(describe(layout), QString("0+180:M | 180+180: g0[0+3]@0w416H g1[0+3]@436w416H | "
                                           "360+180: g2[0+3]@0w416H g3[0+1]@436w136H | 540+180: g4[0+7]@0w976H | "
                                           "720+140: g4[7+2]@0w976 | 860+180: g5[0+1]@0w136H"));
        // A month is listed whenever it differs from that of the group before, so the list is not
        // unique and not sorted by date. Its offset is that of the line holding its first group:
        // April gets 360 although 1 May stands first on that line, and the first May gets 180,
        // below the memories strip.
        const QList<TimelineMonth> months = layoutMonths(layout, groups);
        QStringList listed;
        for (const TimelineMonth &month : months)
            listed << month.month.toString(Qt::ISODate) + u'@' + number(month.offset);
        QCOMPARE(listed, QStringList({"2024-05-01@180", "2024-04-01@360", "2024-05-01@860"}));
    }

    void findsLinesAndMonthsByBinarySearch_data()
    {
        // The lines start at 0 (memories), 180, 360 and 540, the months at 180 and 540. Positions
        // outside the content give the first or the last entry, not an invalid index.
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("month");
        QTest::newRow("above the top") << -50.0 << 0 << 0;
        QTest::newRow("top") << 0.0 << 0 << 0;
        QTest::newRow("inside the first") << 179.9 << 0 << 0;
        QTest::newRow("exactly at an offset") << 180.0 << 1 << 0;
        QTest::newRow("at the second month") << 360.0 << 2 << 1;
        QTest::newRow("inside the last") << 900.0 << 3 << 1;
        QTest::newRow("below the end") << 5000.0 << 3 << 1;
    }

    void findsLinesAndMonthsByBinarySearch()
    {
        QFETCH(double, y);
        QList<TimelineGroup> groups = groupsOf({1, 1, 1});
        // 30 April instead of 1 May makes the last of the three lines start a second month.
        groups[2].day = QDate(2024, 4, 30);
        // Three headings as wide as the line: one line each, under the memories.
        const TimelineLayout layout = buildLayout(groups, true, [](qsizetype) { return 1e6; }, 120, 1000);
        const QList<TimelineMonth> months = layoutMonths(layout, groups);
        QCOMPARE(months.size(), 2);
        QCOMPARE(months[1].offset, 540.0);
        QTEST(int(lineAt(layout, y)), "line");
        QTEST(int(monthAt(months, y * 540 / 360)), "month");
    }

    void scrubberMarks_data()
    {
        QTest::addColumn<QList<double>>("offsets");
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<double>("contentHeight");
        QTest::addColumn<double>("stripHeight");
        QTest::addColumn<QString>("marks");

        // Twice as much content as strip: a month at offset o sits at o / 2 on the strip.
        const QList<double> offsets{0, 8, 40, 60, 70, 100, 110, 130, 150};
        const QList<int> years{2025, 2025, 2025, 2024, 2024, 2024, 2023, 2022, 2022};
        // A dot sits 6 below its month's position. The first month of 2022, at 130 / 2 = 65, is
        // too close to the 2023 label at 55, so it becomes a dot at 71; the next is at 75 + 6 =
        // 81. Months such as the one at 8 / 2 = 4 would put their dot on a label and are left out.
        QTest::newRow("labels, dots clear of them and a year too close for its label")
            << offsets << years << 2000.0 << 1000.0 << "Y2025@0 Y2024@30 Y2023@55 D@71 D@81";
        // 1990 / 2 = 995 would run past the strip, so the label is moved up to 1000 - 14 = 986.
        QTest::newRow("a year at the very end stays whole inside the strip")
            << QList<double>{0, 200, 1990} << QList<int>{2025, 2025, 2024} << 2000.0 << 1000.0 << "Y2025@0 D@106 Y2024@986";
        QTest::newRow("everything fits: nothing") << offsets << years << 1000.0 << 1000.0 << "";
        QTest::newRow("no strip: nothing") << offsets << years << 2000.0 << 0.0 << "";
        QTest::newRow("one month") << QList<double>{0} << QList<int>{2024} << 2000.0 << 1000.0 << "Y2024@0";
        QTest::newRow("no months: nothing") << QList<double>{} << QList<int>{} << 2000.0 << 1000.0 << "";
    }

    void scrubberMarks()
    {
        QFETCH(QList<double>, offsets);
        QFETCH(QList<int>, years);
        QFETCH(double, contentHeight);
        QFETCH(double, stripHeight);
        QList<TimelineMonth> months;
        // The month number runs down from December and wraps after twelve, so it stays within 1 to
        // 12 and the date stays valid for any length of list.
        for (qsizetype i = 0; i < offsets.size(); ++i)
            months.append({QDate(years[i], 12 - int(i % 12), 1), offsets[i]});
        QStringList described;
        for (const ScrubberMark &mark : ScrubberMarks::of(months, contentHeight, stripHeight))
            described << (mark.isYear ? QStringLiteral("Y%1@").arg(mark.year) : QStringLiteral("D@")) + number(mark.y);
        QTEST(described.join(u' '), "marks");
        // shown() must agree with of(): it is true exactly when there is at least one mark.
        QCOMPARE(ScrubberMarks::shown(months, contentHeight, stripHeight), !described.isEmpty());
    }
};

// No test here opens a window or measures a font, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(TestTimelineLayout)
#include "tst_timelinelayout.moc"
