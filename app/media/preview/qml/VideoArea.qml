import QtQuick
import QtQuick.Controls
import Quelvio.Ui
import Quelvio.Preview

// The video player area (Part 6.5 VideoPreview). Filled in by the video step.
Item {
    id: area
    objectName: "videoArea"

    required property MediaPreview preview

    function togglePlay() {}

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
}
