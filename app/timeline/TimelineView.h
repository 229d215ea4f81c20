#pragma once

#include "timeline/HeadingWidths.h"
#include "timeline/MemoriesModel.h"
#include "timeline/TimelineContent.h"
#include "timeline/TimelineLayout.h"
#include "timeline/VisibleHeadings.h"
#include "timeline/VisibleTiles.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>

// The timeline laid out at the view's width, and what of it is on screen. The layout's offsets are
// exact, so the scroll height and every jump agree with where lines are drawn; only the lines
// that meet the viewport have delegates. A change of width or tile size packs the lines again;
// only a new font or screen scale measures headings again, and only new content groups again.
class TimelineView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TimelineContent *content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QAbstractItemModel *itemModel READ itemModel WRITE setItemModel NOTIFY itemModelChanged)
    Q_PROPERTY(qreal layoutWidth READ layoutWidth WRITE setLayoutWidth NOTIFY inputsChanged)
    Q_PROPERTY(qreal tileExtent READ tileExtent WRITE setTileExtent NOTIFY inputsChanged)
    Q_PROPERTY(QFont headingFont READ headingFont WRITE setHeadingFont NOTIFY inputsChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY inputsChanged)
    Q_PROPERTY(qreal viewportY READ viewportY WRITE setViewportY NOTIFY inputsChanged)
    Q_PROPERTY(qreal viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY inputsChanged)
    Q_PROPERTY(qreal stripHeight READ stripHeight WRITE setStripHeight NOTIFY inputsChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal tileSize READ tileSize NOTIFY layoutChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY layoutChanged)
    Q_PROPERTY(int monthCount READ monthCount NOTIFY layoutChanged)
    Q_PROPERTY(bool memoriesShown READ memoriesShown NOTIFY windowChanged)
    Q_PROPERTY(bool scrubberShown READ scrubberShown NOTIFY marksChanged)
    Q_PROPERTY(QVariantList scrubberMarks READ scrubberMarks NOTIFY marksChanged)
    Q_PROPERTY(VisibleTiles *tiles READ tiles CONSTANT)
    Q_PROPERTY(VisibleHeadings *headings READ headings CONSTANT)
    Q_PROPERTY(MemoriesModel *memories READ memories CONSTANT)
public:
    explicit TimelineView(QObject *parent = nullptr);

    [[nodiscard]] TimelineContent *content() const { return m_content; }
    void setContent(TimelineContent *content);
    [[nodiscard]] QAbstractItemModel *itemModel() const { return m_tiles.itemModel(); }
    void setItemModel(QAbstractItemModel *model);
    [[nodiscard]] qreal layoutWidth() const { return m_layoutWidth; }
    void setLayoutWidth(qreal width);
    [[nodiscard]] qreal tileExtent() const { return m_tileExtent; }
    void setTileExtent(qreal extent);
    [[nodiscard]] const QFont &headingFont() const { return m_headingWidths.font(); }
    void setHeadingFont(const QFont &font);
    [[nodiscard]] qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);
    [[nodiscard]] qreal viewportY() const { return m_viewportY; }
    void setViewportY(qreal y);
    [[nodiscard]] qreal viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(qreal height);
    [[nodiscard]] qreal stripHeight() const { return m_stripHeight; }
    void setStripHeight(qreal height);

    [[nodiscard]] const TimelineLayout &layout() const { return m_layout; }
    [[nodiscard]] qreal contentHeight() const { return layoutHeight(m_layout); }
    [[nodiscard]] qreal tileSize() const { return m_layout.tileSize; }
    [[nodiscard]] int lineCount() const { return int(m_layout.lines.size()); }
    [[nodiscard]] int monthCount() const { return int(m_months.size()); }
    [[nodiscard]] bool memoriesShown() const { return m_memoriesShown; }
    [[nodiscard]] bool scrubberShown() const;
    [[nodiscard]] QVariantList scrubberMarks() const;
    [[nodiscard]] VisibleTiles *tiles() { return &m_tiles; }
    [[nodiscard]] VisibleHeadings *headings() { return &m_headings; }
    [[nodiscard]] MemoriesModel *memories() { return &m_memories; }

    Q_INVOKABLE int lineAt(qreal y) const;
    Q_INVOKABLE qreal lineOffset(int line) const;
    Q_INVOKABLE int monthAt(qreal contentPosition) const;
    Q_INVOKABLE qreal monthOffset(int month) const;
    Q_INVOKABLE QString monthLabel(int month) const;
    // The item indexes of the tiles a rectangle of the content touches, in order.
    Q_INVOKABLE QList<int> indexesIn(qreal x0, qreal y0, qreal x1, qreal y1) const;
    // The item of the tile nearest below (lines > 0) or above the item's tile, that many lines
    // away; the item itself when there is no such line.
    Q_INVOKABLE int indexBeside(int index, int lines) const;

signals:
    void contentChanged();
    void itemModelChanged();
    void inputsChanged();
    void layoutChanged();
    void windowChanged();
    void marksChanged();

private:
    void regroup();
    void remeasure();
    void repack();
    void updateWindow();
    [[nodiscard]] double headingWidth(qsizetype group);
    struct TileSpot {
        qsizetype index = 0;
        double x = 0;
        double y = 0;
    };
    [[nodiscard]] std::vector<TileSpot> tilesOf(size_t line) const;

    QPointer<TimelineContent> m_content;
    qreal m_layoutWidth = 0;
    qreal m_tileExtent = 180;
    qreal m_devicePixelRatio = 1;
    qreal m_viewportY = 0;
    qreal m_viewportHeight = 0;
    qreal m_stripHeight = 0;

    HeadingWidths m_headingWidths;
    // Per group, the width its heading needs; NaN until asked for.
    std::vector<double> m_groupHeadingWidths;
    TimelineLayout m_layout;
    QList<TimelineMonth> m_months;
    bool m_memoriesShown = false;

    VisibleTiles m_tiles;
    VisibleHeadings m_headings;
    MemoriesModel m_memories;
};
