pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Browser

// The Albums section: the user's own albums, then those shared with the user, each a row that
// opens onto a strip of its tiles.
ColumnLayout {
    id: albums
    objectName: "albumList"

    required property MediaBrowserState browserState
    required property AlbumFlows flows
    property real tileExtent: 180
    // What could not be read of the albums, shown above them.
    property string problem

    spacing: 0

    RowLayout {
        objectName: "albumProblem"
        visible: albums.problem.length > 0
        Layout.fillWidth: true
        Layout.margins: 12
        spacing: 8
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "warning_amber"
            size: 18
            color: Theme.error
        }
        Label {
            Layout.fillWidth: true
            text: albums.problem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
        }
    }

    Button {
        objectName: "createAlbum"
        Layout.leftMargin: 8
        Layout.topMargin: 4
        flat: true
        text: "Create new album"
        Accessible.name: text
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon {
                name: "create_new_folder"
                size: 20
                color: Theme.primary
            }
            Label {
                text: "Create new album"
                color: Theme.primary
                font: Theme.labelLarge
            }
        }
        onClicked: albums.flows.createAlbum(albums.flows.actions.selectedFileUrls())
    }

    ListView {
        id: list
        objectName: "albumRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        // Space below the last row.
        bottomMargin: 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: albums.browserState.albumList

        // A click on the background, outside every tile and row, clears the selection.
        MouseArea {
            parent: list
            anchors.fill: parent
            z: -1
            onClicked: albums.browserState.clearSelection()
        }

        delegate: AlbumRow {
            width: ListView.view.width
            tileExtent: albums.tileExtent
            multiSelect: albums.browserState.multiSelect
            onExpandToggled: albums.browserState.albumList.setExpanded(key, !expanded)
            onTileTapped: (url, shift) => albums.browserState.tapInAlbum(key, url, shift)
            onFavouriteToggled: url => albums.browserState.toggleFavouriteOf(url)
            onRemoveRequested: url => albums.flows.removeItemsFromAlbum(name, [url])
            onRenameRequested: albums.flows.renameAlbum(name)
            onDeleteRequested: albums.flows.deleteAlbum(name)
        }
    }
}
