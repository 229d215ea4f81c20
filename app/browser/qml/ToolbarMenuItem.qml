import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

// A row of a toolbar menu: a leading icon and a text, with its Markdown tooltip.
MenuItem {
    id: entry

    required property string command
    property string glyph
    property string tooltip
    // A check mark that keeps its room when hidden, so that the texts line up.
    property bool showsCheck: false
    property bool marked: false

    objectName: "menu_" + command
    height: visible ? implicitHeight : 0
    Accessible.name: text

    contentItem: RowLayout {
        spacing: 12
        MaterialIcon {
            visible: entry.showsCheck
            name: "check"
            size: 20
            opacity: entry.marked ? 1 : 0
            color: Theme.primary
        }
        MaterialIcon {
            visible: entry.glyph.length > 0
            name: entry.glyph
            size: 20
            color: Theme.surfaceTextVariant
        }
        Label {
            Layout.fillWidth: true
            text: entry.text
            textFormat: Text.PlainText
        }
    }

    MarkdownToolTip {
        visible: entry.hovered && entry.tooltip.length > 0
        delay: 1000
        markdown: entry.tooltip
    }
}
