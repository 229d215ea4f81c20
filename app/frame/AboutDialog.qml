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
