import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// Filled red for a favourite; otherwise an outlined white heart with a shadow, readable on photos.
ToolButton {
    id: heart

    property bool favourite
    property real iconSize: 18

    implicitWidth: iconSize + 12
    implicitHeight: iconSize + 12
    padding: 0
    // Only from the keyboard, where the focus ring shows it: a click must not leave an unmarked
    // focus behind for Space to toggle.
    focusPolicy: Qt.TabFocus
    Accessible.name: favourite ? "Remove from Favourites" : "Add to Favourites"
    ToolTip.visible: hovered
    ToolTip.text: Accessible.name
    ToolTip.delay: 500

    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 1
            anchors.verticalCenterOffset: 1
            visible: !heart.favourite
            name: "favorite_border"
            size: heart.iconSize
            color: "#80000000"
        }
        MaterialIcon {
            anchors.centerIn: parent
            name: heart.favourite ? "favorite" : "favorite_border"
            size: heart.iconSize
            color: heart.favourite ? Theme.heart : "white"
        }
    }
    background: null
}
