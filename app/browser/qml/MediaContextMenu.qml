import QtQuick
import QtQuick.Controls
import Quelvio.Ui
import Quelvio.Browser

// The commands of the toolbar for what is under the pointer, opened by a right click.
FittedMenu {
    id: menu
    objectName: "mediaContextMenu"

    required property MediaActions actions
    readonly property var shown: actions.toolbar
    readonly property var more: actions.moreMenu

    signal previewRequested()
    signal renameRequested()
    signal duplicateRequested()
    signal moveRequested()
    signal deleteRequested()
    signal infoRequested()
    signal shareRequested()

    function has(command) {
        return shown.indexOf(command) >= 0 || more.indexOf(command) >= 0
    }

    ToolbarMenuItem {
        command: "context_preview"
        visible: menu.has("preview")
        glyph: "visibility"
        text: "Preview"
        onTriggered: menu.previewRequested()
    }
    ToolbarMenuItem {
        command: "context_download"
        visible: menu.has("download")
        glyph: "file_download"
        text: "Download"
        onTriggered: menu.actions.download()
    }
    ToolbarMenuItem {
        command: "context_favourite"
        visible: menu.has("favourite")
        glyph: menu.actions.allFavourite ? "favorite" : "favorite_border"
        text: menu.actions.allFavourite ? "Remove from Favourites" : "Add to Favourites"
        onTriggered: menu.actions.browserState.toggleSelectedFavourites()
    }
    ToolbarMenuItem {
        command: "context_share"
        visible: menu.has("share")
        glyph: "share"
        text: "Share"
        onTriggered: menu.shareRequested()
    }
    MenuSeparator {}
    ToolbarMenuItem {
        command: "context_rename"
        visible: menu.has("rename")
        glyph: "drive_file_rename_outline"
        text: "Rename"
        onTriggered: menu.renameRequested()
    }
    ToolbarMenuItem {
        command: "context_duplicate"
        visible: menu.has("duplicate")
        glyph: "content_copy"
        text: "Duplicate"
        onTriggered: menu.duplicateRequested()
    }
    ToolbarMenuItem {
        command: "context_move"
        visible: menu.has("move")
        glyph: "drive_file_move"
        text: "Move to\u2026"
        onTriggered: menu.moveRequested()
    }
    ToolbarMenuItem {
        command: "context_info"
        visible: menu.has("info")
        glyph: "info_outline"
        text: "Get Info"
        onTriggered: menu.infoRequested()
    }
    ToolbarMenuItem {
        command: "context_delete"
        visible: menu.has("delete")
        glyph: "delete_outline"
        text: "Delete"
        onTriggered: menu.deleteRequested()
    }
}
