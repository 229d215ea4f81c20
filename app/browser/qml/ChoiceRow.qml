pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// Choices side by side, one of them chosen: a segmented button, or chips when `chips` is set.
RowLayout {
    id: choices

    // Each choice: { value, label, icon (optional) }.
    required property var options
    required property var current
    property bool chips: false
    property string namePrefix

    signal chosen(var value)

    spacing: chips ? 8 : 0

    Repeater {
        model: choices.options
        delegate: Button {
            id: choice
            required property var modelData
            required property int index
            objectName: choices.namePrefix + modelData.value
            checkable: true
            checked: choices.current === modelData.value
            flat: !checked
            highlighted: checked
            text: modelData.label
            Layout.fillWidth: !choices.chips
            Accessible.name: modelData.label
            onClicked: choices.chosen(modelData.value)
            contentItem: RowLayout {
                spacing: 6
                MaterialIcon {
                    visible: choice.modelData.icon !== undefined
                    name: choice.modelData.icon || ""
                    size: 18
                    color: choice.checked ? Theme.primaryText : Theme.surfaceText
                }
                Label {
                    Layout.fillWidth: true
                    text: choice.modelData.label
                    horizontalAlignment: Text.AlignHCenter
                    color: choice.checked ? Theme.primaryText : Theme.surfaceText
                }
            }
        }
    }
}
