pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quelvio.Ui
import Quelvio.Browser

// The commands of the browser for what is selected, left to right in a fixed order and wrapping
// when narrow; which ones show is the actions' to say.
Flow {
    id: toolbar
    objectName: "mediaToolbar"

    required property MediaActions actions
    required property var albumNames
    readonly property var shown: actions.toolbar
    // The page's keys wait while one of the menus is open.
    readonly property bool menuOpen: albumMenu.menu.visible || sortMenu.menu.visible || more.menu.visible

    signal addRequested()
    signal newAlbumRequested()
    signal addToAlbumRequested(string name)
    signal previewRequested()
    signal shareRequested()
    signal deleteRequested()
    signal removeFromAlbumRequested()
    signal viewRequested()
    signal duplicateRequested()
    signal renameRequested()
    signal moveRequested()
    signal infoRequested()

    // As wide as its controls, within the window: narrower, it wraps onto more lines.
    readonly property real naturalWidth: {
        let total = 0
        for (let i = 0; i < children.length; ++i) {
            if (children[i].visible)
                total += children[i].width
        }
        return total
    }
    width: Math.min(naturalWidth, Math.max(120, (Window.window ? Window.window.width : naturalWidth) - 140))
    spacing: 0

    function tip(control, label) {
        // Read again whenever the selection changes.
        return actions.selectedCount >= 0 ? actions.tooltip(control, label) : ""
    }

    ToolbarIcon {
        control: "add"
        objectName: "addMediaButton"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "add_photo_alternate"
        label: "Add photos and videos"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.addRequested()
    }
    ToolbarIcon {
        control: "newAlbum"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "create_new_folder"
        label: "Create new album"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.newAlbumRequested()
    }
    ToolbarIcon {
        control: "favourite"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: toolbar.actions.allFavourite ? "favorite" : "favorite_border"
        tint: toolbar.actions.allFavourite ? "#d32f2f" : Theme.surfaceTextVariant
        label: toolbar.actions.allFavourite ? "Remove from Favourites" : "Add to Favourites"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.actions.browserState.toggleSelectedFavourites()
    }
    ToolbarMenu {
        id: albumMenu
        control: "addToAlbum"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "drive_file_move_outline"
        label: "Add to album"
        tooltip: toolbar.tip(control, label)

        ToolbarMenuItem {
            command: "album_Favourites"
            glyph: "favorite_border"
            text: "Favourites"
            onTriggered: toolbar.addToAlbumRequested("Favourites")
        }
        Instantiator {
            model: toolbar.albumNames
            delegate: ToolbarMenuItem {
                required property string modelData
                command: "album_" + modelData
                glyph: "photo_album"
                text: modelData
                tooltip: "**" + toolbar.actions.escaped(modelData) + "**"
                onTriggered: toolbar.addToAlbumRequested(modelData)
            }
            // After "Favourites", in the albums' own order.
            onObjectAdded: (index, entry) => albumMenu.menu.insertItem(index + 1, entry)
            onObjectRemoved: (index, entry) => albumMenu.menu.removeItem(entry)
        }
        MenuSeparator {}
        ToolbarMenuItem {
            command: "newAlbumWith"
            glyph: "create_new_folder"
            text: "Create new album..."
            onTriggered: toolbar.newAlbumRequested()
        }
    }
    ToolbarIcon {
        control: "preview"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "visibility"
        label: "Preview"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.previewRequested()
    }
    ToolbarIcon {
        control: "download"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "file_download"
        label: "Download"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.actions.download()
    }
    ToolbarIcon {
        control: "share"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "share"
        label: "Share"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.shareRequested()
    }
    ToolbarIcon {
        control: "delete"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "delete_outline"
        label: "Delete"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.deleteRequested()
    }
    ToolbarIcon {
        control: "removeFromAlbum"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "remove_circle_outline"
        label: "Remove from album"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.removeFromAlbumRequested()
    }
    ToolbarIcon {
        control: "multiSelect"
        readonly property bool on: toolbar.actions.browserState.multiSelect
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "library_add_check"
        tint: on ? Theme.primary : Theme.surfaceTextVariant
        label: on ? "Stop selecting several" : "Select several"
        tooltip: toolbar.tip(on ? "multiSelectOff" : "multiSelect", label)
        onClicked: toolbar.actions.browserState.multiSelect = !on
    }
    ToolbarMenu {
        id: sortMenu
        control: "sort"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "sort"
        label: "Sort"
        tooltip: toolbar.tip(control, label)

        ToolbarMenuItem {
            command: "sort_nameAscending"
            text: toolbar.actions.sortLabelOf(command.slice(5))
            showsCheck: true
            marked: toolbar.actions.sortOption === command.slice(5)
            onTriggered: toolbar.actions.sort(command.slice(5))
        }
        ToolbarMenuItem {
            command: "sort_nameDescending"
            text: toolbar.actions.sortLabelOf(command.slice(5))
            showsCheck: true
            marked: toolbar.actions.sortOption === command.slice(5)
            onTriggered: toolbar.actions.sort(command.slice(5))
        }
        ToolbarMenuItem {
            command: "sort_dateAscending"
            text: toolbar.actions.sortLabelOf(command.slice(5))
            showsCheck: true
            marked: toolbar.actions.sortOption === command.slice(5)
            onTriggered: toolbar.actions.sort(command.slice(5))
        }
        ToolbarMenuItem {
            command: "sort_dateDescending"
            text: toolbar.actions.sortLabelOf(command.slice(5))
            showsCheck: true
            marked: toolbar.actions.sortOption === command.slice(5)
            onTriggered: toolbar.actions.sort(command.slice(5))
        }
    }
    ToolbarIcon {
        control: "view"
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "tune"
        label: "View"
        tooltip: toolbar.tip(control, label)
        onClicked: toolbar.viewRequested()
    }
    ToolbarMenu {
        id: more
        control: "more"
        readonly property var moreEntries: toolbar.actions.moreMenu
        visible: toolbar.shown.indexOf(control) >= 0
        glyph: "more_vert"
        label: "More"
        tooltip: toolbar.tip(control, label)

        ToolbarMenuItem {
            command: "duplicate"
            visible: more.moreEntries.indexOf(command) >= 0
            glyph: "content_copy"
            text: "Duplicate"
            tooltip: toolbar.tip(command, text)
            onTriggered: toolbar.duplicateRequested()
        }
        ToolbarMenuItem {
            command: "rename"
            visible: more.moreEntries.indexOf(command) >= 0
            glyph: "drive_file_rename_outline"
            text: "Rename"
            tooltip: toolbar.tip(command, text)
            onTriggered: toolbar.renameRequested()
        }
        ToolbarMenuItem {
            command: "move"
            visible: more.moreEntries.indexOf(command) >= 0
            glyph: "drive_file_move"
            text: "Move to\u2026"
            tooltip: toolbar.tip(command, "Move to")
            onTriggered: toolbar.moveRequested()
        }
        ToolbarMenuItem {
            command: "info"
            visible: more.moreEntries.indexOf(command) >= 0
            glyph: "info_outline"
            text: "Get Info"
            tooltip: toolbar.tip(command, text)
            onTriggered: toolbar.infoRequested()
        }
        MenuSeparator {
            visible: more.moreEntries.indexOf("divider") >= 0
            height: visible ? implicitHeight : 0
        }
        ToolbarMenuItem {
            command: "refresh"
            glyph: "refresh"
            text: "Refresh"
            tooltip: toolbar.tip(command, text)
            onTriggered: toolbar.actions.refresh()
        }
    }
}
