import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quelvio.Ui
import Quelvio.Shell
import Quelvio.SignIn

// The root: owns the shared models and puts the screens in front of each other.
ApplicationWindow {
    id: root
    objectName: "mainWindow"
    visible: false
    // Fully transparent for good: the style's own colour follows the theme, and a window colour that
    // gains or loses its transparency after the window exists asks for another surface format, which
    // leaves an OpenGL window black.
    color: "transparent"
    // The entry shows the window once the saved theme mode is read, so the first frame is drawn in it.
    readonly property ThemeSettings themeSettings: Theme.settings

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.surfaceText

    background: Rectangle {
        color: Theme.surface
        Behavior on color { ColorAnimation { duration: Theme.changeDuration } }
    }

    ModelSet {
        id: modelSet
    }

    // The one tooltip the controls share (ToolTip.text) is opaque, as the Markdown ones are: the
    // style's lets the window show through.
    Component.onCompleted: screens.ToolTip.toolTip.background.opacity = 1

    Shortcut {
        objectName: "quitShortcut"
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !Theme.settings.loaded
    }

    // The login screen comes first; it replaces itself by the frame, or by the pod set-up.
    StackView {
        id: screens
        objectName: "screens"
        anchors.fill: parent
        visible: Theme.settings.loaded
        focus: true
        initialItem: loginScreen
    }

    Component {
        id: loginScreen
        SolidLogin {
            onFrameRequested: screens.replace(null, frame)
            onSetupRequested: (result, updateMode) => screens.replace(null, setupScreen, { result: result, updateMode: updateMode })
        }
    }

    // The login page asked for from inside the application: the panel always shows.
    Component {
        id: loginPage
        SolidLogin {
            skipLoginDefault: false
            closable: true
            onFrameRequested: screens.replace(null, frame)
            onSetupRequested: (result, updateMode) => screens.replace(null, setupScreen, { result: result, updateMode: updateMode })
        }
    }

    Component {
        id: setupScreen
        InitialSetupScreen {
            onBackRequested: screens.replace(null, loginPage)
            onFrameRequested: screens.replace(null, frame)
            onLogoutRequested: logoutDialog.open()
        }
    }

    Component {
        id: frame
        AppScaffold {
            models: modelSet
        }
    }

    Connections {
        target: SolidAuthHandler
        function onLoginRequested() { screens.replace(null, loginPage) }
        function onLogoutRequested() { logoutDialog.open() }
        function onAuthError(message) { logoutFailed.text = message; logoutFailed.open() }
    }

    FocusRing {
        parent: Overlay.overlay
        window: root
    }

    AddressDialog {
        id: unopenedLink
        objectName: "unopenedLinkDialog"
    }

    Connections {
        target: Links
        function onUnopened(url) {
            unopenedLink.show("Cannot open the link",
                              "No web browser could be opened for this link. Copy the address to open it yourself.",
                              url.toString())
        }
    }

    LogoutDialog {
        id: logoutDialog
        onLoggedOut: screens.replace(null, loginPage)
        onFailed: {
            logoutFailed.text = LogoutWording.failure()
            logoutFailed.open()
        }
    }

    ModalDialog {
        id: logoutFailed
        objectName: "logoutFailedDialog"
        property string text
        title: "Logging out failed"
        width: Math.min(420, root.width - 32)
        contentItem: Label {
            text: logoutFailed.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: "Dismiss"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
