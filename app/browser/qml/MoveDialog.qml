import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Browser

// Where the selection goes: the library's folders one level at a time, from the library itself.
// Clicking a folder, or Enter on it, opens it; "Move Here" moves into the folder shown.
ModalDialog {
    id: dialog
    objectName: "moveDialog"

    required property MediaBrowserState browserState
    // The name of the one item moved, for the title; empty for several.
    property string itemName
    // The folder chosen, or undefined when cancelled.
    property var outcome: undefined

    readonly property MoveTargets targets: MoveTargets {
        browserState: dialog.browserState
    }

    title: targets.count === 1 && itemName ? "Move \"" + itemName + "\"" : "Move " + targets.count + " items"
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    Component.onCompleted: targets.start()
    onOpened: folderList.forceActiveFocus()

    function choose() {
        if (!targets.canMoveHere)
            return
        outcome = targets.path
        close()
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        Flow {
            objectName: "moveCrumbs"
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: dialog.targets.crumbs
                delegate: Label {
                    required property string modelData
                    required property int index
                    readonly property bool last: index === dialog.targets.crumbs.length - 1
                    objectName: "moveCrumb_" + index
                    text: (index > 0 ? "/  " : "") + modelData
                    textFormat: Text.PlainText
                    font.bold: last
                    color: !last && crumbMouse.containsMouse ? Theme.primary : Theme.surfaceText
                    MouseArea {
                        id: crumbMouse
                        anchors.fill: parent
                        enabled: !parent.last
                        hoverEnabled: true
                        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: dialog.targets.openLevel(parent.index)
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 280
            color: "transparent"
            border.color: Theme.outlineVariant
            radius: 8

            ListView {
                id: folderList
                objectName: "moveFolderList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: dialog.targets.folders
                keyNavigationWraps: false
                highlightMoveDuration: 0
                currentIndex: count > 0 ? 0 : -1
                ScrollBar.vertical: ScrollBar {}

                function openCurrent() {
                    const entry = currentIndex >= 0 ? model[currentIndex] : null
                    if (entry && entry.enabled)
                        dialog.targets.openFolder(entry.path, entry.name)
                }
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ControlModifier)
                        dialog.choose()
                    else
                        openCurrent()
                }
                Keys.onEnterPressed: openCurrent()
                Keys.onRightPressed: openCurrent()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Left) {
                        dialog.targets.openLevel(dialog.targets.crumbs.length - 2)
                        event.accepted = true
                    }
                }

                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "moveFolder_" + modelData.name
                    width: ListView.view.width
                    enabled: modelData.enabled
                    highlighted: ListView.isCurrentItem && folderList.activeFocus
                    onClicked: {
                        folderList.currentIndex = index
                        folderList.openCurrent()
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        MaterialIcon {
                            name: "folder"
                            color: row.enabled ? Theme.primary : Theme.surfaceTextVariant
                            opacity: row.enabled ? 1 : 0.5
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            opacity: row.enabled ? 1 : 0.5
                        }
                        Label {
                            visible: row.modelData.itemsHere || !row.enabled
                            text: row.enabled ? "Already here" : "Being moved"
                            color: Theme.surfaceTextVariant
                            font.pointSize: 9
                        }
                        MaterialIcon {
                            visible: row.enabled
                            name: "chevron_right"
                            color: Theme.surfaceTextVariant
                        }
                    }
                }
            }

            BusyIndicator {
                anchors.centerIn: parent
                running: dialog.targets.loading
                visible: running
            }
            Label {
                objectName: "moveFolderMessage"
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                visible: !dialog.targets.loading && (dialog.targets.error.length > 0 || folderList.count === 0)
                text: dialog.targets.error.length > 0 ? "Could not list the folders.\n\n" + dialog.targets.error : "No folders inside."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: dialog.targets.error.length > 0 ? Theme.error : Theme.surfaceTextVariant
            }
        }

        Label {
            Layout.fillWidth: true
            visible: !dialog.targets.loading && !dialog.targets.canMoveHere
            text: "The items are in this folder already: open another one."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.surfaceTextVariant
        }
    }

    footer: DialogFooter {
        Button {
            objectName: "moveCancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "moveHere"
            text: "Move Here"
            highlighted: true
            enabled: dialog.targets.canMoveHere && !dialog.targets.loading
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog.choose()
        }
    }
}
