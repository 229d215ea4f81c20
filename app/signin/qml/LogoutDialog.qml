import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.SignIn

// Asks before signing out; the full logout runs on OK.
ModalDialog {
    id: dialog
    objectName: "logoutDialog"

    property string webId: SolidLoginStatusNotifier.webId
    property bool working: false
    signal loggedOut()
    signal failed()

    title: "Confirm"
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    closePolicy: working ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // As the content item, the label gets the dialog's width instead of asking for one.
    contentItem: Label {
        objectName: "logoutQuestion"
        text: LogoutWording.question(dialog.webId)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        BusyIndicator {
            visible: dialog.working
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
        }
        Button {
            text: "Cancel"
            font.capitalization: Font.MixedCase
            flat: true
            enabled: !dialog.working
            onClicked: dialog.close()
        }
        Button {
            objectName: "logoutOk"
            text: "OK"
            font.capitalization: Font.MixedCase
            flat: true
            enabled: !dialog.working
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            onClicked: {
                dialog.working = true
                SolidAuthHandler.logout()
            }
        }
    }

    Connections {
        target: SolidAuthHandler
        enabled: dialog.working
        function onLogoutFinished(succeeded) {
            dialog.working = false
            dialog.close()
            if (succeeded)
                dialog.loggedOut()
            else
                dialog.failed()
        }
    }
}
