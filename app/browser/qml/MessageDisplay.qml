import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// A centred icon, title, body and optional action: the empty and error displays.
Item {
    id: message

    property string icon
    property string title
    property string body
    property string actionIcon
    property string actionText
    signal actionTriggered()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, message.width - 32)
        spacing: 12

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: message.icon
            size: 56
            color: Theme.outline
        }
        Label {
            objectName: "messageTitle"
            Layout.alignment: Qt.AlignHCenter
            text: message.title
            font.pointSize: 16
            font.bold: true
        }
        Label {
            objectName: "messageBody"
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            text: message.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.surfaceTextVariant
        }
        Button {
            objectName: "messageAction"
            visible: message.actionText.length > 0
            Layout.alignment: Qt.AlignHCenter
            highlighted: true
            text: message.actionText
            icon.name: message.actionIcon
            onClicked: message.actionTriggered()
        }
    }
}
