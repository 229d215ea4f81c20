/*
 * Holds the state behind a scrolling timeline and works out which tiles and headings its viewport
 * needs. Changes run down a chain, which each setter enters at the step it affects: regroup()
 * takes new groups and memories, remeasure() forgets the heading widths, repack() rebuilds lines
 * and months, and updateWindow() hands the visible spots to m_tiles and m_headings. Scrolling thus
 * costs only the last step. The remaining methods answer queries on the current layout.
 */
#include "timeline/TimelineView.h"

#include "library/Formatting.h"
#include "timeline/ScrubberMarks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <limits>

using namespace TimelineMetrics;

TimelineView::TimelineView(QObject *parent) : QObject(parent)
{
    m_headings.setTextSource([this](qsizetype group) {
        // Without content, or for a group number past the end, the text is empty.
        return m_content && group < m_content->groups().size() ? m_content->groups()[group].heading : QString();
    });
}

void TimelineView::setContent(TimelineContent *content)
{
    if (content == m_content)
        return;
    if (m_content)
        disconnect(m_content, nullptr, this, nullptr);
    m_content = content;
    if (content)
        connect(content, &TimelineContent::changed, this, &TimelineView::regroup);
    // Emitted before regroup(), so directly connected handlers still find the layout of the
    // previous content.
    emit contentChanged();
    regroup();
}

void TimelineView::setItemModel(QAbstractItemModel *model)
{
    if (model == m_tiles.itemModel())
        return;
    m_tiles.setItemModel(model);
    emit itemModelChanged();
    updateWindow();
}

void TimelineView::setLayoutWidth(qreal width)
{
    // The comparison is relative, so a width that differs only by rounding costs no repack, while
    // a step from 0 to a real width still counts.
    if (qFuzzyCompare(width, m_layoutWidth))
        return;
    m_layoutWidth = width;
    emit inputsChanged();
    repack();
}

void TimelineView::setTileExtent(qreal extent)
{
    if (qFuzzyCompare(extent, m_tileExtent))
        return;
    m_tileExtent = extent;
    emit inputsChanged();
    repack();
}

void TimelineView::setHeadingFont(const QFont &font)
{
    if (font == m_headingWidths.font())
        return;
    m_headingWidths.setFont(font);
    emit inputsChanged();
    remeasure();
}

void TimelineView::setDevicePixelRatio(qreal ratio)
{
    if (qFuzzyCompare(ratio, m_devicePixelRatio))
        return;
    m_devicePixelRatio = ratio;
    // Glyph advances can round differently at another scale.
    m_headingWidths.clear();
    emit inputsChanged();
    remeasure();
}

void TimelineView::setViewportY(qreal y)
{
    if (y == m_viewportY)
        return;
    m_viewportY = y;
    emit inputsChanged();
    updateWindow();
}

void TimelineView::setViewportHeight(qreal height)
{
    if (height == m_viewportHeight)
        return;
    m_viewportHeight = height;
    emit inputsChanged();
    updateWindow();
}

void TimelineView::setStripHeight(qreal height)
{
    if (height == m_stripHeight)
        return;
    m_stripHeight = height;
    emit inputsChanged();
    // The strip's height scales the marks but not the lines, so no repack is needed.
    emit marksChanged();
}

void TimelineView::regroup()
{
    m_memories.setMemories(m_content ? m_content->memories() : QList<TimelineMemory>());
    m_headings.refresh();
    remeasure();
}

void TimelineView::remeasure()
{
    const qsizetype groups = m_content ? m_content->groups().size() : 0;
    // NaN stands for a width not measured yet. The vector must have one entry per group before
    // repack() runs, because headingWidth() indexes it unchecked.
    m_groupHeadingWidths.assign(size_t(groups), std::numeric_limits<double>::quiet_NaN());
    repack();
}

double TimelineView::headingWidth(qsizetype group)
{
    double &width = m_groupHeadingWidths[size_t(group)];
    // Measured on the first request and kept across resizes; groups that buildLayout() does not
    // ask about are not measured at all.
    if (std::isnan(width))
        width = m_headingWidths.of(m_content->groups()[group].heading);
    return width;
}

void TimelineView::repack()
{
    if (m_content && m_layoutWidth > 0) {
        const QList<TimelineGroup> &groups = m_content->groups();
        m_layout = buildLayout(groups, !m_content->memories().isEmpty(),
                               [this](qsizetype group) { return headingWidth(group); }, m_tileExtent, m_layoutWidth);
        m_months = layoutMonths(m_layout, groups);
    } else {
        m_layout = {};
        m_months.clear();
    }
    // Lines and months are both in place before the signals go out, so handlers read a matching
    // pair.
    emit layoutChanged();
    emit marksChanged();
    updateWindow();
}

std::vector<TimelineView::TileSpot> TimelineView::tilesOf(size_t line) const
{
    std::vector<TileSpot> spots;
    if (!m_content || line >= m_layout.lines.size() || m_layout.lines[line].isMemories)
        return spots;
    const QList<qsizetype> &firstIndexes = m_content->firstIndexes();
    const TimelineLine &at = m_layout.lines[line];
    const double t = m_layout.tileSize;
    for (const TimelinePlacement &placement : m_layout.placementsOf(at)) {
        const double x = sideMargin + placement.x;
        const double y = at.offset + (placement.showsHeading ? headingHeight : 0);
        // placement.start counts within the group, while tiles are numbered through all groups: a
        // group that begins at 8, continued from its item 5, gives tile 13.
        const qsizetype first = firstIndexes[placement.group] + placement.start;
        for (qsizetype k = 0; k < placement.count; ++k)
            spots.push_back({first + k, x + double(k) * (t + tileGap), y});
    }
    return spots;
}

