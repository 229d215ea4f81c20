import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.SignIn

// The first screen: pick a pod server and sign in through the browser, register, or go on
// without signing in.
Page {
    id: screen
    objectName: "solidLogin"

    property alias skipLoginDefault: controller.skipLoginDefault
    // Whether the close button and Escape lead on to the library without signing in.
    property bool closable: skipLoginDefault
    property string heading: "Quelvio\nPhoto and Video Album for Solid Pods"
    signal frameRequested()
    signal setupRequested(var result, bool updateMode)

    readonly property bool wide: width >= 1175
    readonly property bool medium: width >= 750 && !wide
    readonly property color panelColour: Theme.dark ? "#121212" : "white"
    readonly property color fieldColour: Theme.dark ? "#1E1E1E" : "white"
    readonly property color panelText: Theme.dark ? "white" : "black"
    readonly property color secondaryText: Theme.dark ? "#9E9E9E" : "#757575"

    function showSnackbar(text, seconds, withAction, kind) {
        snackbar.show(text, seconds, withAction, kind)
    }

    background: Rectangle { color: screen.panelColour }
    focus: true
    // Whatever had the focus before (a menu, the frame) may be gone: Escape must reach this page.
    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: event => {
        event.accepted = screen.closable && !controller.busy && !controller.startingUp
        if (event.accepted)
            controller.performContinue(false)
    }

    SolidLoginController {
        id: controller
        objectName: "loginController"
        onOpenFrame: screen.frameRequested()
        onOpenSetup: (result, updateMode) => screen.setupRequested(result, updateMode)
        onSnackbar: (text, seconds, withAction, kind) => snackbar.show(text, seconds, withAction, kind)
        onHideSnackbar: snackbar.close()
        onSecureStorageError: details => {
            storageError.details = details
            storageError.open()
        }
        onSignInNotSaved: notSaved.open()
        onSignInPageUnopened: address => signInAddress.show("No web browser",
            "No web browser could be opened for the sign-in. Open this address in a browser to sign in; the app waits for you.",
            address)
        onBusyChanged: if (!busy) signInAddress.close()
        onBrowserReturned: {
            screen.Window.window.raise()
            screen.Window.window.requestActivate()
        }
        onSecurityKeyRequired: screen.StackView.view.push(keyCard)
        onPodNotInitialised: notInitialised.open()
    }

    Component.onCompleted: Qt.callLater(controller.start)

    BusyIndicator {
        objectName: "loginStartingUp"
        anchors.centerIn: parent
        visible: controller.startingUp
    }

    Image {
        id: picture
        objectName: "loginPicture"
        visible: !controller.startingUp
        source: "qrc:/assets/images/app_image.jpg"
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: screen.wide ? parent.width * 7 / 12 : parent.width
    }

    // Tapping beside the controls hides a message.
    MouseArea {
        anchors.fill: parent
        onClicked: snackbar.close()
    }

    Item {
        id: panelArea
        visible: !controller.startingUp
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: screen.wide ? parent.width * 5 / 12 : parent.width

        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: Math.max(height, panel.height + 48)
            clip: true

            Pane {
                id: panel
                objectName: "loginPanel"
                focus: true
                readonly property real sideMargin: screen.wide ? 32 : screen.medium ? panelArea.width * 0.25 : panelArea.width * 0.05
                x: sideMargin
                y: Math.max(24, (flick.height - height) / 2)
                width: panelArea.width - 2 * sideMargin
                padding: 28
                Material.elevation: 8
                Material.foreground: screen.panelText
                background: Rectangle {
                    radius: 20
                    color: screen.panelColour
                    border.color: Theme.dark ? "#2A2A2A" : "#E0E0E0"
                }

                contentItem: Item {
                implicitHeight: panelColumn.implicitHeight

                ToolButton {
                    objectName: "loginCloseButton"
                    visible: screen.closable
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: -16
                    contentItem: MaterialIcon { name: "close"; color: screen.panelText }
                    Accessible.name: "Close"
                    onClicked: controller.performContinue(false)
                    MarkdownToolTip {
                        visible: parent.hovered
                        markdown: "**Close**\n\nClose the login page and use the app without logging in. "
                                  + "Your data stays on this device. You can log in to a Solid Pod at any time from within the app."
                    }
                }
                ToolButton {
                    objectName: "loginThemeButton"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: -16
                    readonly property var nextMode: ({ light: "Dark", dark: "System", system: "Light" })
                    contentItem: MaterialIcon {
                        name: ({ light: "light_mode", dark: "dark_mode", system: "brightness_auto" })[Theme.settings.mode]
                        color: screen.panelText
                    }
                    Accessible.name: "Theme"
                    onClicked: Theme.settings.cycle()
                    MarkdownToolTip {
                        visible: parent.hovered
                        markdown: "**Theme**\n\nSwitch to " + parent.nextMode[Theme.settings.mode] + " Mode."
                    }
                }

                ColumnLayout {
                    id: panelColumn
                    width: parent.width
                    spacing: 16

                    Image {
                        Layout.alignment: Qt.AlignHCenter
                        source: "qrc:/assets/images/app_icon.png"
                        sourceSize.width: 200
                        Layout.preferredWidth: 200
                        Layout.preferredHeight: 200 * implicitHeight / Math.max(1, implicitWidth)
                        fillMode: Image.PreserveAspectFit
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        height: 1
                        color: Theme.dark ? "#2A2A2A" : "#E0E0E0"
                    }
                    Label {
                        objectName: "loginTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.heading
                        font.bold: true
                        font.pointSize: 20
                        wrapMode: Text.Wrap
                        color: screen.panelText
                    }
                    SolidServerField {
                        id: serverField
                        Layout.fillWidth: true
                        Layout.topMargin: 14
                        text: controller.initialServer
                        knownServers: controller.knownServers
                        KeyNavigation.tab: loginButton
                        onSaveRequested: value => controller.saveServer(value)
                        onSubmitted: controller.performLogin(serverField.text)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Button {
                            id: loginButton
                            objectName: "loginButton"
                            Layout.fillWidth: true
                            text: "Login"
                            font.capitalization: Font.MixedCase
                            focus: true
                            Material.background: "#B9F6CA"
                            Material.foreground: "black"
                            KeyNavigation.tab: registerButton
                            onClicked: controller.performLogin(serverField.text)
                            MarkdownToolTip {
                                visible: parent.hovered
                                markdown: "**Login**\n\nTap here to log in to a Solid server of your choice to access your "
                                          + "photos and videos. A cached session for the specified server is reused; a session "
                                          + "of another server is cleared and a fresh login starts in your browser. "
                                          + "The app never sees your password."
                            }
                        }
                        Button {
                            id: registerButton
                            objectName: "registerButton"
                            Layout.fillWidth: true
                            text: "Register"
                            font.capitalization: Font.MixedCase
                            Material.background: "white"
                            Material.foreground: "black"
                            KeyNavigation.tab: serverField
                            onClicked: {
                                const server = serverField.text.trim()
                                registration.server = server.length > 0 ? server : controller.defaultServer
                                registration.open()
                            }
                            MarkdownToolTip {
                                visible: parent.hovered
                                markdown: "**Register**\n\nAny Solid server can host your account and Pod. There are free, "
                                          + "commercial and government servers; tap here to create an account on the server above."
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        CheckBox {
                            id: staySignedIn
                            objectName: "staySignedIn"
                            text: "Stay signed in"
                            checked: controller.staySignedIn
                            onToggled: controller.staySignedIn = checked
                            MarkdownToolTip {
                                visible: parent.hovered
                                markdown: "**Stay signed in**\n\nWhen ticked, your login session will be cached so you can skip "
                                          + "the browser login next time. Untick to require a fresh login on every launch."
                            }
                        }
                        Item { Layout.fillWidth: true }
                        Button {
                            objectName: "tryAnotherWebId"
                            flat: true
                            text: "Try another WebID"
                            font.underline: true
                            font.capitalization: Font.MixedCase
                            onClicked: controller.performTryAnotherAccount(serverField.text)
                        }
                    }
                    TextEdit {
                        Layout.alignment: Qt.AlignHCenter
                        readOnly: true
                        selectByMouse: true
                        text: "Version " + Qt.application.version
                        color: screen.secondaryText
                        font.pixelSize: 12
                    }
                }
                }
            }
        }
    }

    BusyDialog {
        objectName: "loginBusyDialog"
        visible: controller.busy
        text: controller.busyText
        address: controller.signInAddress
        onCancelRequested: controller.cancel()
    }

    SecureStorageErrorDialog {
        id: storageError
    }

    SignInNotSavedDialog {
        id: notSaved
        onContinueRequested: controller.performLoginWithoutStaying(serverField.text)
    }

    AddressDialog {
        id: signInAddress
        objectName: "signInAddressDialog"
    }

    CreateAccountDialog {
        id: registration
        onSnackbar: (text, kind, seconds) => snackbar.show(text, seconds, true, kind)
    }

    ModalDialog {
        id: notInitialised
        objectName: "podNotInitialisedDialog"
        title: "Pod Not Initialised"
        width: Math.min(460, screen.width - 32)
        standardButtons: Dialog.Ok
        onClosed: controller.keyPromptClosed()
        contentItem: Label {
            wrapMode: Text.Wrap
            text: "Your Pod does not appear to be initialised for this app — its encryption keys were not found on the server.\n\n"
                  + "Please log out and log in again to run the setup and re-initialise your Pod."
        }
    }

    Component {
        id: keyCard
        SecurityKeyCard {
            onClosed: {
                StackView.view.pop()
                controller.keyPromptClosed()
            }
        }
    }

    Snackbar {
        id: snackbar
    }
}
