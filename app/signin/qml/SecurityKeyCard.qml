import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.SignIn

// Asks for the security key that protects the pod's encrypted data; closes on a verified key or
// on Cancel.
Page {
    id: card
    objectName: "securityKeyCard"

    signal closed()

    background: Rectangle { color: Theme.surface }

    SecurityKeyPrompt {
        id: prompt
        onAccepted: card.closed()
        onRejected: message => keyField.error = message
    }

    function submit() {
        keyField.error = SecurityKeyValidator.keyError(keyField.text)
        if (keyField.error.length === 0)
            prompt.submit(keyField.text)
    }

    Pane {
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 32)
        padding: 28
        Material.elevation: 6
        background: Rectangle { radius: 16; color: Theme.surfaceContainer }

        contentItem: Item {
        implicitHeight: cardColumn.implicitHeight

        ToolButton {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: -16
            contentItem: MaterialIcon { name: Theme.dark ? "light_mode" : "dark_mode"; color: Theme.surfaceTextVariant }
            Accessible.name: "Theme"
            onClicked: Theme.settings.cycle()
        }

        ColumnLayout {
            id: cardColumn
            width: parent.width
            spacing: 14

            Label {
                text: "Security Key"
                font.pixelSize: 24
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                color: Theme.surfaceTextVariant
                text: "Currently logged in as:\n" + (prompt.webId.length > 0 ? prompt.webId : "Not logged in")
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Please enter the security key you previously provided for securing your data."
            }
            SecretField {
                id: keyField
                objectName: "securityKeyField"
                Layout.fillWidth: true
                label: "Security Key"
                onSubmitted: card.submit()
                field.onTextEdited: error = ""
                Component.onCompleted: field.forceActiveFocus()
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                BusyIndicator {
                    visible: prompt.submitting
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                }
                Button {
                    objectName: "securityKeyCancel"
                    text: "Cancel"
                    font.capitalization: Font.MixedCase
                    flat: true
                    enabled: !prompt.submitting
                    onClicked: card.closed()
                }
                Button {
                    objectName: "securityKeySubmit"
                    text: "Submit"
                    font.capitalization: Font.MixedCase
                    highlighted: true
                    enabled: !prompt.submitting && keyField.text.length > 0
                    onClicked: card.submit()
                }
            }
        }
    }
    }
}
