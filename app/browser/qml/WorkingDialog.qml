import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// Shown while an operation runs; only its end closes it.
ModalDialog {
    id: dialog
    objectName: "workingDialog"

    property string message
    // Holds the message row to this width when above zero.
    property real maxWidth: 0

    closePolicy: Popup.NoAutoClose

    RowLayout {
        spacing: 16
        BusyIndicator {
            running: dialog.visible
        }
        Label {
            objectName: "workingMessage"
            Layout.maximumWidth: dialog.maxWidth > 0 ? dialog.maxWidth : Number.POSITIVE_INFINITY
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }
}
