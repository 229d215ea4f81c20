import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quelvio.Ui
import Quelvio.Preview

// The preview dialog over a window with one thumbnail-sized tile to grow out of.
ApplicationWindow {
    id: root
    width: 1000
    height: 700
    visible: true

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    background: Rectangle {
        color: Theme.surface
    }

    readonly property alias dialog: previewDialog

    Rectangle {
        id: tile
        objectName: "harnessTile"
        x: 40
        y: 40
        width: 120
        height: 120
        color: Theme.surfaceContainerHighest
    }

    PreviewDialog {
        id: previewDialog
        rootPath: "quelvio/data"
    }

    function openPlain() {
        previewDialog.openOver(undefined)
    }
    function openFromTile() {
        previewDialog.openOver(tile.mapToItem(null, 0, 0, tile.width, tile.height))
    }
}
