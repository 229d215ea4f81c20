import QtQuick
import Quelvio.Ui

// A dark translucent pill with a white play arrow.
Rectangle {
    implicitWidth: 28
    implicitHeight: 20
    radius: 10
    color: "#8C000000"
    MaterialIcon {
        anchors.centerIn: parent
        name: "play_arrow"
        size: 14
        color: "white"
    }
}
