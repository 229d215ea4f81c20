import QtQuick
import QtQuick.Controls
import Quelvio.Ui
import Quelvio.Preview

// The video player area.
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
