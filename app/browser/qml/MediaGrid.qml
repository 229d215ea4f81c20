import QtQuick
import QtQuick.Controls
import Quelvio.Ui
import Quelvio.Browser

// Tiles of equal size, at most tileExtent wide, 4 apart, 12 from the edges; built as they scroll in.
GridView {
    id: grid
    objectName: "mediaGrid"

    required property MediaBrowserState browserState
    property real tileExtent: 180

    readonly property real usableWidth: Math.max(1, width - 24)
    readonly property int columns: Math.max(1, Math.floor((usableWidth + 4) / (tileExtent + 4)))
    readonly property real tileSide: (usableWidth - (columns - 1) * 4) / columns

    leftMargin: 12
    rightMargin: 8
    topMargin: 12
    bottomMargin: 12
    cellWidth: tileSide + 4
    cellHeight: tileSide + 4
    clip: true
    reuseItems: true
    cacheBuffer: tileSide * 2
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    model: browserState.pageItems

    signal contextMenuRequested(Item tile, real x, real y)
    // The information of the item at `url` (a tile without a picture).
    signal infoRequested(string url)

    // The page indexes of the tiles a rectangle of the view (in its own coordinates) touches.
    function indexesIn(x0, y0, x1, y1) {
        const left = Math.min(x0, x1) + contentX, right = Math.max(x0, x1) + contentX
        const top = Math.min(y0, y1) + contentY, bottom = Math.max(y0, y1) + contentY
        const firstColumn = Math.max(0, Math.floor(left / cellWidth))
        const lastColumn = Math.min(columns - 1, Math.floor(right / cellWidth))
        const firstRow = Math.max(0, Math.floor(top / cellHeight))
        const lastRow = Math.floor(bottom / cellHeight)
        const found = []
        for (let row = firstRow; row <= lastRow; ++row) {
            for (let column = firstColumn; column <= lastColumn; ++column) {
                const index = row * columns + column
                if (index < count)
                    found.push(index)
            }
        }
        return found
    }

    // Over the part of the content in view, so it keeps the view's own coordinates.
    RubberBand {
        parent: grid.contentItem
        x: grid.contentX
        y: grid.contentY
        width: grid.width
        height: grid.height
        indexesIn: grid.indexesIn
        onBandMoved: (indexes, keep) => grid.browserState.selectIndexes(indexes, keep)
        onBackgroundClicked: grid.browserState.clearSelection()
    }

    delegate: MediaTile {
        required property int index
        itemIndex: index
        width: grid.tileSide
        height: grid.tileSide
        multiSelect: grid.browserState.multiSelect
        onTapped: shift => grid.browserState.tap(index, shift)
        onToggled: grid.browserState.toggleAt(index)
        onMenuRequested: (x, y) => grid.contextMenuRequested(this, x, y)
        onActivated: grid.browserState.activate(index)
        onInfoRequested: grid.infoRequested(url)
        onFavouriteToggled: grid.browserState.toggleFavourite(index)
    }
}
