import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// The sections as a column of icons with labels, for windows 600 pixels wide and more.
Pane {
    id: rail

    required property var entries
    property int current: 0
    signal selected(int index)

    padding: 0
    implicitWidth: 88
    background: Rectangle { color: Theme.surface }

    ColumnLayout {
        anchors.top: parent.top
        anchors.topMargin: 12
        width: parent.width
        spacing: 4

        Repeater {
            model: rail.entries

            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                readonly property bool active: index === rail.current

                objectName: "railEntry" + index
                Layout.fillWidth: true
                implicitHeight: 64
                Accessible.name: modelData.label
                onClicked: rail.selected(index)
                background: null

                contentItem: ColumnLayout {
                    spacing: 4
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 56
                        implicitHeight: 32
                        radius: 16
                        color: entry.active ? Theme.secondaryContainer
                                            : entry.hovered ? Theme.surfaceContainerHighest : "transparent"
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: entry.modelData.icon
                            color: entry.active ? Theme.secondaryContainerText : Theme.surfaceTextVariant
                        }
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: entry.modelData.label
                        font.pixelSize: 12
                        font.bold: entry.active
                        color: entry.active ? Theme.surfaceText : Theme.surfaceTextVariant
                    }
                }

                MarkdownToolTip {
                    beside: true
                    visible: entry.hovered
                    markdown: entry.modelData.tooltip
                }
            }
        }
    }
}
