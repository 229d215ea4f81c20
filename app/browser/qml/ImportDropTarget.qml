import QtQuick
import QtQuick.Controls
import Quelvio.Ui
import Quelvio.Browser

// Takes files dragged from the desktop onto the browser's content and shows where they will go.
DropArea {
    id: target
    objectName: "importDropTarget"

    required property MediaBrowserState browserState
    required property MediaBrowserActions actions

    enabled: actions.dropEnabled
    keys: ["text/uri-list"]

    onEntered: drag => {
        drag.accepted = target.actions.acceptsDrop(drag.urls)
        target.browserState.dropHover = drag.accepted
    }
    onExited: target.browserState.dropHover = false
    onDropped: drop => {
        target.browserState.dropHover = false
        if (!target.actions.acceptsDrop(drop.urls))
            return
        drop.acceptProposedAction()
        target.actions.dropFiles(drop.urls)
    }

    Rectangle {
        objectName: "dropOverlay"
        anchors.fill: parent
        anchors.margins: 8
        visible: target.browserState.dropHover
        radius: 16
        // Tinted but opaque: the folder's own empty message or tiles would show through.
        color: Qt.tint(Theme.surface, Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12))
        border.color: Theme.primary
        border.width: 2

        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12

            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "add_photo_alternate"
                size: 48
                color: Theme.primary
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 18
                color: Theme.primary
                text: "Drop photos and videos to add them to "
                      + (target.browserState.currentPath === target.browserState.rootPath
                         ? "your album"
                         : target.browserState.breadcrumbLabels[target.browserState.breadcrumbLabels.length - 1])
            }
        }
    }
}
