import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Shell
import Quelvio.SignIn
import Quelvio.Browser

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
}
