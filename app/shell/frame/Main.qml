import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quelvio.Shell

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
        id: models
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !Theme.settings.loaded
    }

    // The login screen takes its place in front of the frame here.
    StackView {
        id: screens
        objectName: "screens"
        anchors.fill: parent
        visible: Theme.settings.loaded
        initialItem: AppScaffold {
            models: models
        }
    }
}
