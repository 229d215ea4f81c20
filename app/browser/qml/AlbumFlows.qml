import QtQuick
import Quelvio.Shell
import Quelvio.Browser

// The album flows that the toolbar and the album rows start: asking, working, and saying what
// failed. The models' work is AlbumActions'.
QtObject {
    id: flows

    required property MediaBrowserState browserState
    required property BrowserDialogs dialogs

    readonly property AlbumActions actions: AlbumActions {
        browserState: flows.browserState
    }

    // A new album, named by the user, holding the given files.
    function createAlbum(urls) {
        const files = urls || []
        dialogs.showAlbumNameDialog(browserState.models.albums.names, undefined, files.length, name => {
            if (name === undefined || !flows.browserState)
                return
            actions.create(name, (created, error) => {
                if (!created)
                    albumSaveFailed(error)
                else if (files.length > 0)
                    addToAlbum(name, files)
            })
        })
    }

    // "Favourites" puts hearts on the files.
    function addToAlbum(name, urls) {
        if (!urls || urls.length === 0)
            return
        actions.addTo(name, urls, (added, error) => {
            if (!added)
                albumSaveFailed(error)
        })
    }

    function removeFromAlbum() {
        const album = browserState.openAlbum
        if (album.length > 0 && album.indexOf("://") < 0)
            removeItemsFromAlbum(album, actions.selectedFileUrls())
    }

    function removeItemsFromAlbum(name, urls) {
        if (!urls || urls.length === 0)
            return
        actions.removeFrom(name, urls, (removed, error) => {
            if (!removed)
                albumSaveFailed(error)
        })
    }

    function renameAlbum(name) {
        dialogs.showAlbumNameDialog(browserState.models.albums.names, name, 0, newName => {
            if (newName === undefined || !flows.browserState)
                return
            dialogs.showWorking("Renaming...", done => actions.rename(name, newName, (renamed, error) => done({ renamed, error })),
                                0, "", outcome => {
                if (!outcome.renamed)
                    albumSaveFailed(outcome.error)
            })
        })
    }

    function deleteAlbum(name) {
        dialogs.showConfirmDialog("\"" + name + "\" will be deleted. The photos and videos in it stay in your Pod and in any other album they belong to.",
                                  "Delete this album?", confirmed => {
            if (!confirmed || !flows.browserState)
                return
            dialogs.showWorking("Deleting...", done => actions.deleteAlbum(name, (deleted, error) => done({ deleted, error })),
                                0, "", outcome => {
                if (!outcome.deleted)
                    albumSaveFailed(outcome.error)
            })
        })
    }

    function albumSaveFailed(error) {
        dialogs.showErrorDialog("Could not save your albums",
                                "Albums are kept as files in your Pod, and the file could not be written." + (error ? "\n\n" + error : ""))
    }
}
