import QtQuick
import QtQuick.Controls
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

    // A click on the background, outside every tile and row, clears the selection.
    MouseArea {
        parent: grid
        anchors.fill: parent
        z: -1
        onClicked: grid.browserState.clearSelection()
    }

    delegate: MediaTile {
        required property int index
        itemIndex: index
        width: grid.tileSide
        height: grid.tileSide
        multiSelect: grid.browserState.multiSelect
        onTapped: shift => grid.browserState.tap(index, shift)
        onActivated: grid.browserState.activate(index)
        onFavouriteToggled: grid.browserState.toggleFavourite(index)
    }
}
