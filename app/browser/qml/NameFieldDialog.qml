import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// Asks for one name: a note, the field with its hint and counter, Cancel and a filled button.
// Enter submits, Escape cancels; the caller decides whether a submitted name closes the dialog.
ModalDialog {
    id: dialog

    property string note
    property string fieldLabel
    property string hint
    property string submitText
    property alias text: field.text
    property real fieldWidth: 360
    // The name chosen; undefined when the dialog closes without one.
    property var outcome

    signal submitted(string text)
    // A name that cannot be used: the message is shown over this dialog, which stays open.
    signal refused(string title, string message)

    function finish(name) {
        outcome = name
        close()
    }

    onOpened: {
        field.forceActiveFocus()
        field.selectAll()
    }

    ColumnLayout {
        spacing: 8

        Label {
            objectName: "nameDialogNote"
            visible: dialog.note.length > 0
            Layout.preferredWidth: dialog.fieldWidth
            text: dialog.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.surfaceTextVariant
        }
        TextField {
            id: field
            objectName: "nameDialogField"
            Layout.preferredWidth: dialog.fieldWidth
            placeholderText: dialog.fieldLabel
            maximumLength: 128
            selectByMouse: true
            Accessible.name: dialog.fieldLabel
            onAccepted: dialog.submitted(text)
        }
        RowLayout {
            Layout.preferredWidth: dialog.fieldWidth
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: dialog.hint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.surfaceTextVariant
            }
            Label {
                objectName: "nameDialogCounter"
                text: field.length + "/" + field.maximumLength
                font.pixelSize: 12
                color: Theme.surfaceTextVariant
            }
        }
    }

    footer: DialogFooter {
        Button {
            objectName: "nameDialogCancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "nameDialogSubmit"
            text: dialog.submitText
            highlighted: true
            onClicked: dialog.submitted(field.text)
        }
    }
}
