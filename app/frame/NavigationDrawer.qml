import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// The sections as a drawer, for windows narrower than 600 pixels.
Drawer {
    id: drawer

    required property var entries
    property int current: 0
    signal selected(int index)

    width: Math.min(300, parent ? parent.width * 0.8 : 300)
    height: parent ? parent.height : 0
    Overlay.modal: Scrim {}

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 2

        Label {
            text: "Quelvio"
            font.pointSize: 16
            font.bold: true
            Layout.margins: 12
        }

        Repeater {
            model: drawer.entries

            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                readonly property bool active: index === drawer.current

                objectName: "drawerEntry" + index
                Layout.fillWidth: true
                Accessible.name: modelData.label
                onClicked: drawer.selected(index)
                background: Rectangle {
                    radius: height / 2
                    color: entry.active ? Theme.secondaryContainer
                                        : entry.hovered ? Theme.surfaceContainerHighest : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon {
                        name: entry.modelData.icon
                        color: entry.active ? Theme.secondaryContainerText : Theme.surfaceTextVariant
                    }
                    Label {
                        text: entry.modelData.label
                        font.bold: entry.active
                        Layout.fillWidth: true
                    }
                }

                MarkdownToolTip {
                    beside: true
                    visible: entry.hovered
                    markdown: entry.modelData.tooltip
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
