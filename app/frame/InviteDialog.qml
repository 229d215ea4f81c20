import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Shell

// Invites someone to try Quelvio: copy the message or hand it to the mail program.
ModalDialog {
    id: dialog
    objectName: "inviteDialog"

    title: AppInfo.inviteSubject
    width: Math.min(520, (parent ? parent.width : 520) - 32)

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Ask a friend to " + "store, browse and share photos and videos held on your Solid server using Quelvio" + "."
            color: Theme.surfaceTextVariant
        }

        TextArea {
            Layout.fillWidth: true
            readOnly: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: AppInfo.inviteMessage
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Copy"
            flat: true
            onClicked: {
                Clipboard.copy(AppInfo.inviteMessage)
                dialog.close()
            }
        }
        Button {
            text: "Email"
            flat: true
            onClicked: {
                Links.open("mailto:?subject=" + encodeURIComponent(AppInfo.inviteSubject)
                           + "&body=" + encodeURIComponent(AppInfo.inviteMessage))
                dialog.close()
            }
        }
        Button {
            text: "Close"
            flat: true
            onClicked: dialog.close()
        }
    }
}
