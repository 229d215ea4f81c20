import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quelvio.Ui
import Quelvio.Preview

// The picture of a photo or video from the thumbnail cache, decoded and scaled on a worker thread
// to cover its space.
Item {
    id: thumbnail

    property string url
    property string kind

    // Registered while on screen, so the preview can grow out of this tile.
    onUrlChanged: OnScreenThumbnails.enter(thumbnail, url)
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
        onStatusChanged: if (status === Image.Ready) former.source = source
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
        visible: picture.status !== Image.Ready && (thumbnail.kind === "video" || picture.status === Image.Error)
        name: thumbnail.kind === "video" ? "movie" : "broken_image"
        color: thumbnail.kind === "video" ? Theme.secondary : Theme.outline
    }
}
