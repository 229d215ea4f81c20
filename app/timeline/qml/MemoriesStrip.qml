pragma ComponentBehavior: Bound
import QtQuick

// The memories of earlier years, one card each, side by side.
ListView {
    id: strip
    objectName: "memoriesStrip"

    property Component thumbnail

    signal activated(int memory)

    anchors.fill: parent
    anchors.leftMargin: 12
    anchors.topMargin: 12
    anchors.rightMargin: 12
    anchors.bottomMargin: 8
    orientation: ListView.Horizontal
    spacing: 12
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    delegate: MemoryCard {
        height: strip.height
        thumbnail: strip.thumbnail
        onActivated: memory => strip.activated(memory)
    }
}
