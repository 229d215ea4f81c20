import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Shell

// How the browser shows items; every choice is saved and takes effect at once.
ModalDialog {
    id: dialog
    objectName: "viewOptionsDialog"

    required property ViewPrefs viewPrefs

    title: "View"
    width: 380
    onOpened: doneButton.forceActiveFocus()

    ColumnLayout {
        width: parent.width
        spacing: 8
        // Enter anywhere in the dialog means Done, as on its button.
        Keys.onReturnPressed: dialog.close()
        Keys.onEnterPressed: dialog.close()

        Label {
            text: "Layout"
            font: Theme.titleSmall
        }
        ChoiceRow {
            Layout.fillWidth: true
            namePrefix: "viewOptionsMode_"
            options: [{ value: "grid", label: "Grid", icon: "grid_view" },
                      { value: "list", label: "List", icon: "view_list" }]
            current: dialog.viewPrefs.viewMode
            onChosen: value => dialog.viewPrefs.viewMode = value
        }

        Label {
            visible: dialog.viewPrefs.viewMode === "grid"
            Layout.topMargin: 8
            text: "Tile size"
            font: Theme.titleSmall
        }
        ChoiceRow {
            objectName: "tileSizeChoice"
            visible: dialog.viewPrefs.viewMode === "grid"
            Layout.fillWidth: true
            namePrefix: "tileSize_"
            options: [{ value: "small", label: "Small" }, { value: "medium", label: "Medium" }, { value: "large", label: "Large" }]
            current: dialog.viewPrefs.tileSize
            onChosen: value => dialog.viewPrefs.tileSize = value
        }

        Label {
            Layout.topMargin: 8
            text: "Items per page"
            font: Theme.titleSmall
        }
        ChoiceRow {
            chips: true
            namePrefix: "itemsPerPage_"
            options: [{ value: 20, label: "20" }, { value: 50, label: "50" }, { value: 100, label: "100" }, { value: 200, label: "200" }]
            current: dialog.viewPrefs.itemsPerPage
            onChosen: value => dialog.viewPrefs.itemsPerPage = value
        }

        Label {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Tiles show the pictures alone, with no file names; the details of any one of them are a tap on Get Info away. Large albums are shown a page at a time so that the Pod is asked for only as many thumbnails as are on screen."
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.surfaceTextVariant
        }
    }

    footer: DialogFooter {
        Button {
            id: doneButton
            objectName: "viewOptionsDone"
            text: "Done"
            highlighted: true
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog.close()
        }
    }
}
