import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.SignIn

// Registers a new account and pod on the server of the login screen. The outcome leaves as a
// snackbar request for the screen underneath; only a taken e-mail keeps the dialog open.
ModalDialog {
    id: dialog
    objectName: "createAccountDialog"

    property string server
    readonly property bool busy: controller.busy
    // Set once Submit was tried, so every field shows its message, touched or not.
    property bool attempted: false

    signal snackbar(string text, string kind, int seconds)
    signal accountCreated()

    function submit() {
        attempted = true
        controller.submit(emailField.text, passwordField.text, repeatField.text, podField.text)
    }

    function reset() {
        attempted = false
        for (const field of [emailField, passwordField, repeatField, podField])
            field.clear()
    }

    title: "Create Account"
    // Sized by the window, wherever the login screen declares it.
    width: Math.min(480, (Overlay.overlay ? Overlay.overlay.width : 480) - 32)
    height: Math.min(implicitHeight, (Overlay.overlay ? Overlay.overlay.height : 720) - 32)
    padding: 24
    topPadding: 20
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    onAboutToShow: {
        reset()
        emailField.input.forceActiveFocus()
    }

    background: Rectangle {
        color: Theme.surfaceContainer
        radius: 20
        border.color: Theme.outlineVariant
    }

    CreateAccountController {
        id: controller
        server: dialog.server
        onFinished: (text, kind, seconds, keepOpen, created) => {
            if (!keepOpen)
                dialog.close()
            if (created)
                dialog.accountCreated()
            dialog.snackbar(text, kind, seconds)
        }
    }

    header: ColumnLayout {
        spacing: 4
        RowLayout {
            Layout.topMargin: 24
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 20
                color: Theme.primaryContainer
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "person_add"
                    size: 22
                    color: Theme.primaryContainerText
                }
            }
            Label {
                objectName: "createAccountTitle"
                Layout.fillWidth: true
                text: dialog.title
                font.pixelSize: 22
                font.bold: true
                color: Theme.surfaceText
            }
        }
        RowLayout {
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 8
            spacing: 6
            Label {
                text: "Currently logged in as:"
                color: Theme.surfaceTextVariant
            }
            Label {
                text: "Not logged in"
                font.italic: true
                color: Theme.surfaceTextVariant
            }
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 14

            Label {
                objectName: "createAccountMessage"
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.surfaceText
                text: "Create a new account on " + dialog.server + "." + "\n"
                      + "Enter an email address, a password, and the name for your new Pod."
            }

            FormField {
                id: emailField
                objectName: "accountEmailField"
                key: "account_email"
                label: "Email Address"
                inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                next: passwordField
            }
            FormField {
                id: passwordField
                objectName: "newPasswordField"
                key: "new_password"
                label: "Password"
                secret: true
                next: repeatField
            }
            FormField {
                id: repeatField
                objectName: "newPasswordRepeatField"
                key: "new_password_repeat"
                label: "Repeat Password"
                secret: true
                next: podField
            }
            FormField {
                id: podField
                objectName: "podNameField"
                key: "pod_name"
                label: "Pod Name"
                inputHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        BusyIndicator {
            objectName: "createAccountSpinner"
            visible: dialog.busy
            running: dialog.busy
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.bottomMargin: 16
        }
        Button {
            objectName: "createAccountCancel"
            Layout.bottomMargin: 16
            text: "Cancel"
            flat: true
            enabled: !dialog.busy
            onClicked: dialog.close()
        }
        Button {
            objectName: "createAccountSubmit"
            Layout.bottomMargin: 16
            Layout.rightMargin: 24
            text: "Submit"
            highlighted: true
            enabled: !dialog.busy && emailField.valid && passwordField.valid && repeatField.valid && podField.valid
            onClicked: dialog.submit()
        }
    }

    // One field of the form: a label, the input (hidden text with an eye button for passwords) and
    // its message. A field shows its message once edited, or after a Submit.
    component FormField: ColumnLayout {
        id: field

        property string key
        property string label
        property bool secret: false
        property int inputHints: Qt.ImhNone
        property Item next
        property bool touched: false
        property alias text: input.text
        property alias input: input
        readonly property string problem: controller.fieldError(key, input.text, passwordField.text)
        readonly property bool valid: problem.length === 0

        function clear() {
            input.clear()
            touched = false
            eye.checked = false
        }

        Layout.fillWidth: true
        spacing: 2

        Label {
            text: field.label
            color: input.activeFocus ? Theme.primary : Theme.surfaceTextVariant
            font.pixelSize: 13
        }
        TextField {
            id: input
            objectName: field.objectName + "Input"
            Layout.fillWidth: true
            echoMode: field.secret && !eye.checked ? TextInput.Password : TextInput.Normal
            inputMethodHints: field.secret ? Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                           : field.inputHints
            rightPadding: field.secret ? eye.width + 4 : 0
            enabled: !dialog.busy
            selectByMouse: true
            Accessible.name: field.label
            onTextEdited: field.touched = true
            Keys.onReturnPressed: field.next ? field.next.input.forceActiveFocus() : dialog.submit()
            Keys.onEnterPressed: field.next ? field.next.input.forceActiveFocus() : dialog.submit()

            ToolButton {
                id: eye
                objectName: field.objectName + "Eye"
                visible: field.secret
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checkable: true
                enabled: !dialog.busy
                focusPolicy: Qt.NoFocus
                contentItem: MaterialIcon {
                    name: eye.checked ? "visibility_off" : "visibility"
                    size: 20
                    color: Theme.surfaceTextVariant
                }
                Accessible.name: eye.checked ? "Hide password" : "Show password"
            }
        }
        // Room for two lines of message is kept, so the form stands still as messages come and go.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(message.implicitHeight, 2 * messageMetrics.lineSpacing)

            FontMetrics {
                id: messageMetrics
                font: message.font
            }
            Label {
                id: message
                objectName: field.objectName + "Error"
                width: parent.width
                visible: (field.touched || dialog.attempted) && !field.valid
                text: field.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font.pixelSize: 12
            }
        }
    }
}
