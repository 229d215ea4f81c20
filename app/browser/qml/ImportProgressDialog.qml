import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Browser

// One dialog for a whole import: how far it has come, and a way to stop it after the current file.
ModalDialog {
    id: dialog
    objectName: "importProgressDialog"

    required property MediaBrowserActions actions

    // Open exactly while the import runs; Escape and Cancel ask it to stop, which it does after
    // the file it is storing.
    visible: actions.importing
    width: Math.min(420, parent ? parent.width - 32 : 420)
    closePolicy: Popup.NoAutoClose

    contentItem: ColumnLayout {
        spacing: 12
        focus: true
        Keys.onEscapePressed: dialog.actions.cancelImport()

        Label {
            text: "Adding to your Pod..."
            font.pixelSize: 16
        }
        ProgressBar {
            objectName: "importProgressBar"
            Layout.fillWidth: true
            value: dialog.actions.importProgress
        }
        Label {
            objectName: "importCount"
            color: Theme.surfaceTextVariant
            text: dialog.actions.cancelling
                  ? "Stopping after the current file..."
                  : dialog.actions.importFinished + " of " + dialog.actions.importTotal + " done"
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "importCancelButton"
            text: "Cancel"
            flat: true
            enabled: !dialog.actions.cancelling
            onClicked: dialog.actions.cancelImport()
        }
    }
}
