import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quelvio.Ui
import Quelvio.Timeline

// A window themed like the application's with the timeline in it, between a bar above and a bar
// below so that a drag can leave the scrubber at either end. Tiles are numbered squares and
// pictures a gradient: the timeline's own drawing is what is under test.
ApplicationWindow {
    id: root
    objectName: "harnessWindow"
    width: 1000
    height: 700
    visible: true

    required property TimelineContent content
    required property var items
    property alias timeline: timeline
    property int activatedMemory: -1
    readonly property bool dark: Theme.dark

    function cycleTheme() {
        Theme.settings.cycle()
    }

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.surfaceText
    background: Rectangle {
        color: Theme.surface
    }

    MediaTimeline {
        id: timeline
        anchors.fill: parent
        anchors.topMargin: 40
        anchors.bottomMargin: 60
        focus: true
        timelineContent: root.content
        itemModel: root.items
        tileExtent: 120
        onMemoryActivated: memory => root.activatedMemory = memory
        tile: Component {
            Rectangle {
                required property int itemIndex
                required property real tileX
                required property real tileY
                required property real tileSide
                required property string name
                objectName: "tile_" + itemIndex
                x: tileX
                y: tileY
                width: tileSide
                height: tileSide
                radius: 4
                color: Qt.hsla((itemIndex * 0.137) % 1, 0.45, Theme.dark ? 0.35 : 0.75, 1)
                Label {
                    anchors.centerIn: parent
                    text: parent.itemIndex
                    color: Theme.surfaceText
                }
            }
        }
        thumbnail: Component {
            Rectangle {
                property string url
                property string kind
                gradient: Gradient {
                    GradientStop { position: 0; color: "#7FA7C9" }
                    GradientStop { position: 1; color: "#3D6B4F" }
                }
            }
        }
    }
}
