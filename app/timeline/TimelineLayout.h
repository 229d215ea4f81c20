#pragma once

#include "timeline/DayGroups.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <functional>
#include <span>
#include <vector>

// Sizes of the timeline in logical pixels.
namespace TimelineMetrics {
inline constexpr double sideMargin = 12;
inline constexpr double tileGap = 4;
inline constexpr double headingHeight = 40;
inline constexpr double groupGap = 20;
inline constexpr double memoriesHeight = 180;
inline constexpr double fitTolerance = 0.5;
} // namespace TimelineMetrics

// Part of a group shown in one line: items start .. start + count - 1 of groups[group].
struct TimelinePlacement {
    qsizetype group = 0;
    qsizetype start = 0;
    qsizetype count = 0;
    double x = 0;
    double width = 0;
    bool showsHeading = false;
};

// Placements are kept in one array for the whole layout (a line names its slice of it): a large
// library has tens of thousands of lines, and one allocation per line would dominate a resize.
struct TimelineLine {
    qsizetype firstPlacement = 0;
    qsizetype placementCount = 0;
    double height = 0;
    bool isMemories = false;
    double offset = 0;
};

struct TimelineLayout {
    std::vector<TimelineLine> lines;
    std::vector<TimelinePlacement> placements;
    double tileSize = 0;
    int columns = 1;

    [[nodiscard]] std::span<const TimelinePlacement> placementsOf(const TimelineLine &line) const
    {
        return std::span(placements).subspan(size_t(line.firstPlacement), size_t(line.placementCount));
    }
};

struct TimelineMonth {
    QDate month; // the first day of the month
    double offset = 0;
};

// Packs the groups into lines of the given width: small days share a row, a day with more items
// than columns (or a group without a day) gets lines of its own. headingWidth(group) is the width
// that group's heading needs; it is asked only for groups that may share a row.
[[nodiscard]] TimelineLayout buildLayout(const QList<TimelineGroup> &groups, bool withMemories,
                                         const std::function<double(qsizetype group)> &headingWidth, double tileExtent,
                                         double width);

[[nodiscard]] double layoutHeight(const TimelineLayout &layout);

// Each month at the offset of the first line that shows it; a month that comes back after
// another one is listed again.
[[nodiscard]] QList<TimelineMonth> layoutMonths(const TimelineLayout &layout, const QList<TimelineGroup> &groups);

// The last line whose offset is not greater than y; the first line when there is none.
[[nodiscard]] qsizetype lineAt(const TimelineLayout &layout, double y);

// The last month whose offset is not greater than the position; the first when there is none.
[[nodiscard]] qsizetype monthAt(const QList<TimelineMonth> &months, double position);
