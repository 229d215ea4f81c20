#include "timeline/ScrubberMarks.h"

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
    std::optional<int> yearSeen;
    std::optional<double> lastYear, lastDot;
    for (const TimelineMonth &month : months) {
        const double y = month.offset / contentHeight * stripHeight;
        const int year = month.month.year();
        if (year != yearSeen) {
            yearSeen = year;
            if (!lastYear || y >= *lastYear + yearSpacing) {
                marks.append({true, y, year});
                lastYear = y;
                continue;
            }
        }
        if ((!lastDot || y >= *lastDot + dotSpacing) && (!lastYear || y >= *lastYear + dotAfterYear)) {
            marks.append({false, y + dotDrop, year});
            lastDot = y;
        }
    }
    return marks;
}

} // namespace ScrubberMarks
