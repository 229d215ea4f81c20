import QtQuick
import Quelvio.Browser

// The browser's keys. Off while a dialog, a menu or the key prompt is open over the page.
Item {
    id: keys

    required property MediaBrowserState browserState
    required property MediaActions actions
    required property MediaFlows flows
    // Tiles in a row of the grid, when indexBeside is not given.
    property int columns: 1
    // The view preferences the tile size keys change.
    property var viewPrefs: null
    // (index, rows) → the item that many rows away; by default `columns` items a row.
    property var indexBeside: (index, rows) => index + rows * columns

    function moveRows(rows, extend) {
        const current = browserState.currentIndex
        browserState.moveCurrent(current < 0 ? rows : indexBeside(current, rows) - current, extend)
    }
    property bool active: true

    function preview() {
        const current = browserState.currentIndex
        browserState.activate(current >= 0 ? current : browserState.firstSelectedFile())
    }

    // The Delete key itself: the standard Delete sequence also holds Ctrl+D on X11.
    Shortcut { enabled: keys.active; sequence: "Del"; onActivated: keys.flows.deleteSelected() }
    Shortcut { enabled: keys.active; sequence: "F2"; onActivated: keys.flows.rename() }
    Shortcut { enabled: keys.active; sequences: [StandardKey.SelectAll]; onActivated: keys.browserState.selectAll() }
    Shortcut { enabled: keys.active; sequence: "Esc"; onActivated: keys.browserState.clearSelection() }
    Shortcut { enabled: keys.active; sequences: ["Return", "Enter"]; onActivated: keys.browserState.activate(keys.browserState.currentIndex) }
    Shortcut { enabled: keys.active; sequence: "Space"; onActivated: keys.preview() }
    Shortcut { enabled: keys.active; sequence: "Ctrl+D"; onActivated: keys.flows.duplicate() }
    Shortcut { enabled: keys.active; sequence: "Ctrl+M"; onActivated: keys.flows.move() }
    Shortcut { enabled: keys.active; sequences: [StandardKey.Save]; onActivated: keys.actions.download() }
    // Ctrl+= too, where + needs Shift.
    Shortcut { enabled: keys.active && keys.viewPrefs !== null; sequences: ["Ctrl++", "Ctrl+="]; onActivated: keys.viewPrefs.stepTileSize(1) }
    Shortcut { enabled: keys.active && keys.viewPrefs !== null; sequence: "Ctrl+-"; onActivated: keys.viewPrefs.stepTileSize(-1) }
    Shortcut { enabled: keys.active; sequence: "Left"; onActivated: keys.browserState.moveCurrent(-1, false) }
    Shortcut { enabled: keys.active; sequence: "Right"; onActivated: keys.browserState.moveCurrent(1, false) }
    Shortcut { enabled: keys.active; sequence: "Up"; onActivated: keys.moveRows(-1, false) }
    Shortcut { enabled: keys.active; sequence: "Down"; onActivated: keys.moveRows(1, false) }
    Shortcut { enabled: keys.active; sequence: "Shift+Left"; onActivated: keys.browserState.moveCurrent(-1, true) }
    Shortcut { enabled: keys.active; sequence: "Shift+Right"; onActivated: keys.browserState.moveCurrent(1, true) }
    Shortcut { enabled: keys.active; sequence: "Shift+Up"; onActivated: keys.moveRows(-1, true) }
    Shortcut { enabled: keys.active; sequence: "Shift+Down"; onActivated: keys.moveRows(1, true) }
}
