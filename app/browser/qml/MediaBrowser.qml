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

    Keys.onReturnPressed: openPreviewOf(previewLinks.focusedUrl(browserState))
    Keys.onEnterPressed: openPreviewOf(previewLinks.focusedUrl(browserState))
    Keys.onSpacePressed: openPreviewOf(previewLinks.focusedUrl(browserState))

    Connections {
        target: browserState
        function onPreviewRequested(pageIndex) {
            browser.openPreview(pageIndex)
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
            canAdd: actions.dropEnabled
            onAddRequested: {
                if (actions.folderIsWritable())
                    browser.openFilePicker()
            }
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
            Layout.fillWidth: true
            Layout.fillHeight: true
            browserState: browserState
            entry: browser.entry
            viewPrefs: browser.models.viewPrefs
            albumFlows: albumFlows
            albumProblem: browser.models.albums.error
            onMemoryActivated: memory => browser.openMemory(memory)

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
            nameFilters: ["Photos and videos (*.jpg *.jpeg *.png *.gif *.tiff *.tif *.mp4 *.mov)"]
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
