import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.SignIn

// The pod server (or WebID) to sign in at: completes known servers as the user types and lists
// them under an arrow.
TextField {
    id: field
    objectName: "serverField"

    property var knownServers: []
    property color fieldColour: "white"
    signal saveRequested(string text)
    signal submitted()

    placeholderText: "Solid server URL (or WebID)"
    rightPadding: arrow.width + 8
    selectByMouse: true
    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
    Accessible.name: "Solid Server"

    // The label above, as the outlined field style shows it.
    Label {
        text: "Solid Server"
        font.pixelSize: 12
        color: field.activeFocus ? Theme.primary : Theme.surfaceTextVariant
        anchors.bottom: parent.top
        anchors.bottomMargin: 2
        anchors.left: parent.left
    }

    property bool completing: false
    onTextEdited: {
        if (completing)
            return
        const typed = text
        const completion = ServerCompletion.complete(typed, knownServers)
        if (completion.length > 0) {
            completing = true
            text = completion
            select(typed.length, text.length)
            completing = false
        }
        if (text.trim().length > 0)
            saveRequested(text.trim())
    }
    Keys.onReturnPressed: { saveRequested(text.trim()); submitted() }
    Keys.onEnterPressed: { saveRequested(text.trim()); submitted() }

    MarkdownToolTip {
        visible: field.hovered && !serverList.visible
        markdown: "**Solid Server**\n\nThe Solid server where your data is hosted. It is also the base of your WebID, "
                  + "so you may type your WebID here instead."
    }

    ToolButton {
        id: arrow
        objectName: "serverListButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        contentItem: MaterialIcon { name: serverList.visible ? "arrow_drop_up" : "arrow_drop_down"; color: Theme.surfaceTextVariant }
        Accessible.name: "Known pod servers"
        onClicked: serverList.visible ? serverList.close() : serverList.open()
    }

    Popup {
        id: serverList
        objectName: "serverList"
        y: field.height
        width: field.width
        height: Math.min(260, list.contentHeight + 2 * padding)
        padding: 4
        ListView {
            id: list
            anchors.fill: parent
            clip: true
            model: field.knownServers
            delegate: ItemDelegate {
                required property string modelData
                width: ListView.view.width
                text: modelData
                onClicked: {
                    field.text = modelData
                    field.saveRequested(modelData)
                    serverList.close()
                    field.forceActiveFocus()
                }
            }
            ScrollIndicator.vertical: ScrollIndicator {}
        }
    }
}
