import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Shell
import Quelvio.Browser
import Quelvio.Frame

// The frame: app bar, navigation (rail when wide, drawer when narrow), the section page and the status bar.
Page {
    id: scaffold
    objectName: "appScaffold"

    required property ModelSet models
    readonly property bool wide: width >= 600
    readonly property var sections: LibrarySections.entries
    property bool frameModelsStarted: false

    FrameState {
        id: frame
        onSectionChanged: scaffold.showSection()
    }

    function showSection() {
        const entry = sections[frame.section]
        const properties = entry.browsed ? { models: models, section: frame.section }
                                         : { icon: entry.icon, heading: entry.label, message: entry.emptyText }
        pages.replace(null, entry.browsed ? browserPage : placeholderPage, properties, StackView.Immediate)
    }

    Component.onCompleted: showSection()

    Connections {
        target: scaffold.Window.window
        enabled: !scaffold.frameModelsStarted
        function onFrameSwapped() {
            scaffold.frameModelsStarted = true
            scaffold.models.loadFrameModels()
        }
    }

    header: AppBar {
        wide: scaffold.wide
        onMenuRequested: drawer.open()
        onAboutRequested: about.open()
        onInviteRequested: invite.open()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        NavigationRail {
            objectName: "navigationRail"
            visible: scaffold.wide
            Layout.fillHeight: true
            entries: scaffold.sections
            current: frame.section
            onSelected: index => frame.section = index
        }

        Rectangle {
            visible: scaffold.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.outlineVariant
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            StackView {
                id: pages
                objectName: "sectionPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
            }

            StatusBar {
                Layout.fillWidth: true
            }
        }
    }

    NavigationDrawer {
        id: drawer
        objectName: "navigationDrawer"
        entries: scaffold.sections
        current: frame.section
        onSelected: index => {
            frame.section = index
            drawer.close()
        }
    }

    AboutDialog {
        id: about
    }

    InviteDialog {
        id: invite
    }

    Component {
        id: browserPage
        MediaBrowser {}
    }

    Component {
        id: placeholderPage
        SectionPlaceholder {}
    }
}
