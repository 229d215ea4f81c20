import QtQuick
import Quelvio.Browser

// The name of a new album, or the new name of one.
NameFieldDialog {
    id: dialog
    objectName: "albumNameDialog"

    property var existingNames: []
    // Given when an album is renamed.
    property var currentName
    property int selectedCount: 0
    readonly property bool renaming: currentName !== undefined && currentName !== null

    title: renaming ? "Rename album" : "Create new album"
    note: renaming ? "Currently called \"" + currentName + "\"."
                   : selectedCount === 1 ? "The selected item will be put into the new album."
                   : selectedCount > 1 ? "The " + selectedCount + " selected items will be put into the new album."
                   : ""
    fieldLabel: "Album name"
    // Fewer characters than the name rule accepts: the rule decides.
    hint: "Letters, digits and - _ . ! ~ ' ( ) only"
    submitText: renaming ? "Rename" : "Create"

    Component.onCompleted: text = renaming ? currentName : ""

    onSubmitted: name => {
        if (renaming && name === currentName) {
            finish(undefined)
            return
        }
        const problem = NameChecks.albumName(name, renaming ? currentName : "", existingNames)
        if (problem.length > 0)
            refused("That name cannot be used", problem)
        else
            finish(name)
    }
}
