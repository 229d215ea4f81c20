import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Shell

ModalDialog {
    id: dialog
    objectName: "aboutDialog"

    title: "About " + AppInfo.name
    width: Math.min(520, (Overlay.overlay ? Overlay.overlay.width : 520) - 32)
    // A small window scrolls the text; the Close button stays in view.
    height: Math.min(implicitHeight, (Overlay.overlay ? Overlay.overlay.height : 600) - 32)
    standardButtons: Dialog.Close

    readonly property var features: [
        "Browse the album as a wall of tiles, photos and videos together;",
        "Put a heart on anything and find it again under Favourites;",
        "Gather photos and videos into albums of your own;",
        "Find the people in your photos, recognised on your own device;",
        "See where your photos were taken, on a map;",
        "Get Info for the size, the camera, the settings and the place;",
        "Play videos without leaving the app;",
        "Add, delete, duplicate and rename photos and videos;",
        "Share photos and videos with other Solid users by WebID;",
        "Sort by name or by date, and page through large albums;",
        "Theme switching (light/dark/system);",
        "Responsive navigation: a rail on wide windows, a drawer on narrow ones."
    ]

    // The keys of the browser, as the page's own shortcuts define them.
    readonly property var keys: [
        ["Click", "Select one item"],
        ["Ctrl+click", "Add an item to the selection, or take it out"],
        ["Shift+click", "Select everything between two items, when selecting several"],
        ["Drag on the background", "Select every tile the band touches"],
        ["Double-click, Enter", "Open a folder, or show a photo or video full size"],
        ["Space", "Show the current photo or video full size"],
        ["Arrow keys", "Move to the next item; with Shift, select as you go"],
        ["Ctrl+A", "Select everything on the page"],
        ["Escape", "Select nothing"],
        ["F2", "Rename"],
        ["Ctrl+D", "Duplicate"],
        ["Ctrl+M", "Move to another folder"],
        ["Ctrl+S", "Download"],
        ["Ctrl++, Ctrl+-", "Bigger or smaller tiles"],
        ["Delete", "Delete"],
        ["Right-click", "The commands for what is under the pointer"]
    ]

    ScrollView {
        id: scroller
        objectName: "aboutScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: scroller.availableWidth
            spacing: 12

            RowLayout {
                spacing: 16
                Image {
                    source: "qrc:/assets/images/app_icon.png"
                    sourceSize: Qt.size(64, 64)
                    Layout.preferredWidth: 64
                    Layout.preferredHeight: 64
                }
                ColumnLayout {
                    Label {
                        text: AppInfo.name
                        font.pointSize: 18
                        font.bold: true
                    }
                    Label {
                        objectName: "aboutVersion"
                        text: "Version " + AppInfo.version
                        color: Theme.surfaceTextVariant
                    }
                    Label {
                        text: "© 2026 The Quelvio developers"
                        color: Theme.surfaceTextVariant
                        font.pixelSize: 12
                    }
                }
            }

            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Quelvio keeps your photos and videos in your own personal online data store (Pod) on a Solid server, where they stay yours."
            }

            Label {
                text: "Key features:"
                font.bold: true
            }

            Repeater {
                model: dialog.features
                delegate: Label {
                    required property string modelData
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "•  " + modelData
                }
            }

            Label {
                text: "Keys:"
                font.bold: true
            }

            GridLayout {
                objectName: "aboutKeys"
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 16
                rowSpacing: 4
                Repeater {
                    model: dialog.keys.length * 2
                    delegate: Label {
                        required property int index
                        readonly property var entry: dialog.keys[Math.floor(index / 2)]
                        Layout.fillWidth: index % 2 === 1
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        font.bold: index % 2 === 0
                        text: entry[index % 2]
                    }
                }
            }

            Label {
                objectName: "aboutLink"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                text: "The source code and the community are at <a href=\"" + AppInfo.projectUrl + "\">"
                      + AppInfo.projectUrl + "</a>."
                onLinkActivated: link => Links.open(link)
            }
        }
    }
}
