import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// A ring around the item that has keyboard focus, when that focus came from the keyboard. It lies
// over everything, dialogs included, so every control shows it whatever its own style draws.
Rectangle {
    id: ring
    objectName: "focusRing"

    required property Window window
    readonly property Item target: window ? window.activeFocusItem : null
    // Controls say how their focus came; a plain item that takes Tab says so by keyboardFocused.
    readonly property bool wanted: target !== null && target.visible
                                   && (target.visualFocus === true || target.focusReason === Qt.TabFocusReason
                                       || target.focusReason === Qt.BacktabFocusReason || target.keyboardFocused === true)

    // The target moves with scrolling and layouts, which tell nobody outside them: follow it every frame.
    function follow() {
        if (!wanted || !parent)
            return
        const area = target.mapToItem(parent, 0, 0, target.width, target.height)
        x = area.x - 3
        y = area.y - 3
        width = area.width + 6
        height = area.height + 6
    }

    visible: wanted
    z: 10000
    color: "transparent"
    radius: 6
    border.width: 2
    border.color: Theme.primary
    onWantedChanged: follow()
    onTargetChanged: follow()

    Connections {
        target: ring.window
        enabled: ring.wanted
        function onAfterAnimating() { ring.follow() }
    }
}
