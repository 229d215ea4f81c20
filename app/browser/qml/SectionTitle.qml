import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

RowLayout {
    id: title
    objectName: "sectionTitle"

    required property var entry
    property string sharedError
    property bool truncated
    property string readAt

    spacing: 8

    MaterialIcon {
        name: title.entry.icon
        color: Theme.surfaceTextVariant
    }
    Label {
        text: title.entry.label
        font.pointSize: 16
        font.bold: true
    }
    MaterialIcon {
        visible: title.sharedError.length > 0
        name: "warning_amber"
        size: 18
        color: Theme.error
        HoverHandler { id: sharedHover }
        ToolTip {
            visible: sharedHover.hovered
            // The server's words are shown as they are, never as markup.
            contentItem: Text {
                text: "What other people have shared with you could not be read, so it may be missing.\n\n" + title.sharedError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }
    MaterialIcon {
        objectName: "truncatedNotice"
        visible: title.truncated
        name: "info_outline"
        size: 18
        color: Theme.surfaceTextVariant
        HoverHandler { id: truncatedHover }
        ToolTip.visible: truncatedHover.hovered
        ToolTip.text: "Only the first 400 folders of your album were read, so some items may be missing."
    }
    Label {
        objectName: "readAtLabel"
        visible: title.readAt.length > 0
        text: "Album read at " + title.readAt
        elide: Text.ElideRight
        color: Theme.surfaceTextVariant
        font.pixelSize: 12
        Layout.fillWidth: true
    }
}
