import QtQuick
import Quelvio.Ui

// A centred icon half the size of the shorter side of its space.
Item {
    property alias name: icon.name
    property alias color: icon.color

    MaterialIcon {
        id: icon
        anchors.centerIn: parent
        size: Math.max(8, Math.min(parent.width, parent.height) / 2)
    }
}