QList<int> TimelineView::indexesIn(qreal x0, qreal y0, qreal x1, qreal y1) const
{
    QList<int> found;
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    const double t = m_layout.tileSize;
    // A tile ends within its own line, so no line before the one at top can hold a hit. The ::
    // picks the free function, which the member lineAt() hides.
    for (size_t i = size_t(::lineAt(m_layout, top)); i < m_layout.lines.size() && m_layout.lines[i].offset <= bottom; ++i) {
        for (const TileSpot &tile : tilesOf(i)) {
            // Tiles that merely touch the edge of the rectangle count too.
            if (tile.x <= right && tile.x + t >= left && tile.y <= bottom && tile.y + t >= top)
                found.append(int(tile.index));
        }
    }
    return found;
}

int TimelineView::indexBeside(int index, int lines) const
{
    std::optional<size_t> from;
    double centre = 0;
    for (size_t i = 0; i < m_layout.lines.size() && !from; ++i) {
        for (const TileSpot &tile : tilesOf(i)) {
            if (tile.index == index) {
                from = i;
                // This is the tile's left edge. Tiles share one size, so distances between left
                // edges equal those between centres.
                centre = tile.x;
                break;
            }
        }
    }
    if (!from || lines == 0)
        return index;
    const qsizetype wanted = qsizetype(*from) + lines;
    // A step beyond the first or last line leaves the index as it was.
    if (wanted < 0 || size_t(wanted) >= m_layout.lines.size())
        return index;
    std::vector<TileSpot> there = tilesOf(size_t(wanted));
    // The memories line holds no tiles: the line beyond it.
    if (there.empty()) {
        const qsizetype further = wanted + (lines > 0 ? 1 : -1);
        if (further < 0 || size_t(further) >= m_layout.lines.size())
            return index;
        there = tilesOf(size_t(further));
        if (there.empty())
            return index;
    }
    // Of two equally near tiles the left one wins, since tilesOf() runs left to right and
    // min_element keeps the first.
    const auto nearest = std::min_element(there.cbegin(), there.cend(), [centre](const TileSpot &a, const TileSpot &b) {
        return std::abs(a.x - centre) < std::abs(b.x - centre);
    });
    return int(nearest->index);
}

void TimelineView::updateWindow()
{
    std::vector<SlotEntry> tiles, headings;
    bool memoriesShown = false;
    // When one of these is missing, both lists are still handed on below, but empty.
    const bool ready = m_content && m_tiles.itemModel() && m_viewportHeight > 0 && !m_layout.lines.empty();
    if (ready) {
        const double t = m_layout.tileSize;
        const double bottom = m_viewportY + m_viewportHeight;
        // The bottom edge is exclusive: a line that starts exactly there is not in view.
        for (size_t i = size_t(lineAt(m_viewportY)); i < m_layout.lines.size() && m_layout.lines[i].offset < bottom; ++i) {
            const TimelineLine &line = m_layout.lines[i];
            // With the viewport past the end of the content, lineAt() still names the last line,
            // which is then skipped here.
            if (line.offset + line.height <= m_viewportY)
                continue;
            if (line.isMemories) {
                memoriesShown = true;
                continue;
            }
            for (const TimelinePlacement &placement : m_layout.placementsOf(line)) {
                if (placement.showsHeading)
                    headings.push_back({placement.group, sideMargin + placement.x, line.offset, placement.width});
            }
            for (const TileSpot &tile : tilesOf(i))
                tiles.push_back({tile.index, tile.x, tile.y, t});
        }
    }
    m_tiles.show(tiles);
    m_headings.show(headings);
    // Scrolling comes through here at each step, so the signal is sent only when the memories line
    // enters or leaves the view.
    if (memoriesShown != m_memoriesShown) {
        m_memoriesShown = memoriesShown;
        emit windowChanged();
    }
}

bool TimelineView::scrubberShown() const
{
    return ScrubberMarks::shown(m_months, contentHeight(), m_stripHeight);
}

QVariantList TimelineView::scrubberMarks() const
{
    QVariantList marks;
    // Dots carry their year as text too; isYear tells them from labels.
    for (const ScrubberMark &mark : ScrubberMarks::of(m_months, contentHeight(), m_stripHeight))
        marks.append(QVariantMap{{QStringLiteral("isYear"), mark.isYear},
                                 {QStringLiteral("y"), mark.y},
                                 {QStringLiteral("text"), QString::number(mark.year)}});
    return marks;
}

int TimelineView::lineAt(qreal y) const
{
    return int(::lineAt(m_layout, y));
}

qreal TimelineView::lineOffset(int line) const
{
    // lineAt() gives 0 even for an empty layout; the range check turns that into offset 0 instead
    // of a read past the end.
    return line >= 0 && size_t(line) < m_layout.lines.size() ? m_layout.lines[size_t(line)].offset : 0;
}

int TimelineView::monthAt(qreal contentPosition) const
{
    return int(::monthAt(m_months, contentPosition));
}

qreal TimelineView::monthOffset(int month) const
{
    return month >= 0 && month < m_months.size() ? m_months[month].offset : 0;
}

QString TimelineView::monthLabel(int month) const
{
    // monthAt() likewise gives 0 when there are no months, which becomes an empty label here.
    return month >= 0 && month < m_months.size() ? formatMonthYear(m_months[month].month) : QString();
}
