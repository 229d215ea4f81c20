import QtQuick
import QtQuick.Controls

// A menu as wide as its widest entry (within the window): Material's fixed width cuts long
// entries short.
Menu {
    id: menu

    width: {
        let widest = implicitBackgroundWidth
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && entry.visible)
                widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding)
        }
        const window = menu.parent ? menu.parent.Window.window : null
        return window ? Math.min(widest, window.width - 16) : widest
    }
}
