import QtQuick
import Quelvio.Shell

// The browser's small modal dialogs, for every flow of the screen. Each call makes a dialog of
// its own, so one can open over another (a name that cannot be used, over the name dialog), and
// ends by calling `then` with the dialog's result once it has closed.
Item {
    id: dialogs
    objectName: "browserDialogs"
    // The dialogs size themselves to what they are opened over.
    anchors.fill: parent

    required property ViewPrefs viewPrefs
    // Dialogs open now; the page's keys wait until there are none.
    property int openCount: 0

    function _open(component, properties, then) {
        const dialog = component.createObject(dialogs, properties)
        ++openCount
        dialog.closed.connect(() => {
            --dialogs.openCount
            const outcome = dialog.outcome
            // Closed by the engine's own end, the dialog may be gone already.
            if (typeof dialog.destroy === "function")
                dialog.destroy()
            if (then)
                then(outcome)
        })
        dialog.open()
        return dialog
    }

    // The chosen name, or undefined when cancelled or unchanged.
    function showAlbumNameDialog(existingNames, current, selectedCount, then) {
        const dialog = _open(albumNameDialog, { existingNames: existingNames, currentName: current,
                                                selectedCount: selectedCount || 0 }, then)
        dialog.refused.connect((title, message) => showErrorDialog(title, message))
    }

    // item: { name, isFolder }. The new name, or undefined when cancelled or unchanged.
    function showRenameDialog(item, then) {
        const dialog = _open(renameDialog, { itemName: item.name, isFolder: item.isFolder }, then)
        dialog.refused.connect((title, message) => showErrorDialog(title, message))
    }

    // The library folder to move the selection into, or undefined when cancelled.
    function showMoveDialog(browserState, itemName, then) {
        _open(moveDialog, { browserState: browserState, itemName: itemName || "" }, then)
    }

    function showViewOptionsDialog(then) {
        _open(viewOptionsDialog, { viewPrefs: dialogs.viewPrefs }, then)
    }

    // True only when "Delete" is pressed.
    function showConfirmDialog(message, title, then) {
        _open(confirmDialog, { message: message, title: title || "" }, then)
    }

    function showErrorDialog(title, message, then) {
        _open(errorDialog, { title: title, message: message }, then)
    }

    // Runs operation(done) under a dialog that only the operation's end closes; `then` gets what
    // the operation passed to done, after the dialog has gone. Nothing closes twice, and nothing
    // is called back once the screen itself has gone.
    function showWorking(message, operation, maxWidth, title, then) {
        const dialog = _open(workingDialog, { message: message, maxWidth: maxWidth || 0, title: title || "" }, null)
        let ended = false
        operation(function (result) {
            if (ended)
                return
            ended = true
            // A dialog that went with its screen is not closed again, and nobody is told.
            if (!dialog || dialog.visible === undefined)
                return
            dialog.closed.connect(() => {
                if (then)
                    then(result)
            })
            dialog.close()
        })
    }

    Component {
        id: albumNameDialog
        AlbumNameDialog {}
    }
    Component {
        id: renameDialog
        RenameDialog {}
    }
    Component {
        id: moveDialog
        MoveDialog {}
    }
    Component {
        id: viewOptionsDialog
        ViewOptionsDialog {}
    }
    Component {
        id: confirmDialog
        ConfirmDialog {
            readonly property bool outcome: confirmed
        }
    }
    Component {
        id: errorDialog
        ErrorDialog {}
    }
    Component {
        id: workingDialog
        WorkingDialog {}
    }
}
