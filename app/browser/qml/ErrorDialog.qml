import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// Says what failed and why; the message comes from data, so it is plain text.
ModalDialog {
    id: dialog
    objectName: "errorDialog"

    property string message

    width: Math.min(480, (parent ? parent.width : 480) - 32)
    onOpened: closeButton.forceActiveFocus()

    header: RowLayout {
        spacing: 12
        MaterialIcon {
            Layout.leftMargin: 24
            Layout.topMargin: 24
            name: "error_outline"
            color: Theme.error
        }
        Label {
            objectName: "errorDialogTitle"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.rightMargin: 24
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.bold: true
            font.pixelSize: 16
        }
    }

    Label {
        objectName: "errorDialogMessage"
        width: parent.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        Button {
            id: closeButton
            objectName: "errorClose"
            text: "Close"
            flat: true
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog.close()
        }
    }
}
