import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// A hidden text with an eye button that shows it, a capitalised label and its own error line.
ColumnLayout {
    id: secret

    property alias text: input.text
    property string label
    property string error
    property string tip
    property alias field: input
    signal submitted()

    spacing: 2

    TextField {
        id: input
        Layout.fillWidth: true
        placeholderText: secret.label.toUpperCase()
        echoMode: eye.checked ? TextInput.Normal : TextInput.Password
        rightPadding: eye.width + 8
        Accessible.name: secret.label
        Keys.onReturnPressed: secret.submitted()
        Keys.onEnterPressed: secret.submitted()

        ToolButton {
            id: eye
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            // Out of the Tab order: Tab leads from the key to its retype, where typing goes.
            focusPolicy: Qt.NoFocus
            checkable: true
            contentItem: MaterialIcon { name: eye.checked ? "visibility_off" : "visibility"; color: Theme.surfaceTextVariant }
            Accessible.name: eye.checked ? "Hide" : "Show"
        }
        MarkdownToolTip {
            // Beside the field: below it would cover the next field and take its clicks.
            beside: true
            visible: secret.tip.length > 0 && input.hovered
            markdown: secret.tip
        }
    }
    Label {
        objectName: secret.objectName + "Error"
        visible: secret.error.length > 0
        text: secret.error
        textFormat: Text.PlainText
        color: Theme.error
        font.pixelSize: 12
    }
}
