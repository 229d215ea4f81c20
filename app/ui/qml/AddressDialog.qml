import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// An address the application could not open in a browser, for the user to copy and open by hand.
ModalDialog {
    id: dialog
    objectName: "addressDialog"

    property string message
    property string address
    property bool copied: false

    function show(heading, text, url) {
        title = heading
        message = text
        address = url
        copied = false
        open()
    }

    width: Math.min(520, (parent ? parent.width : 520) - 32)
    standardButtons: Dialog.Close

    ColumnLayout {
        width: parent.width
        spacing: 12

        Label {
            objectName: "addressMessage"
            Layout.fillWidth: true
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                objectName: "addressText"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: dialog.address
                Accessible.name: "Address"
                // A long address shows its beginning, where the site's name is.
                onTextChanged: cursorPosition = 0
            }
            Button {
                objectName: "addressCopy"
                text: dialog.copied ? "Copied" : "Copy"
                onClicked: {
                    Clipboard.copy(dialog.address)
                    dialog.copied = true
                }
            }
        }
    }
}
