import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.SignIn

// The pod server, whether somebody is signed in, and the security key's state.
Rectangle {
    id: bar
    objectName: "statusBar"

    implicitHeight: 28
    color: Theme.surfaceContainer

    component Field: RowLayout {
        property string iconName
        property string text
        spacing: 4
        MaterialIcon {
            name: parent.iconName
            size: 14
            color: Theme.surfaceTextVariant
        }
        Label {
            text: parent.text
            font.pixelSize: 12
            color: Theme.surfaceTextVariant
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 16

        Field {
            objectName: "statusServer"
            iconName: "dns"
            text: SolidLoginStatusNotifier.loggedIn ? SolidLoginStatusNotifier.server : DefaultPodServer.address
        }
        Field {
            objectName: "statusLogin"
            iconName: SolidLoginStatusNotifier.loggedIn ? "person" : "person_outline"
            text: SolidLoginStatusNotifier.loggedIn ? "Logged in as " + SolidLoginStatusNotifier.webId : "Not logged in"
        }
        Field {
            objectName: "statusKey"
            iconName: "vpn_key"
            text: SecurityKeyNotifier.hasKey ? "Security key verified" : "Security key not set"
        }
        Item { Layout.fillWidth: true }
    }
}
