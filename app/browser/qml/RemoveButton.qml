import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// Takes one item out of the album whose strip it is in: white with a shadow, readable on photos.
ToolButton {
    id: button

    property real iconSize: 18

    implicitWidth: iconSize + 12
    implicitHeight: iconSize + 12
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.name: "Remove from album"
    background: null

    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 1
            anchors.verticalCenterOffset: 1
            name: "remove_circle_outline"
            size: button.iconSize
            color: "#80000000"
        }
        MaterialIcon {
            anchors.centerIn: parent
            name: "remove_circle_outline"
            size: button.iconSize
            color: "white"
        }
    }

    MarkdownToolTip {
        visible: button.hovered
        delay: 1000
        markdown: "**Remove from album**\n\nTake this item out of the album. The photo or video itself stays in your\nPod, and in any other album it belongs to."
    }
}
