import QtQuick
import QtQuick.Controls

// A tooltip whose text is Markdown; callers escape whatever comes from data.
ToolTip {
    id: tip
    property string markdown

    delay: 700
    width: Math.min(implicitWidth, 380)
    contentItem: Text {
        text: tip.markdown
        textFormat: Text.MarkdownText
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
