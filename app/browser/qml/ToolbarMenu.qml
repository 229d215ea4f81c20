import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// A toolbar icon that opens its menu when pressed and closes it when pressed again.
ToolbarIcon {
    id: button

    default property alias entries: menu.contentData
    readonly property alias menu: menu

    onClicked: {
        if (menu.visible)
            menu.close()
        else
            menu.popup(button, 0, button.height)
    }

    FittedMenu {
        id: menu
        objectName: button.objectName + "_menu"
        // A press on the button itself closes the menu through the button, not twice.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    }
}
