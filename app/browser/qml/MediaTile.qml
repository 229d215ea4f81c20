pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// One tile: the picture or folder face, then the selection border, badges and heart on top.
Rectangle {
    id: tile

    required property int itemIndex
    required property string name
    required property string url
    required property bool isFolder
    required property string kind
    required property string sharedBy
    required property string tooltip
    required property bool selected
    required property bool favourite
    required property bool sharedOut
    property bool multiSelect: false

    signal tapped(bool shift)
    // Ctrl+click: this one item in or out of the selection.
    signal toggled()
    signal menuRequested(real x, real y)
    signal activated()
    // A file without a picture opens its information instead of the preview.
    signal infoRequested()
    signal favouriteToggled()

    readonly property bool hovered: hover.hovered
    // A thin border alone is easy to miss on a photo: every selected tile is tinted and ticked.
    readonly property bool showCheck: selected

    objectName: "mediaTile_" + itemIndex
    radius: 4
    color: Theme.surfaceContainerHighest
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: name

    MediaThumbnail {
        id: thumbnail
        anchors.fill: parent
        visible: !tile.isFolder
        url: tile.url
        kind: tile.kind
        onInfoRequested: tile.infoRequested()
    }

    Rectangle {
        anchors.fill: parent
        visible: tile.isFolder
        color: Theme.secondaryContainer
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 8
            MaterialIcon {
                Layout.fillWidth: true
                Layout.fillHeight: true
                name: "folder"
                size: Math.max(16, Math.min(width, height))
                color: Theme.secondaryContainerText
            }
            Label {
                Layout.fillWidth: true
                text: tile.name
                textFormat: Text.PlainText
                font.pixelSize: 12
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: Theme.secondaryContainerText
            }
        }
    }

    Rectangle {
        objectName: "selectionTint"
        anchors.fill: parent
        visible: tile.selected
        color: Theme.primary
        opacity: 0.3
    }

    Rectangle {
        anchors.fill: parent
        visible: tile.selected
        color: "transparent"
        radius: 4
        border.width: 3
        border.color: Theme.primary
    }

    VideoBadge {
        visible: tile.kind === "video"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 4
    }

    Rectangle {
        objectName: "selectionCheck"
        visible: tile.showCheck
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 4
        width: 22
        height: 22
        radius: 11
        color: Theme.primary
        MaterialIcon {
            anchors.centerIn: parent
            name: "check"
            size: 14
            color: Theme.primaryText
        }
    }

    HeartButton {
        objectName: "tileHeart"
        visible: !tile.isFolder && (tile.favourite || tile.hovered || tile.selected)
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        favourite: tile.favourite
        onClicked: tile.favouriteToggled()
    }

    HoverHandler {
        id: hover
    }

    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                tile.menuRequested(mouse.x, mouse.y)
            else if (mouse.modifiers & Qt.ControlModifier)
                tile.toggled()
            else
                tile.tapped((mouse.modifiers & Qt.ShiftModifier) !== 0)
        }
        onDoubleClicked: thumbnail.unreadable.length > 0 ? tile.infoRequested() : tile.activated()
    }

    MarkdownToolTip {
        visible: tile.hovered
        markdown: tile.tooltip
    }
}
