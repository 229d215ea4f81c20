import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Quelvio.Ui

// One memory: the picture of its first item under its label; a tap opens it.
Item {
    id: card

    required property int index
    required property string label
    required property string tooltip
    required property string url
    required property string kind
    property Component thumbnail

    signal activated(int memory)

    objectName: "memoryCard_" + index
    width: 120
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: card.activated(card.index)

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceContainerHighest
    }

    Loader {
        id: picture
        anchors.fill: parent
        sourceComponent: card.thumbnail
    }

    Binding {
        target: picture.item
        property: "url"
        value: card.url
        when: picture.item !== null
    }

    Binding {
        target: picture.item
        property: "kind"
        value: card.kind
        when: picture.item !== null
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.5; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.54) }
        }
    }

    Label {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        text: card.label
        color: "white"
        font: Theme.labelLarge
        elide: Text.ElideRight
    }

    // Rounds the corners by covering them in the colour behind the card: Qt Quick 6.4 has no
    // rounded clip for a picture.
    Shape {
        anchors.fill: parent
        ShapePath {
            fillColor: Theme.surface
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            PathSvg {
                path: {
                    const w = card.width, h = card.height, r = 12
                    return `M 0 0 H ${w} V ${h} H 0 Z `
                         + `M ${r} 0 H ${w - r} A ${r} ${r} 0 0 1 ${w} ${r} V ${h - r} A ${r} ${r} 0 0 1 ${w - r} ${h} `
                         + `H ${r} A ${r} ${r} 0 0 1 0 ${h - r} V ${r} A ${r} ${r} 0 0 1 ${r} 0 Z`
                }
            }
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: card.activated(card.index)
    }

    ToolTip.visible: hover.hovered
    ToolTip.delay: 700
    ToolTip.text: card.tooltip
}
