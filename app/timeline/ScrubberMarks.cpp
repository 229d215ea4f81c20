/*
 * Turns the offsets of months in the content into marks along the strip, scaled by stripHeight /
 * contentHeight. Year labels are placed first, the month dots are then fitted around them, and
 * both end up in one list sorted from top to bottom.
 */
#include "timeline/ScrubberMarks.h"

#include <algorithm>

namespace ScrubberMarks {

bool shown(const QList<TimelineMonth> &months, double contentHeight, double stripHeight)
{
    return !months.isEmpty() && contentHeight > 0 && stripHeight > 0 && contentHeight > stripHeight;
}

QList<ScrubberMark> of(const QList<TimelineMonth> &months, double contentHeight, double stripHeight)
{
    QList<ScrubberMark> marks;
    if (!shown(months, contentHeight, stripHeight))
        return marks;
    const auto along = [&](const TimelineMonth &month) { return month.offset / contentHeight * stripHeight; };
    // Years first, so that no dot is drawn across a label that comes after it.
    QList<ScrubberMark> years;
    std::optional<int> yearSeen;
    for (const TimelineMonth &month : months) {
        const int year = month.month.year();
        if (year == yearSeen)
            continue;
        // Set even when the label finds no room, so a later month of the same year does not get
        // the label instead.
        yearSeen = year;
        // Near the end the label moves up to stay whole: in a strip of 400 it starts at 386 at
        // most.
        const double y = std::min(along(month), stripHeight - yearHeight);
        if (y >= 0 && (years.isEmpty() || y >= years.last().y + yearSpacing))
            years.append({true, y, year});
    }
    const auto clearOfLabels = [&years](double top) {
        return std::none_of(years.cbegin(), years.cend(), [top](const ScrubberMark &label) {
            // With a label at 100, dot tops above 94 and below 116 are refused, which covers the
            // dot of the label's own month at 106.
            return top + dotSize + dotClearance > label.y && top < label.y + yearHeight + dotClearance;
        });
    };
    std::optional<double> lastDot;
    for (const TimelineMonth &month : months) {
        const double top = along(month) + dotDrop;
        if (top + dotSize > stripHeight || (lastDot && top < *lastDot + dotSpacing) || !clearOfLabels(top))
            continue;
        marks.append({false, top, month.month.year()});
        lastDot = top;
    }
    marks.append(years);
    std::stable_sort(marks.begin(), marks.end(), [](const ScrubberMark &a, const ScrubberMark &b) { return a.y < b.y; });
    return marks;
}

} // namespace ScrubberMarks
