pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Library
import Quelvio.Browser

// One album: the expand control, icon, title and count, its actions, and when open the strip of
// its tiles.
ColumnLayout {
    id: row

    required property string key
    required property string name
    required property string title
    required property string quotedTitle
    required property bool own
    required property bool shared
    required property string subtitle
    required property MediaItemModel items
    required property bool expanded

    required property real tileExtent
    required property bool multiSelect

    signal expandToggled()
    signal tileTapped(string url, bool shift)
    signal favouriteToggled(string url)
    signal removeRequested(string url)
    signal renameRequested()
    signal deleteRequested()

    objectName: "albumRow_" + name
    spacing: 0

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 64
        color: headerHover.hovered ? Theme.surfaceContainer : "transparent"

        HoverHandler { id: headerHover }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 12
            spacing: 8

            ToolButton {
                objectName: "albumExpand_" + row.name
                Accessible.name: row.expanded ? "Collapse " + row.title : "Expand " + row.title
                contentItem: MaterialIcon {
                    name: row.expanded ? "expand_more" : "chevron_right"
                    color: Theme.surfaceTextVariant
                }
                onClicked: row.expandToggled()
            }
            MaterialIcon {
                name: "photo_album"
                size: 20
                color: Theme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Item {
                    Layout.fillWidth: true
                    implicitHeight: title.implicitHeight
                    Label {
                        id: title
                        objectName: "albumTitle"
                        // As wide as the name, narrower only when the row is: then it ends in "…".
                        width: Math.min(implicitWidth, parent.width - (row.shared ? 24 : 0))
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.titleSmall
                    }
                    MaterialIcon {
                        visible: row.shared
                        x: title.width + 6
                        anchors.verticalCenter: title.verticalCenter
                        name: "people"
                        size: 18
                        color: Theme.primary
                        Accessible.ignored: false
                        Accessible.name: "Shared album"
                        HoverHandler { id: sharedHover }
                        ToolTip.visible: sharedHover.hovered
                        ToolTip.text: "You have shared this album"
                    }
                }
                Label {
                    objectName: "albumSubtitle"
                    Layout.fillWidth: true
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Theme.surfaceTextVariant
                }
            }
            AlbumActionButton {
                visible: row.own
                objectName: "renameAlbum_" + row.name
                glyph: "edit"
                label: "Rename album"
                description: "Give " + row.quotedTitle + " a new name. What is in it stays the same."
                onClicked: row.renameRequested()
            }
            AlbumActionButton {
                visible: row.own
                objectName: "deleteAlbum_" + row.name
                glyph: "delete_outline"
                label: "Delete album"
                description: "Remove " + row.quotedTitle + ". The photos and videos in it stay in your Pod; only the album goes."
                onClicked: row.deleteRequested()
            }
        }
    }

    ListView {
        objectName: "albumStrip_" + row.name
        visible: row.expanded && row.items !== null && row.items.count > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 12
        Layout.bottomMargin: 8
        implicitHeight: row.tileExtent
        orientation: ListView.Horizontal
        spacing: 4
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.expanded ? row.items : null
        ScrollBar.horizontal: ScrollBar {}

        delegate: MediaTile {
            id: tile
            required property int index
            itemIndex: index
            width: row.tileExtent
            height: row.tileExtent
            multiSelect: row.multiSelect
            onTapped: shift => row.tileTapped(tile.url, shift)
            onFavouriteToggled: row.favouriteToggled(tile.url)

            RemoveButton {
                objectName: "removeFromAlbum_" + tile.index
                visible: row.own && !tile.isFolder && (tile.hovered || tile.selected)
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 2
                onClicked: row.removeRequested(tile.url)
            }
        }
    }

    Label {
        objectName: "albumEmpty_" + row.name
        visible: row.expanded && row.items !== null && row.items.count === 0
        Layout.fillWidth: true
        Layout.leftMargin: 56
        Layout.rightMargin: 12
        Layout.bottomMargin: 12
        text: row.own ? "This album is empty. Select photos or videos anywhere in Quelvio and use Add to album to put them here."
                      : "Nothing in this album has been shared with you yet."
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.surfaceTextVariant
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.outlineVariant
    }
}
