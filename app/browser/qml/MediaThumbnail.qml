import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quelvio.Ui
import Quelvio.Preview

// The picture of a photo or video from the thumbnail cache, decoded and scaled on a worker thread
// to cover its space.
Item {
    id: thumbnail

    property string url
    property string kind
    // Why the file gives no picture (damaged, cut short, too large), once its picture failed.
    property string unreadable: ""
    // Room for the placeholder's words and button (not in the list's small squares).
    readonly property bool roomy: width >= 96 && height >= 96

    // The placeholder's button: what is known about the file.
    signal infoRequested()

    // Registered while on screen, so the preview can grow out of this tile.
    onUrlChanged: {
        OnScreenThumbnails.enter(thumbnail, url)
        unreadable = ""
    }
    Component.onCompleted: OnScreenThumbnails.enter(thumbnail, url)
    Component.onDestruction: OnScreenThumbnails.leave(thumbnail)

    // The picture shown last stays until the new one is ready (from the engine's cache: no new
    // request), so a tile that changes item does not flash empty.
    Image {
        id: former
        anchors.fill: parent
        visible: picture.status !== Image.Ready && picture.status !== Image.Error && status === Image.Ready
        sourceSize: picture.sourceSize
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
    }

    Image {
        id: picture
        objectName: "thumbnailPicture"
        anchors.fill: parent
        visible: status === Image.Ready
        onStatusChanged: {
            if (status === Image.Ready)
                former.source = source
            thumbnail.unreadable = status === Image.Error && thumbnail.kind === "photo"
                    ? UnreadablePictures.reasonOf(thumbnail.url) : ""
        }
        source: thumbnail.url.length > 0 && thumbnail.kind.length > 0
                ? "image://thumbnails/" + encodeURIComponent(thumbnail.url) : ""
        // Requested in steps of 64 pixels so a resize does not decode again for every pixel.
        sourceSize.width: Math.ceil(thumbnail.width * Screen.devicePixelRatio / 64) * 64
        sourceSize.height: Math.ceil(thumbnail.height * Screen.devicePixelRatio / 64) * 64
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
    }

    BusyIndicator {
        anchors.centerIn: parent
        width: 20
        height: 20
        visible: thumbnail.kind === "photo" && picture.status === Image.Loading
        running: visible
    }

    Glyph {
        anchors.fill: parent
        visible: picture.status !== Image.Ready && thumbnail.unreadable.length === 0
                 && (thumbnail.kind === "video" || picture.status === Image.Error)
        name: thumbnail.kind === "video" ? "movie" : "broken_image"
        color: thumbnail.kind === "video" ? Theme.secondary : Theme.outline
    }

    // A file kept although no picture could be made of it: it says so and leads to its information.
    Rectangle {
        objectName: "unreadablePlaceholder"
        anchors.fill: parent
        visible: thumbnail.unreadable.length > 0
        color: Theme.surfaceContainer
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 4
            MaterialIcon {
                Layout.fillWidth: true
                Layout.fillHeight: true
                name: "broken_image"
                size: Math.max(16, Math.min(width, height, 48))
                color: Theme.outline
            }
            Label {
                Layout.fillWidth: true
                visible: thumbnail.roomy
                text: "No picture: the file is damaged or too large"
                textFormat: Text.PlainText
                font.pixelSize: 11
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: Theme.surfaceTextVariant
            }
            Button {
                objectName: "unreadableInfo"
                Layout.alignment: Qt.AlignHCenter
                visible: thumbnail.roomy
                flat: true
                text: "Get Info"
                font.pixelSize: 12
                onClicked: thumbnail.infoRequested()
            }
        }
    }
}
