import QtQuick
import Quelvio.Browser

// The new name of a file or a folder.
NameFieldDialog {
    id: dialog
    objectName: "renameDialog"

    property string itemName
    property bool isFolder: false
    readonly property string kind: isFolder ? "folder" : "file"

    title: "Rename " + kind
    note: "Currently called \"" + itemName + "\"."
    fieldLabel: "New " + kind + " name"
    submitText: "Rename"

    Component.onCompleted: text = itemName

    // Unlike an album's, an unchanged name is checked first.
    onSubmitted: name => {
        const problem = NameChecks.itemName(name, isFolder, itemName)
        if (problem.length > 0)
            refused("That name cannot be used", problem)
        else
            finish(name === itemName ? undefined : name)
    }
}
