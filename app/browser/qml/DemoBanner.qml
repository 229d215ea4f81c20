import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// Tells the visitor that these are sample pictures and how to see their own.
Rectangle {
    id: banner
    objectName: "demoBanner"

    // True once a sign-in can be offered from here.
    property bool loginAvailable: false
    signal loginRequested()

    implicitHeight: row.implicitHeight + 12
    color: Theme.secondaryContainer

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 12

        MaterialIcon {
            name: "info_outline"
            size: 20
            color: Theme.secondaryContainerText
        }
        Label {
            Layout.fillWidth: true
            text: "You are looking at sample photos and videos. Log in to see your own, kept private in your Pod."
            wrapMode: Text.Wrap
            color: Theme.secondaryContainerText
        }
        Button {
            objectName: "demoLoginButton"
            flat: true
            enabled: banner.loginAvailable
            text: "Log in"
            icon.name: "login"
            onClicked: banner.loginRequested()
        }
    }
}
