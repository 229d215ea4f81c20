import QtQuick
import QtQuick.Controls
import Quelvio.Shell
import Quelvio.Browser
import Quelvio.Timeline

// Loading, error, empty or the items themselves, in that order of precedence.
Item {
    id: content
    objectName: "browserContent"

    required property MediaBrowserState browserState
    required property var entry
    required property ViewPrefs viewPrefs
    required property AlbumFlows albumFlows
    property string albumProblem
    // Tiles in a row of the grid, for the arrow keys.
    readonly property int columns: shownView.item && shownView.item.columns ? shownView.item.columns : 1

    // The item that many rows below (or above) the item; the timeline's rows hold days of their own.
    function indexBeside(index, rows) {
        const shown = shownView.item
        if (shown && shown.view && shown.view.indexBeside)
            return shown.view.indexBeside(index, rows)
        return index + rows * columns
    }

    // A right click on a tile: the tile and the point in it.
    signal contextMenuRequested(Item tile, real x, real y)

    // The information of the item at `url` (a tile without a picture).
    signal infoRequested(string url)

    // A memory card of the timeline was activated: its photos open in the preview.
    signal memoryActivated(int memory)

    readonly property string shown: {
        if (browserState.loading)
            return "loading"
        if (browserState.errorText.length > 0)
            return "error"
        if (entry.albumList)
            return browserState.hasAlbums ? "albums" : "noAlbums"
        if (browserState.total === 0)
            return "empty"
        return viewPrefs.viewMode === "list" ? "list" : "grid"
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: content.shown === "loading"
        running: visible
    }

    MessageDisplay {
        objectName: "errorMessage"
        anchors.fill: parent
        visible: content.shown === "error"
        icon: "cloud_off"
        title: "Could not read your album"
        body: content.browserState.errorText
        actionIcon: "refresh"
        actionText: "Try again"
        onActionTriggered: content.browserState.requestReload(true)
    }

    MessageDisplay {
        objectName: "emptyMessage"
        anchors.fill: parent
        visible: content.shown === "empty" || content.shown === "noAlbums"
        icon: content.entry.icon
        title: content.shown === "noAlbums" ? "No albums yet" : "Nothing here yet"
        body: content.entry.emptyText
        actionText: content.shown === "noAlbums" ? "Create new album" : ""
        onActionTriggered: content.albumFlows.createAlbum(content.albumFlows.actions.selectedFileUrls())
    }

    Loader {
        id: shownView
        anchors.fill: parent
        active: content.shown === "grid" || content.shown === "list" || content.shown === "albums"
        sourceComponent: content.shown === "albums" ? albumList : content.shown === "list" ? listView
                       : content.browserState.timeline ? timelineView : gridView
    }

    Component {
        id: gridView
        MediaGrid {
            browserState: content.browserState
            tileExtent: content.viewPrefs.tileSide
            onContextMenuRequested: (tile, x, y) => content.contextMenuRequested(tile, x, y)
            onInfoRequested: url => content.infoRequested(url)
        }
    }

    Component {
        id: timelineView
        MediaTimeline {
            focus: true
            timelineContent: content.browserState.timelineContent
            itemModel: content.browserState.pageItems
            tileExtent: content.viewPrefs.tileSide
            tile: Component {
                MediaTile {
                    required property real tileX
                    required property real tileY
                    required property real tileSide
                    x: tileX
                    y: tileY
                    width: tileSide
                    height: tileSide
                    multiSelect: content.browserState.multiSelect
                    onTapped: shift => content.browserState.tap(itemIndex, shift)
                    onToggled: content.browserState.toggleAt(itemIndex)
                    onMenuRequested: (x, y) => content.contextMenuRequested(this, x, y)
                    onActivated: content.browserState.activate(itemIndex)
                    onInfoRequested: content.infoRequested(url)
                    onFavouriteToggled: content.browserState.toggleFavourite(itemIndex)
                }
            }
            thumbnail: Component {
                MediaThumbnail {}
            }
            onBackgroundClicked: content.browserState.clearSelection()
            onBandMoved: (indexes, keep) => content.browserState.selectIndexes(indexes, keep)
            onMemoryActivated: memory => content.memoryActivated(memory)
        }
    }

    Component {
        id: listView
        MediaList {
            browserState: content.browserState
            onContextMenuRequested: (tile, x, y) => content.contextMenuRequested(tile, x, y)
        }
    }

    Component {
        id: albumList
        AlbumList {
            browserState: content.browserState
            flows: content.albumFlows
            tileExtent: content.viewPrefs.tileSide
            problem: content.albumProblem
        }
    }
}
