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

    LogoutDialog {
        id: logoutDialog
        onLoggedOut: screens.replace(null, loginPage)
        onFailed: {
            logoutFailed.text = LogoutWording.failure()
            logoutFailed.open()
        }
    }

    Dialog {
        id: logoutFailed
        objectName: "logoutFailedDialog"
        property string text
        title: "Logging out failed"
        modal: true
        anchors.centerIn: Overlay.overlay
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
