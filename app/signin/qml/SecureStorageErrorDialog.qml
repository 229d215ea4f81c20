import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// The system keyring refused us: say so, and how to fix the usual cause.
ModalDialog {
    id: dialog
    objectName: "secureStorageErrorDialog"

    property string details

    readonly property bool keyringLocked: details.indexOf("KeyringLocked") >= 0
    readonly property bool snapDenied: details.indexOf("AppArmor") >= 0 && details.indexOf("org.freedesktop.Secret.Service") >= 0
    readonly property string snapCommand: "sudo snap connect quelvio:password-manager-service"
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    standardButtons: Dialog.Ok

    header: RowLayout {
        spacing: 12
        MaterialIcon {
            Layout.leftMargin: 24
            Layout.topMargin: 20
            name: "lock"
            color: Theme.error
        }
        Label {
            Layout.topMargin: 20
            Layout.fillWidth: true
            text: "Cannot access secure storage"
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        Label {
            objectName: "secureStorageText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: dialog.keyringLocked
                  ? "The system keyring is locked, so login cannot continue.\n\n"
                    + "On Linux, install the keyring tools (for example gnome-keyring and seahorse), "
                    + "open \"Passwords and Keys\" and create a keyring named Login with a blank password "
                    + "or your login password, then unlock it and try again."
                  : dialog.snapDenied
                    ? "The app is not allowed to use the system's password manager. Connect it with the "
                      + "command below, then try again. You can still continue without logging in."
                    : "The app could not read or write the system secure storage, so login cannot continue.\n\nDetails:\n"
                      + dialog.details
        }
        RowLayout {
            visible: dialog.snapDenied
            Layout.fillWidth: true
            TextField {
                Layout.fillWidth: true
                readOnly: true
                text: dialog.snapCommand
                font.family: "monospace"
            }
            Button {
                text: "Copy"
                onClicked: Clipboard.copy(dialog.snapCommand)
            }
        }
    }
}
