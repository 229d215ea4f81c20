import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quelvio.Ui

// Asks before something is deleted. Only "Delete" confirms; Cancel, Escape or a tap outside do not.
ModalDialog {
    id: dialog
    objectName: "confirmDialog"

    property string message
    property bool confirmed: false

    width: Math.min(440, (parent ? parent.width : 440) - 32)
    onOpened: deleteButton.forceActiveFocus()

    Label {
        objectName: "confirmMessage"
        width: parent.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        Button {
            objectName: "confirmCancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            id: deleteButton
            objectName: "confirmDelete"
            text: "Delete"
            highlighted: true
            Material.accent: Theme.error
            Material.foreground: Theme.dark ? "#601410" : "#FFFFFF"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: {
                dialog.confirmed = true
                dialog.close()
            }
        }
    }
}
