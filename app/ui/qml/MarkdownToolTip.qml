import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// A tooltip whose text is Markdown; callers escape whatever comes from data. It opens just below
// its control (or beside it, for controls stacked in a column), centred on it: placed from its
// natural width, a long text would land far from the control. It is opaque, so that the text
// under it does not show through.
ToolTip {
    id: tip
    property string markdown
    property bool beside: false

    // Beside its control: the side with room, narrower when neither has its full width.
    property bool onTheLeft: false
    property real sideWidth: 380

    delay: 700
    width: beside ? sideWidth : Math.min(implicitWidth, 380)
    x: parent ? (beside ? (onTheLeft ? -width - 4 : parent.width + 4) : (parent.width - width) / 2) : 0
    y: parent ? (beside ? (parent.height - height) / 2 : parent.height + 4) : 0
    onAboutToShow: {
        if (!beside || !parent || !parent.Window.window)
            return
        const right = parent.Window.width - parent.mapToItem(null, parent.width, 0).x - 12
        const left = parent.mapToItem(null, 0, 0).x - 12
        const wanted = Math.min(implicitWidth, 380)
        onTheLeft = right < wanted && left > right
        sideWidth = Math.max(160, Math.min(wanted, onTheLeft ? left : right))
    }
    background: Rectangle {
        radius: 4
        color: Theme.inverseSurface
    }
    contentItem: Text {
        text: tip.markdown
        textFormat: Text.MarkdownText
        wrapMode: Text.Wrap
        color: Theme.inverseSurfaceText
    }
}
