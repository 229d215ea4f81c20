import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// An icon button of an album row, with its Markdown tooltip after a second's rest.
ToolButton {
    id: button

    required property string glyph
    required property string label
    // Already escaped for Markdown where it holds data.
    required property string description

    Accessible.name: label
    contentItem: MaterialIcon {
        name: button.glyph
        color: Theme.surfaceTextVariant
    }

    MarkdownToolTip {
        visible: button.hovered
        delay: 1000
        markdown: "**" + button.label + "**\n\n" + button.description
    }
}
