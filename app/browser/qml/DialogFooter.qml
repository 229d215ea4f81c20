import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The buttons at the foot of a dialog, at its end.
Pane {
    default property alias buttons: row.data

    background: null
    padding: 24
    topPadding: 8

    RowLayout {
        id: row
        anchors.right: parent.right
        spacing: 8
    }
}
