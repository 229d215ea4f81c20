import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Preview

// The preview: one photo or video of a sequence over the whole window, with the
// arrows, zoom, the heart, "Download the original" and "Get Info". Open it with openAt().
Popup {
    id: dialog
    objectName: "previewDialog"

    // Favourites by path, or null: the heart then shows empty.
    property var favourites: null
    property bool downloadAvailable: false
    property string rootPath: ""
    readonly property MediaPreview preview: MediaPreview {}
    readonly property alias body: body
    readonly property alias info: infoDialog
    readonly property bool favourite: favourites !== null && favourites.length >= 0 && favourites.containsPath(preview.path)

    signal favouriteToggled(string url)
    signal downloadRequested(string url)

    // The tile's rectangle in scene coordinates, or undefined: the opening grows out of it.
    property var origin: undefined
    property real growth: 1
    readonly property real growProgress: 1 - Math.pow(1 - growth, 3)

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    // Escape first leaves a video's full window, then closes.
    closePolicy: body.video && body.video.fullWindow ? Popup.NoAutoClose : Popup.CloseOnEscape
    background: null
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    // Called once the sequence is set (MediaPreview.open): opens over the tile at `origin`
    // (OnScreenThumbnails.rectOf), or plainly when it is undefined.
    function openOver(origin) {
        dialog.origin = origin
        growth = origin ? 0 : 1
        open()
    }

    enter: dialog.origin ? growTransition : plainTransition
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
    }

    Transition {
        id: growTransition
        NumberAnimation { property: "growth"; from: 0; to: 1; duration: 300 }
    }
    Transition {
        id: plainTransition
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { target: box; property: "scale"; from: 0.92; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }

    onOpened: box.forceActiveFocus()
    onClosed: {
        preview.close()
        box.scale = 1
    }

    contentItem: Item {
        id: stage

        Rectangle {
            id: box
            objectName: "previewBox"
            width: Math.max(280, stage.width * 0.9)
            height: stage.height * 0.9
            x: (stage.width - width) / 2
            y: (stage.height - height) / 2
            radius: 12
            color: Theme.surface
            clip: true
            focus: true
            opacity: dialog.origin && dialog.growth < 1 ? Math.min(1, dialog.growth / 0.35) : 1

            // Grows out of the tile it was opened from, so the eye follows the picture.
            readonly property rect originLocal: {
                if (!dialog.origin)
                    return Qt.rect(0, 0, 0, 0)
                const at = stage.mapFromItem(null, dialog.origin.x, dialog.origin.y)
                return Qt.rect(at.x - x, at.y - y, dialog.origin.width, dialog.origin.height)
            }
            readonly property bool growing: dialog.origin !== undefined && dialog.growth < 1 && width > 0 && height > 0
            readonly property real startScale: Math.min(originLocal.width / width, originLocal.height / height)
            readonly property real growScale: growing ? startScale + (1 - startScale) * dialog.growProgress : 1
            readonly property point growCentre: {
                const p = dialog.growProgress
                const ox = originLocal.x + originLocal.width / 2
                const oy = originLocal.y + originLocal.height / 2
                return Qt.point(ox + (width / 2 - ox) * p, oy + (height / 2 - oy) * p)
            }
            transform: [
                Translate { x: box.growing ? -box.width / 2 : 0; y: box.growing ? -box.height / 2 : 0 },
                Scale { xScale: box.growScale; yScale: box.growScale },
                Translate { x: box.growing ? box.growCentre.x : 0; y: box.growing ? box.growCentre.y : 0 }
            ]

            Keys.onLeftPressed: dialog.preview.go(-1)
            Keys.onRightPressed: dialog.preview.go(1)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) {
                    body.zoomView.zoomBy(1.25)
                    event.accepted = true
                } else if (event.key === Qt.Key_Minus) {
                    body.zoomView.zoomBy(0.8)
                    event.accepted = true
                } else if (event.key === Qt.Key_Space && body.video) {
                    body.video.togglePlay()
                    event.accepted = true
                } else if (event.key === Qt.Key_F && body.video) {
                    body.video.toggleFullWindow()
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape && body.video && body.video.fullWindow) {
                    body.video.fullWindow = false
                    event.accepted = true
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                PreviewHeader {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    preview: dialog.preview
                    favourite: dialog.favourite
                    downloadAvailable: dialog.downloadAvailable
                    onFavouriteToggled: dialog.favouriteToggled(dialog.preview.url)
                    onDownloadRequested: dialog.downloadRequested(dialog.preview.url)
                    onInfoRequested: {
                        infoDialog.info.showCurrent(dialog.preview, dialog.rootPath)
                        infoDialog.open()
                    }
                    onCloseRequested: dialog.close()
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.outlineVariant
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 0

                    PreviewButton {
                        objectName: "previewPrevious"
                        visible: dialog.preview.count > 1
                        enabled: dialog.preview.index > 0
                        glyph: "chevron_left"
                        iconSize: 40
                        tip: "Previous"
                        onClicked: dialog.preview.go(-1)
                    }

                    PreviewBody {
                        id: body
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.margins: 8
                        preview: dialog.preview
                        readonly property int shownIndex: dialog.preview.index
                        readonly property string shownUrl: dialog.preview.url
                        onShownUrlChanged: zoomView.reset()
                    }

                    PreviewButton {
                        objectName: "previewNext"
                        visible: dialog.preview.count > 1
                        enabled: dialog.preview.index < dialog.preview.count - 1
                        glyph: "chevron_right"
                        iconSize: 40
                        tip: "Next"
                        onClicked: dialog.preview.go(1)
                    }
                }
            }
        }
    }

    InfoDialog {
        id: infoDialog
        parent: Overlay.overlay
        favourite: dialog.favourite
        onClosed: box.forceActiveFocus()
    }
}
