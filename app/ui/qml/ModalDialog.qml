import QtQuick
import QtQuick.Controls
import Quelvio.Ui

// A dialog centred in the window that dims everything behind it.
Dialog {
    id: dialog

    modal: true
    anchors.centerIn: Overlay.overlay
    Overlay.modal: Scrim {}

    // The style's own title label measures itself again while the dialog is being measured, a
    // binding loop; in an item of its own it is measured once.
    header: Item {
        visible: dialog.title.length > 0
        implicitHeight: visible ? heading.implicitHeight : 0

        Label {
            id: heading
            width: parent.width
            text: dialog.title
            elide: Label.ElideRight
            padding: 24
            bottomPadding: 0
            font.bold: true
            font.pixelSize: 16
        }
    }
}
