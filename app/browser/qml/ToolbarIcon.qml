import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// One control of the browser's toolbar: an icon of size 24 named for screen readers by its
// label, with its Markdown tooltip after the pointer has rested for a second.
ToolButton {
    id: button

    required property string control
    property string glyph
    property string label
    // Already escaped for Markdown where it holds data.
    property string tooltip
    property color tint: Theme.surfaceTextVariant

    objectName: "toolbar_" + control
    Accessible.name: label
    contentItem: MaterialIcon {
        name: button.glyph
        size: 24
        color: button.tint
    }

    MarkdownToolTip {
        visible: button.hovered && button.tooltip.length > 0
        delay: 1000
        markdown: button.tooltip
    }
}
