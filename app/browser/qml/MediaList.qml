pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quelvio.Ui
import Quelvio.Browser

// One row per item: thumbnail, name, details in columns when the window is wide, and the heart.
ListView {
    id: list
    objectName: "mediaList"

    required property MediaBrowserState browserState
    readonly property bool wideLayout: (Window.window ? Window.window.width : width) >= 640

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    model: browserState.pageItems

    signal contextMenuRequested(Item tile, real x, real y)

    // The rows a rectangle of the view touches; every row is as high as the first.
    function indexesIn(x0, y0, x1, y1) {
        const rowHeight = 64
        const top = Math.min(y0, y1) + contentY - originY, bottom = Math.max(y0, y1) + contentY - originY
        const found = []
        for (let index = Math.max(0, Math.floor(top / rowHeight)); index <= Math.min(count - 1, Math.floor(bottom / rowHeight)); ++index)
            found.push(index)
        return found
    }

    // Over the part of the content in view, so it keeps the view's own coordinates.
    RubberBand {
        parent: list.contentItem
        x: list.contentX
        y: list.contentY
        width: list.width
        height: list.height
        indexesIn: list.indexesIn
        onBandMoved: (indexes, keep) => list.browserState.selectIndexes(indexes, keep)
        onBackgroundClicked: list.browserState.clearSelection()
    }

    delegate: Rectangle {
        id: row

        required property int index
        required property string name
        required property string url
        required property bool isFolder
        required property string kind
        required property string kindLabel
        required property string sizeText
        required property string modifiedText
        required property string details
        required property string sharedBy
        required property bool selected
        required property bool favourite
        required property bool sharedOut

        objectName: "mediaRow_" + index
        width: ListView.view.width
        implicitHeight: 64 // as indexesIn counts
        color: selected ? Theme.primaryContainer : "transparent"
        Accessible.role: Accessible.ListItem
        Accessible.name: name

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    list.contextMenuRequested(row, mouse.x, mouse.y)
                else if (mouse.modifiers & Qt.ControlModifier)
                    list.browserState.toggleAt(row.index)
                else
                    list.browserState.tap(row.index, (mouse.modifiers & Qt.ShiftModifier) !== 0)
            }
            onDoubleClicked: list.browserState.activate(row.index)
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                radius: 6
                clip: true
                color: Theme.surfaceContainerHighest
                MediaThumbnail {
                    anchors.fill: parent
                    visible: !row.isFolder
                    url: row.url
                    kind: row.kind
                }
                Glyph {
                    anchors.fill: parent
                    visible: row.isFolder
                    name: "folder"
                    color: Theme.primary
                }
                MaterialIcon {
                    visible: list.browserState.multiSelect && row.selected
                    anchors.left: parent.left
                    anchors.top: parent.top
                    name: "check_circle"
                    size: 18
                    color: Theme.primary
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    visible: !list.wideLayout
                    Layout.fillWidth: true
                    text: row.details
                    font.pixelSize: 12
                    color: Theme.surfaceTextVariant
                    elide: Text.ElideRight
                }
            }

            RowLayout {
                Layout.preferredWidth: list.wideLayout ? 300 : 40
                Layout.maximumWidth: Layout.preferredWidth
                spacing: 0

                Label {
                    visible: list.wideLayout
                    Layout.fillWidth: true
                    text: row.kindLabel
                    color: Theme.surfaceTextVariant
                    elide: Text.ElideRight
                }
                Label {
                    visible: list.wideLayout
                    Layout.preferredWidth: 80
                    horizontalAlignment: Text.AlignRight
                    text: row.sizeText
                    color: Theme.surfaceTextVariant
                }
                Item {
                    visible: list.wideLayout
                    Layout.preferredWidth: 12
                }
                Label {
                    visible: list.wideLayout
                    Layout.preferredWidth: 120
                    horizontalAlignment: Text.AlignRight
                    text: row.modifiedText
                    color: Theme.surfaceTextVariant
                }
                HeartButton {
                    visible: !row.isFolder
                    Layout.alignment: Qt.AlignRight
                    favourite: row.favourite
                    onClicked: list.browserState.toggleFavourite(row.index)
                }
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.outlineVariant
        }
    }
}
