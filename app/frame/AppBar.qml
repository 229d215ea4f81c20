import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Shell
import Quelvio.SignIn

ToolBar {
    id: bar

    property bool wide: true
    signal menuRequested()
    signal aboutRequested()
    signal inviteRequested()

    readonly property var themeIcons: ({ light: "light_mode", dark: "dark_mode", system: "brightness_auto" })
    readonly property var themeNames: ({ light: "Light", dark: "Dark", system: "System" })

    background: Rectangle {
        color: Theme.surface
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.outlineVariant
        }
    }

    component BarButton: ToolButton {
        property string iconName
        property string tip
        contentItem: MaterialIcon {
            name: parent.iconName
            color: Theme.surfaceTextVariant
        }
        ToolTip.visible: hovered && tip.length > 0
        ToolTip.text: tip
        ToolTip.delay: 500
        Accessible.name: tip
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 4

        BarButton {
            objectName: "menuButton"
            visible: !bar.wide
            iconName: "menu"
            tip: "Sections"
            onClicked: bar.menuRequested()
        }

        Label {
            text: "Quelvio"
            font.pointSize: 18
            font.bold: true
            font.letterSpacing: -0.3
            color: Theme.surfaceText
            Layout.leftMargin: 8
        }

        ToolButton {
            id: versionLabel
            objectName: "versionLabel"
            visible: bar.wide
            text: AppInfo.version
            font.pixelSize: 12
            flat: true
            onClicked: Links.open(AppInfo.changelogUrl)
            MarkdownToolTip {
                visible: versionLabel.hovered
                markdown: "**Version " + AppInfo.version + "**\n\nTap to view the changelog, if there is one."
            }
        }

        BarButton {
            visible: bar.wide
            iconName: "download"
            tip: "Installers for every platform"
            onClicked: Links.open(AppInfo.installersUrl)
        }

        Item { Layout.fillWidth: true }

        BarButton {
            objectName: "themeToggle"
            iconName: bar.themeIcons[Theme.settings.mode]
            tip: "Theme: " + bar.themeNames[Theme.settings.mode] + " (tap to change)"
            onClicked: Theme.settings.cycle()
        }

        BarButton {
            objectName: "aboutButton"
            iconName: "info"
            tip: "About Quelvio"
            onClicked: bar.aboutRequested()
        }

        BarButton {
            objectName: "inviteButton"
            iconName: "person_add"
            tip: "Invite someone to Quelvio"
            onClicked: bar.inviteRequested()
        }

        BarButton {
            id: profileButton
            objectName: "profileButton"
            iconName: "account_circle"
            tip: "Profile"
            onClicked: profileMenu.open()

            FittedMenu {
                id: profileMenu
                objectName: "profileMenu"
                y: profileButton.height

                MenuItem {
                    objectName: "profileWho"
                    text: SolidLoginStatusNotifier.loggedIn ? SolidLoginStatusNotifier.webId : "Not logged in"
                    enabled: false
                }
                MenuItem {
                    objectName: "profileDemoNote"
                    visible: !SolidLoginStatusNotifier.loggedIn
                    height: visible ? implicitHeight : 0
                    text: "Looking at the sample library"
                    enabled: false
                }
                MenuItem {
                    objectName: "profileAuthAction"
                    text: SolidLoginStatusNotifier.loggedIn ? "Logout" : "Login"
                    onTriggered: SolidAuthHandler.handleAuthAction()
                }
            }
        }
    }
}
