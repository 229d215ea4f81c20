/*
 * Breaks groups into lines for a given width and answers position lookups on the result.
 * buildLayout() settles the column count and tile size, appends lines and placements in display
 * order, and fills in the offsets in a last pass. The height, month and lookup functions rest on
 * those offsets, which rise from 0 line by line.
 */
#include "timeline/TimelineLayout.h"

#include <algorithm>
#include <cmath>

using namespace TimelineMetrics;

namespace {

// The row that small groups share until the next one no longer fits.
class PendingRow {
public:
    explicit PendingRow(TimelineLayout &layout) : m_layout(layout) {}

    [[nodiscard]] bool isEmpty() const { return m_count == 0; }
    [[nodiscard]] double width() const { return m_width; }

    void add(const TimelinePlacement &placement)
    {
        // The line's slice starts here. A row's placements must lie next to each other in the
        // array, so nothing else may append to it before flush().
        if (m_count == 0)
            m_first = qsizetype(m_layout.placements.size());
        m_layout.placements.push_back(placement);
        ++m_count;
        m_width = placement.x + placement.width;
    }

    void flush()
    {
        if (m_count == 0)
            return;
        m_layout.lines.push_back({m_first, m_count, m_layout.tileSize + headingHeight + tileGap, false, 0});
        m_count = 0;
        m_width = 0;
    }

private:
    TimelineLayout &m_layout;
    qsizetype m_first = 0;
    qsizetype m_count = 0;
    double m_width = 0;
};

} // namespace

TimelineLayout buildLayout(const QList<TimelineGroup> &groups, bool withMemories, const std::function<double(qsizetype)> &headingWidth,
                           double tileExtent, double width)
{
    TimelineLayout layout;
    const double usable = std::max(1.0, width - 2 * sideMargin);
    // A row of n columns has n - 1 gaps, hence the extra tileGap. For a width of 1000 and an
    // extent of 160, usable is 976, 980 / 164 gives 5 columns, and the tiles stretch to (976 - 16)
    // / 5 = 192.
    layout.columns = std::max(1, int(std::floor((usable + tileGap) / (tileExtent + tileGap))));
    const int c = layout.columns;
    const double t = (usable - (c - 1) * tileGap) / c;
    layout.tileSize = t;
    layout.lines.reserve(size_t(groups.size()) + 1);
    layout.placements.reserve(size_t(groups.size()));
    if (withMemories)
        layout.lines.push_back({0, 0, memoriesHeight, true, 0});

    PendingRow row(layout);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const qsizetype n = groups[g].items.size();
        if (n > c || !groups[g].day) {
            // The waiting row holds earlier groups, so its line has to come before this group's
            // lines.
            row.flush();
            for (qsizetype start = 0; start < n; start += c) {
                const bool first = start == 0;
                layout.lines.push_back({qsizetype(layout.placements.size()), 1, t + tileGap + (first ? headingHeight : 0), false, 0});
                layout.placements.push_back({g, start, std::min<qsizetype>(c, n - start), 0, usable, first});
            }
            continue;
        }
        const double tiles = double(n) * t + double(n - 1) * tileGap;
        // A long heading can make a group wider than its tiles, but not wider than the row.
        const double groupWidth = std::min(std::max(tiles, headingWidth(g)), usable);
        // With tiles of 192 and short headings, 3 items fill 584; 2 more need 20 + 388, and 992
        // exceeds a usable 976, so a new row starts. The tolerance keeps rounding from breaking a
        // row that just fits.
        if (!row.isEmpty() && row.width() + groupGap + groupWidth > usable + fitTolerance)
            row.flush();
        const double x = row.isEmpty() ? 0 : row.width() + groupGap;
        row.add({g, 0, n, x, groupWidth, true});
    }
    row.flush();

    double offset = 0;
    for (TimelineLine &line : layout.lines) {
        line.offset = offset;
        offset += line.height;
    }
    return layout;
}

double layoutHeight(const TimelineLayout &layout)
{
    return layout.lines.empty() ? 0 : layout.lines.back().offset + layout.lines.back().height;
}

QList<TimelineMonth> layoutMonths(const TimelineLayout &layout, const QList<TimelineGroup> &groups)
{
    QList<TimelineMonth> months;
    for (const TimelineLine &line : layout.lines) {
        for (const TimelinePlacement &placement : layout.placementsOf(line)) {
            const std::optional<QDate> &day = groups[placement.group].day;
            if (!day)
                continue;
            const QDate month(day->year(), day->month(), 1);
            if (months.isEmpty() || months.last().month != month)
                months.append({month, line.offset});
        }
    }
    return months;
}

qsizetype lineAt(const TimelineLayout &layout, double y)
{
    const auto after = std::upper_bound(layout.lines.begin(), layout.lines.end(), y,
                                        [](double value, const TimelineLine &line) { return value < line.offset; });
    return std::max<qsizetype>(0, qsizetype(after - layout.lines.begin()) - 1);
}

qsizetype monthAt(const QList<TimelineMonth> &months, double position)
{
    // Months that begin in the same line have equal offsets; the last of them is chosen.
    const auto after = std::upper_bound(months.begin(), months.end(), position,
                                        [](double value, const TimelineMonth &month) { return value < month.offset; });
    return std::max<qsizetype>(0, qsizetype(after - months.begin()) - 1);
}
