import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Shell
import Quelvio.Library
import Quelvio.Albums
import Quelvio.Browser

// Breadcrumbs or the section title, beside the view switch; stacked below 860 pixels.
Pane {
    id: header

    required property MediaBrowserState browserState
    required property var entry
    required property MediaIndex mediaIndex
    required property SharedWithMe sharedWithMe
    required property ViewPrefs viewPrefs
    // The commands, before the view switch.
    property Component tools
    readonly property bool oneRow: width >= 860


    padding: 8
    background: null

    GridLayout {
        anchors.fill: parent
        columns: header.oneRow ? 2 : 1
        rowSpacing: 4
        columnSpacing: 12

        Loader {
            Layout.fillWidth: true
            sourceComponent: header.entry.folderPath ? breadcrumbs : sectionTitle
        }

        RowLayout {
            objectName: "viewModeSwitch"
            Layout.alignment: header.oneRow ? Qt.AlignRight : Qt.AlignLeft
            spacing: 0

            Loader {
                sourceComponent: header.tools
            }

            Repeater {
                model: [{ mode: "grid", icon: "grid_view", label: "Grid" },
                        { mode: "list", icon: "view_list", label: "List" }]
                delegate: ToolButton {
                    required property var modelData
                    objectName: "viewMode_" + modelData.mode
                    // Marked by the mode alone: a checkable button pressed again would unmark itself.
                    checked: header.viewPrefs.viewMode === modelData.mode
                    onClicked: header.viewPrefs.viewMode = modelData.mode
                    contentItem: MaterialIcon {
                        name: parent.modelData.icon
                        color: parent.checked ? Theme.primary : Theme.surfaceTextVariant
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.label
                    ToolTip.delay: 500
                    Accessible.name: modelData.label
                }
            }
        }
    }

    Component {
        id: breadcrumbs
        BreadcrumbBar {
            labels: header.browserState.breadcrumbLabels
            onLevelTapped: level => header.browserState.openLevel(level)
        }
    }

    Component {
        id: sectionTitle
        SectionTitle {
            entry: header.entry
            sharedError: header.sharedWithMe.error
            truncated: header.mediaIndex.truncated
            readAt: header.mediaIndex.refreshedAtText
        }
    }
}
