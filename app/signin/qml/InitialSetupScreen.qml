import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.SignIn

// Sets up (or updates) the application's folder in the pod with the user's security key.
Page {
    id: screen
    objectName: "initialSetupScreen"

    property alias result: controller.result
    property alias updateMode: controller.updateMode
    signal backRequested()
    signal frameRequested()
    signal logoutRequested()

    background: Rectangle { color: Theme.surface }

    InitialSetupController {
        id: controller
        onSucceeded: screen.frameRequested()
        onFailed: message => snackbar.show(message, 6, true, "error")
    }

    function submit() {
        keyField.error = SecurityKeyValidator.keyError(keyField.text)
        retypeField.error = SecurityKeyValidator.retypeError(keyField.text, retypeField.text, !controller.updateMode)
        if (keyField.error.length === 0 && retypeField.error.length === 0)
            controller.submit(keyField.text)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(800, screen.width - 48)
            x: (screen.width - width) / 2
            y: 24
            spacing: 14

            ToolButton {
                objectName: "setupBack"
                contentItem: MaterialIcon { name: "arrow_back"; color: Theme.surfaceText }
                Accessible.name: "Back"
                onClicked: screen.backRequested()
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 88
                height: 88
                radius: 44
                color: "#2E7D32"
                MaterialIcon {
                    anchors.centerIn: parent
                    name: controller.updateMode ? "system_update" : "playlist_add"
                    size: 44
                    color: "white"
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Welcome to the Solid"
                font.pixelSize: 26
                font.bold: true
            }
            Label {
                objectName: "setupHeading"
                Layout.alignment: Qt.AlignHCenter
                text: controller.updateMode ? "Personal Online Datastore Update Wizard" : "Personal Online Datastore Setup Wizard"
                font.pixelSize: 20
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "for " + controller.appName
                font.pixelSize: 18
                color: Theme.surfaceTextVariant
            }
            RowLayout {
                visible: controller.webId.length > 0
                Layout.alignment: Qt.AlignHCenter
                MaterialIcon { name: "person"; color: Theme.primary }
                Label {
                    text: controller.webId
                    textFormat: Text.PlainText
                    color: Theme.primary
                }
            }
            Pane {
                Layout.fillWidth: true
                padding: 16
                background: Rectangle { radius: 12; color: Theme.primaryContainer }
                Label {
                    objectName: "setupMessage"
                    width: parent.width
                    text: controller.message
                    wrapMode: Text.Wrap
                    color: Theme.primaryContainerText
                }
            }
            SecretField {
                id: keyField
                objectName: "setupKeyField"
                Layout.fillWidth: true
                label: "Security Key"
                tip: "**Security Key**\n\nA security key can be any string of characters that you can remember. "
                     + "The longer the better, with a mix of characters."
                field.onTextEdited: error = ""
                onSubmitted: controller.updateMode ? screen.submit() : retypeField.field.forceActiveFocus()
            }
            SecretField {
                id: retypeField
                objectName: "setupRetypeField"
                visible: !controller.updateMode
                Layout.fillWidth: true
                label: "Retype Security Key"
                tip: "**Retype Security Key**\n\nPlease retype your security key to ensure it is correct. "
                     + "We ask this to protect against loss of your data."
                field.onTextEdited: error = ""
                onSubmitted: screen.submit()
            }
            Button {
                objectName: "setupSubmit"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 240
                text: "SUBMIT"
                highlighted: true
                enabled: !controller.working
                onClicked: screen.submit()
                MarkdownToolTip {
                    visible: parent.hovered
                    markdown: "**Submit**\n\nTap here once you have provided your security key. This will record the key "
                              + "and create the Pod folder for " + controller.appName + "."
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16
                Button {
                    objectName: "setupResources"
                    text: "RESOURCES"
                    flat: true
                    onClicked: resources.open()
                    MarkdownToolTip {
                        visible: parent.hovered
                        markdown: "**Resources**\n\nTap here to list all of the " + controller.appName
                                  + " resources that will be created to initialise your Pod."
                    }
                }
                Button {
                    objectName: "setupLogout"
                    text: "LOGOUT"
                    flat: true
                    onClicked: screen.logoutRequested()
                    MarkdownToolTip {
                        visible: parent.hovered
                        markdown: "**Logout**\n\nTap here to logout from your connection to your Pod on the Solid server. "
                                  + "Next time you start " + controller.appName + " you will need to log into the server again."
                    }
                }
            }
        }
    }

    BusyDialog {
        visible: controller.working
        text: "Creating resources..."
        cancellable: false
    }

    ModalDialog {
        id: resources
        objectName: "resourcesDialog"
        title: "Resources to be created"
        width: Math.min(520, screen.width - 32)
        height: Math.min(560, screen.height - 32)
        standardButtons: Dialog.Close
        ColumnLayout {
            anchors.fill: parent
            Label {
                Layout.fillWidth: true
                text: "Within: " + controller.resourceBase
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                color: Theme.surfaceTextVariant
            }
            ListView {
                objectName: "resourcesList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: controller.resourceNames
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: RowLayout {
                    required property string modelData
                    spacing: 8
                    height: 32
                    MaterialIcon {
                        name: modelData.endsWith("/") ? "folder" : "description"
                        color: Theme.primary
                    }
                    Label {
                        text: modelData
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }

    Snackbar {
        id: snackbar
    }
}
