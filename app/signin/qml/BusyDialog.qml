import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// Work in progress the user waits for; tapping outside does not close it.
ModalDialog {
    id: dialog
    objectName: "busyDialog"

    property string text
    // A page the user may have to open by hand, shown with a button that copies it.
    property string address
    property bool cancellable: true
    signal cancelRequested()
    closePolicy: Popup.NoAutoClose
    width: Math.min(address ? 520 : 360, (parent ? parent.width : 360) - 32)

    // Five pod colours, taking turns.
    readonly property var colours: ["#6750A4", "#2E7D32", "#F9A825", "#1565C0", "#C62828"]

    ColumnLayout {
        anchors.fill: parent
        spacing: 20

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            Repeater {
                model: 5
                Rectangle {
                    required property int index
                    width: 14
                    height: 14
                    radius: 7
                    color: dialog.colours[index]
                    SequentialAnimation on scale {
                        running: dialog.visible
                        loops: Animation.Infinite
                        PauseAnimation { duration: index * 120 }
                        NumberAnimation { from: 0.6; to: 1.2; duration: 360; easing.type: Easing.InOutQuad }
                        NumberAnimation { from: 1.2; to: 0.6; duration: 360; easing.type: Easing.InOutQuad }
                        PauseAnimation { duration: (4 - index) * 120 }
                    }
                }
            }
        }
        Label {
            objectName: "busyText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            objectName: "busyAddress"
            visible: dialog.address !== ""
            Layout.fillWidth: true
            spacing: 4

            Label {
                Layout.fillWidth: true
                text: "If no browser opened, open this address"
                wrapMode: Text.Wrap
                color: Theme.surfaceTextVariant
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    objectName: "busyAddressText"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    text: dialog.address
                    Accessible.name: "Sign-in address"
                    // The beginning names the server.
                    onTextChanged: cursorPosition = 0
                }
                Button {
                    id: copyButton
                    objectName: "busyAddressCopy"
                    property bool copied: false
                    text: copied ? "Copied" : "Copy"
                    onClicked: {
                        Clipboard.copy(dialog.address)
                        copied = true
                    }
                    Connections {
                        target: dialog
                        function onAddressChanged() { copyButton.copied = false }
                    }
                }
            }
        }
        Button {
            objectName: "busyCancel"
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.cancellable
            text: "Cancel"
            font.capitalization: Font.MixedCase
            flat: true
            onClicked: dialog.cancelRequested()
        }
    }
}
