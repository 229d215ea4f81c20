import QtQuick
import QtQuick.Dialogs
import Quelvio.Shell
import Quelvio.Browser

// The rename, duplicate, delete and download flows of the selection: asking, working, and saying
// what failed. The work itself is the actions'.
Item {
    id: flows
    objectName: "mediaFlows"

    required property MediaActions actions
    required property BrowserDialogs dialogs

    function rename() {
        if (actions.refusedInDemo("rename photos and videos"))
            return
        const target = actions.renameTarget()
        if (!target.name)
            return
        dialogs.showRenameDialog(target, newName => {
            if (newName === undefined || !flows.actions)
                return
            dialogs.showWorking("Renaming...", done => actions.rename(newName, (title, text) => done({ title, text })),
                                0, "", outcome => flows.failed(outcome))
        })
    }

    function duplicate() {
        if (actions.selectedFiles === 0 || actions.refusedInDemo("duplicate photos and videos"))
            return
        dialogs.showWorking("Duplicating...", done => actions.duplicate((title, text) => done({ title, text })),
                            0, "", outcome => flows.failed(outcome))
    }

    function deleteSelected() {
        if (actions.selectedCount === 0 || actions.refusedInDemo("delete photos and videos"))
            return
        const question = actions.deleteQuestion()
        dialogs.showConfirmDialog(question.message, question.title, confirmed => {
            if (!confirmed || !flows.actions)
                return
            dialogs.showWorking("Deleting...", done => actions.deleteSelected((title, text) => done({ title, text })),
                                0, "", outcome => flows.failed(outcome))
        })
    }

    // Into a folder of the library the user picks; the actions' working text says how far it got.
    function move() {
        if (actions.selectedCount === 0 || actions.refusedInDemo("move photos and videos"))
            return
        if (actions.anyShared) {
            dialogs.showErrorDialog("Could not move the items", "Something selected was shared with you by someone else, so only its owner can move it.")
            return
        }
        dialogs.showMoveDialog(actions.browserState, actions.selectedCount === 1 ? actions.renameTarget().name : "", folder => {
            if (folder === undefined || !flows.actions)
                return
            actions.moveSelected(folder, (title, text) => flows.failed({ title, text }))
        })
    }

    function folderOf(url) {
        const text = url.toString()
        return text.substring(0, text.lastIndexOf("/"))
    }

    function failed(outcome) {
        if (outcome && outcome.title)
            dialogs.showErrorDialog(outcome.title, outcome.text)
    }

    Connections {
        target: flows.actions
        function onSaveLocationWanted(title, suggested, folder) {
            if (QmlModules.filePickerProblem) {
                flows.actions.saveLocationChosen("")
                dialogs.showErrorDialog("Could not open the file picker", QmlModules.filePickerProblem)
                return
            }
            // Made when first asked for, once the modules Qt's own dialog needs are known to load.
            if (folder) {
                if (!flows.folderPicker)
                    flows.folderPicker = folderPickerComponent.createObject(flows)
                flows.folderPicker.title = title
                flows.folderPicker.currentFolder = suggested
                flows.folderPicker.open()
            } else {
                if (!flows.filePicker)
                    flows.filePicker = filePickerComponent.createObject(flows)
                flows.filePicker.title = title
                flows.filePicker.currentFolder = flows.folderOf(suggested)
                flows.filePicker.selectedFile = suggested
                flows.filePicker.open()
            }
        }
        function onWorkingChanged() {
            if (flows.actions.working.length > 0)
                working.open()
            else
                working.close()
        }
    }

    property FileDialog filePicker: null
    property FolderDialog folderPicker: null

    Component {
        id: filePickerComponent
        FileDialog {
            objectName: "downloadFilePicker"
            fileMode: FileDialog.SaveFile
            onAccepted: flows.actions.saveLocationChosen(selectedFile)
            onRejected: flows.actions.saveLocationChosen("")
        }
    }

    Component {
        id: folderPickerComponent
        FolderDialog {
            objectName: "downloadFolderPicker"
            onAccepted: flows.actions.saveLocationChosen(selectedFolder)
            onRejected: flows.actions.saveLocationChosen("")
        }
    }

    WorkingDialog {
        id: working
        objectName: "downloadWorking"
        message: flows.actions.working
    }
}
