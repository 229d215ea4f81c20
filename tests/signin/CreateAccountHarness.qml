import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.SignIn

// A window themed like the application's, holding the registration dialog and showing the
// snackbars it asks for, as the login screen does.
ApplicationWindow {
    id: root
    objectName: "harnessWindow"
    width: 1280
    height: 800
    visible: true

    property alias dialog: dialog
    property string lastText
    property string lastKind
    property int lastSeconds: 0
    property int createdCount: 0
    readonly property bool dark: Theme.dark

    function cycleTheme() {
        Theme.settings.cycle()
    }

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.surfaceText

    background: Rectangle { color: Theme.surface }

    CreateAccountDialog {
        id: dialog
        onSnackbar: (text, kind, seconds) => {
            root.lastText = text
            root.lastKind = kind
            root.lastSeconds = seconds
            bar.open()
        }
        onAccountCreated: root.createdCount++
        onAboutToShow: bar.close()
    }

    Popup {
        id: bar
        objectName: "harnessSnackbar"
        // Above the dialog, which stays open when the e-mail is taken.
        z: 10
        x: (root.width - width) / 2
        y: root.height - height - 24
        width: Math.min(560, root.width - 32)
        padding: 14
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            radius: 10
            color: root.lastKind === "success" ? "#2E7D32" : "#B3261E"
        }
        contentItem: Label {
            text: root.lastText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
        }
    }
}
