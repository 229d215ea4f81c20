import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quelvio.Ui
import Quelvio.Browser

// The application's tiles over a library in the pod, as the grid lays them out, with list rows'
// thumbnails beside them: the pictures and their placeholders are what is under test.
ApplicationWindow {
    id: root
    width: 760
    height: 420
    visible: true

    required property var items
    // The item whose information a tile asked for.
    property string infoUrl

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    background: Rectangle {
        color: Theme.surface
    }

    GridView {
        id: grid
        anchors.fill: parent
        anchors.margins: 12
        cellWidth: 180
        cellHeight: 180
        model: root.items
        delegate: MediaTile {
            required property int index
            itemIndex: index
            width: 176
            height: 176
            onInfoRequested: root.infoUrl = url
        }
    }
}
