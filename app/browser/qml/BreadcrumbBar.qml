import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// "Library / Holiday / Beach": every crumb but the last goes back to its folder.
Flickable {
    id: bar
    objectName: "breadcrumbBar"

    property var labels: []
    signal levelTapped(int level)

    implicitHeight: row.implicitHeight
    contentWidth: row.implicitWidth
    flickableDirection: Flickable.HorizontalFlick
    clip: true

    component Crumb: Label {
        property bool tappable: false
        signal tapped()
        font.pointSize: 16
        font.bold: !tappable
        textFormat: Text.PlainText
        color: tappable && crumbMouse.containsMouse ? Theme.primary : Theme.surfaceText
        MouseArea {
            id: crumbMouse
            anchors.fill: parent
            enabled: parent.tappable
            hoverEnabled: true
            cursorShape: parent.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: parent.tapped()
        }
    }

    RowLayout {
        id: row
        spacing: 4
        height: bar.height

        MaterialIcon {
            name: "photo_library"
            color: Theme.surfaceTextVariant
        }
        Crumb {
            objectName: "crumbLibrary"
            text: "Library"
            tappable: bar.labels.length > 0
            onTapped: bar.levelTapped(0)
        }
        Repeater {
            model: bar.labels
            delegate: RowLayout {
                required property string modelData
                required property int index
                spacing: 4
                Label {
                    text: " / "
                    font.pointSize: 16
                    color: Theme.surfaceTextVariant
                }
                Crumb {
                    text: parent.modelData
                    tappable: parent.index < bar.labels.length - 1
                    onTapped: bar.levelTapped(parent.index + 1)
                }
            }
        }
    }
}
