import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A floating, rounded message at the bottom of its parent, with an optional OK that closes it.
Popup {
    id: bar
    objectName: "snackbar"

    property string text
    property string kind: "info"
    property bool withAction: true

    function show(message, seconds, action, messageKind) {
        text = message
        withAction = action
        kind = messageKind || "info"
        hideTimer.interval = Math.max(1, seconds) * 1000
        hideTimer.restart()
        open()
    }

    x: (parent.width - width) / 2
    y: parent.height - height - 24
    width: Math.min(560, parent.width - 32)
    padding: 14
    closePolicy: Popup.NoAutoClose
    modal: false
    // Above open dialogs: a message about the dialog must not sit under its dimming.
    z: 100

    background: Rectangle {
        radius: 10
        color: bar.kind === "success" ? "#2E7D32" : bar.kind === "error" ? "#B3261E" : "#1F1F1F"
    }

    contentItem: RowLayout {
        spacing: 12
        Label {
            objectName: "snackbarText"
            Layout.fillWidth: true
            text: bar.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
        }
        Button {
            visible: bar.withAction
            text: "OK"
            flat: true
            Material.foreground: "#D0BCFF"
            onClicked: bar.close()
        }
    }

    Timer {
        id: hideTimer
        onTriggered: bar.close()
    }
}
