import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// What an import has to say: what was not added, what was renamed, why nothing could be added.
// Messages that come while one is open wait for it to close.
ModalDialog {
    id: dialog
    objectName: "importMessageDialog"

    property string text
    property var waiting: []

    function show(title, text) {
        waiting = waiting.concat([{ title: title, text: text }])
        if (!opened && !visible)
            showNext()
    }

    function showNext() {
        if (waiting.length === 0)
            return
        dialog.title = waiting[0].title
        dialog.text = waiting[0].text
        waiting = waiting.slice(1)
        open()
    }

    width: Math.min(520, parent ? parent.width - 32 : 520)
    standardButtons: Dialog.Ok
    onClosed: showNext()

    contentItem: ScrollView {
        implicitHeight: Math.min(message.implicitHeight, 360)
        contentWidth: availableWidth

        Label {
            id: message
            objectName: "importMessageText"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: dialog.text
        }
    }
}
