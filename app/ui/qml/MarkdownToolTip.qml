import QtQuick
import QtQuick.Controls

// A tooltip whose text is Markdown; callers escape whatever comes from data. It opens just below
// its control (or beside it, for controls stacked in a column), centred on it: placed from its
// natural width, a long text would land far from the control.
ToolTip {
    id: tip
    property string markdown
    property bool beside: false

    delay: 700
    width: Math.min(implicitWidth, 380)
    x: parent ? (beside ? parent.width + 4 : (parent.width - width) / 2) : 0
    y: parent ? (beside ? (parent.height - height) / 2 : parent.height + 4) : 0
    contentItem: Text {
        text: tip.markdown
        textFormat: Text.MarkdownText
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
