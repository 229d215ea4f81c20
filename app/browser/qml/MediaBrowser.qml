import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Dialogs
import Quelvio.Ui
import Quelvio.Shell
import Quelvio.SignIn
import Quelvio.Browser
import Quelvio.Preview

// The page of the library, favourites, albums and videos sections.
Page {
    id: browser
    objectName: "mediaBrowser"

    required property ModelSet models
    required property int section
    readonly property var entry: LibrarySections.entries[section]

    background: null

    MediaBrowserState {
        id: browserState
        objectName: "browserState"
        models: browser.models
        section: browser.section
    }

    MediaBrowserActions {
        id: actions
        objectName: "browserActions"
        browserState: browserState
        onMessage: (title, text) => messageDialog.show(title, text)
        onSecurityKeyWanted: keyPrompt.open()
    }

    BrowserDialogs {
        id: dialogs
        viewPrefs: browser.models.viewPrefs
    }

    AlbumFlows {
        id: albumFlows
        browserState: browserState
        dialogs: dialogs
    }

    // The one way in to the preview: a file of the page by its index (double click, Enter,
    // Space), a memory card, or an item by its address (the toolbar's Preview).
    function openPreview(pageIndex) {
        // A file without a picture has nothing to preview: what is known about it opens instead.
        const withoutPicture = previewLinks.withoutPictureAt(browserState, pageIndex)
        if (withoutPicture.length > 0)
            openInfo(withoutPicture)
        else
            previewDialog.openFrom(previewLinks.openPage(browserState, previewDialog.preview, pageIndex))
    }
    function openPreviewOf(url) {
        previewDialog.openFrom(previewLinks.openUrl(browserState, previewDialog.preview, url))
    }
    function openMemory(memory) {
        previewDialog.openFrom(previewLinks.openMemory(browserState, previewDialog.preview, memory))
    }
    // The information dialog of the item at `url` (the toolbar's Get Info).
    function openInfo(url) {
        if (previewLinks.showInfo(browserState, infoDialog.info, url))
            infoDialog.open()
    }

    PreviewLinks {
        id: previewLinks
    }

    PreviewDialog {
        id: previewDialog
        favourites: browser.models.favourites
        rootPath: browserState.rootPath
        onFavouriteToggled: url => browserState.toggleFavouriteOf(url)
        downloadAvailable: true
        onDownloadRequested: url => mediaActions.download(url)

        function openFrom(url) {
            if (url.length > 0)
                openOver(OnScreenThumbnails.rectOf(url))
        }
    }

    InfoDialog {
        id: infoDialog
        parent: Overlay.overlay
        favourite: browser.models.favourites.length >= 0 && browser.models.favourites.containsPath(infoDialog.info.path)
    }

    Connections {
        target: browserState
        function onPreviewRequested(pageIndex) {
            browser.openPreview(pageIndex)
        }
    }

    MediaActions {
        id: mediaActions
        objectName: "mediaActions"
        browserState: browserState
        importActions: actions
        onMessage: (title, text) => messageDialog.show(title, text)
    }

    MediaFlows {
        id: mediaFlows
        actions: mediaActions
        dialogs: dialogs
    }

    property bool toolbarMenuOpen: false

    MediaKeys {
        objectName: "mediaKeys"
        browserState: browserState
        actions: mediaActions
        flows: mediaFlows
        columns: content.columns
        viewPrefs: browser.models.viewPrefs
        indexBeside: (index, rows) => content.indexBeside(index, rows)
        active: browser.visible && dialogs.openCount === 0 && !keyPrompt.visible && !contextMenu.visible && !toolbarMenuOpen
                && mediaActions.working.length === 0 && !messageDialog.visible && !previewDialog.visible && !infoDialog.visible
    }

    MediaContextMenu {
        id: contextMenu
        actions: mediaActions
        onPreviewRequested: browserState.activate(browserState.firstSelectedFile())
        onRenameRequested: mediaFlows.rename()
        onDuplicateRequested: mediaFlows.duplicate()
        onMoveRequested: mediaFlows.move()
        onDeleteRequested: mediaFlows.deleteSelected()
        onInfoRequested: browser.openInfo(previewLinks.focusedUrl(browserState))
        onShareRequested: browser.share()
    }

    // A right click acts on what is under the pointer: a tile outside the selection becomes it.
    function openContextMenu(tile, x, y) {
        const index = tile.itemIndex !== undefined ? tile.itemIndex : tile.index
        if (!browserState.isSelected(tile.url))
            browserState.selectIndexes([index], false)
        contextMenu.popup(tile, x, y)
    }

    function addPhotos() {
        if (actions.folderIsWritable())
            openFilePicker()
    }

    // Sharing is not built yet: its commands keep their places.
    function share() {
        mediaActions.refusedInDemo("share photos and videos")
    }

    Component {
        id: toolbarComponent
        MediaToolbar {
            actions: mediaActions
            onMenuOpenChanged: browser.toolbarMenuOpen = menuOpen
            albumNames: browser.models.albums.names
            onAddRequested: browser.addPhotos()
            onNewAlbumRequested: albumFlows.createAlbum(albumFlows.actions.selectedFileUrls())
            onAddToAlbumRequested: name => albumFlows.addToAlbum(name, albumFlows.actions.selectedFileUrls())
            onPreviewRequested: browserState.activate(browserState.firstSelectedFile())
            onShareRequested: browser.share()
            onDeleteRequested: mediaFlows.deleteSelected()
            onRemoveFromAlbumRequested: albumFlows.removeFromAlbum()
            onViewRequested: dialogs.showViewOptionsDialog()
            onDuplicateRequested: mediaFlows.duplicate()
            onRenameRequested: mediaFlows.rename()
            onMoveRequested: mediaFlows.move()
            onInfoRequested: browser.openInfo(previewLinks.focusedUrl(browserState))
        }
    }

    Connections {
        target: browserState
        function onFavouritesSaveFailed(errorText) {
            dialogs.showErrorDialog("Could not save your favourites",
                                    "The hearts are kept in a file in your Pod, and that file could not be written."
                                    + (errorText ? "\n\n" + errorText : ""))
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        DemoBanner {
            visible: browserState.demo
            Layout.fillWidth: true
            loginAvailable: true
            onLoginRequested: SolidAuthHandler.handleLogin()
        }

        BrowserHeader {
            Layout.fillWidth: true
            tools: toolbarComponent
            browserState: browserState
            entry: browser.entry
            mediaIndex: browser.models.mediaIndex
            sharedWithMe: browser.models.sharedWithMe
            viewPrefs: browser.models.viewPrefs
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.outlineVariant
        }

        BrowserContent {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true
            browserState: browserState
            entry: browser.entry
            viewPrefs: browser.models.viewPrefs
            albumFlows: albumFlows
            albumProblem: browser.models.albums.error
            onInfoRequested: url => browser.openInfo(url)
            onMemoryActivated: memory => browser.openMemory(memory)
            onContextMenuRequested: (tile, x, y) => browser.openContextMenu(tile, x, y)

            ImportDropTarget {
                anchors.fill: parent
                browserState: browserState
                actions: actions
            }
        }

        Rectangle {
            visible: browserState.paged
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.outlineVariant
        }

        PaginationBar {
            visible: browserState.paged
            Layout.fillWidth: true
            page: browserState.page
            pages: browserState.pageCount
            total: browserState.total
            shown: browserState.pageItems.count
            selected: browserState.selectedCount
            onPageRequested: page => browserState.page = page
        }
    }

    // Made when first asked for, once the modules Qt's own dialog needs are known to load.
    property FileDialog filePicker: null

    function openFilePicker() {
        if (QmlModules.filePickerProblem) {
            dialogs.showErrorDialog("Could not open the file picker", QmlModules.filePickerProblem)
            return
        }
        if (!filePicker)
            filePicker = filePickerComponent.createObject(browser)
        filePicker.open()
    }

    Component {
        id: filePickerComponent

        FileDialog {
            objectName: "importFilePicker"
            title: "Add photos and videos"
            fileMode: FileDialog.OpenFiles
            nameFilters: ["Photos and videos (*.jpg *.jpeg *.png *.gif *.tiff *.tif *.webp *.heic *.heif *.mp4 *.mov)"]
            onAccepted: actions.addFiles(selectedFiles)
        }
    }

    ImportProgressDialog {
        actions: actions
    }

    ImportMessageDialog {
        id: messageDialog
    }

    Popup {
        id: keyPrompt
        objectName: "importKeyPrompt"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: actions.securityKeyPromptClosed()

        contentItem: Loader {
            active: keyPrompt.visible
            sourceComponent: SecurityKeyCard {
                onClosed: keyPrompt.close()
            }
        }
    }
}
