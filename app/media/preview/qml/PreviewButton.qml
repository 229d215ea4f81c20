import QtQuick
import QtQuick.Controls
import Quelvio.Ui
import Quelvio.Preview

// An icon button of the preview's header, named by its tooltip.
ToolButton {
    id: button

    property string glyph
    property string tip
    property color iconColor: Theme.surfaceText
    property real iconSize: 22

    focusPolicy: Qt.NoFocus
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
    contentItem: MaterialIcon {
        name: button.glyph
        size: button.iconSize
        color: button.enabled ? button.iconColor : Theme.outline
    }
}
