import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// The secure storage would not keep the sign-in: offer to sign in for this session only.
ModalDialog {
    id: dialog
    objectName: "signInNotSavedDialog"

    signal continueRequested()

    title: "Sign-in not saved"
    width: Math.min(480, (parent ? parent.width : 480) - 32)

    contentItem: Label {
        objectName: "signInNotSavedText"
        text: "Your sign-in could not be saved: the system's secure storage did not accept it (its keyring may be "
              + "locked, or its password prompt was closed).\n\nYou can still sign in for this session only, and "
              + "sign in again the next time you start the app."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            text: "Cancel"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "continueWithoutStaying"
            text: "Continue without staying signed in"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    onAccepted: continueRequested()
}
