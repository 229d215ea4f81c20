import QtQuick
import QtQuick.Controls
import Quelvio.Ui
import Quelvio.Preview

// What the preview shows of the current item: its error, the small picture while loading, the
// zoomable picture (with the full file laid over it once loaded), the animation or the video.
Item {
    id: body

    required property MediaPreview preview
    readonly property alias zoomView: zoom
    readonly property Item video: videoArea.count > 0 ? videoArea.itemAt(0) : null
    readonly property string status: preview.status

    Label {
        objectName: "previewError"
        anchors.fill: parent
        anchors.margins: 24
        visible: body.status === "error"
        text: body.preview.errorBody
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.surfaceText
    }

    Label {
        objectName: "previewUndisplayable"
        anchors.fill: parent
        visible: body.status === "undisplayable" || (body.status === "gif" && !animated.valid)
                 || (body.status === "picture" && picture.status === Image.Error)
        text: "This photo could not be displayed."
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.surfaceText
    }

    Image {
        objectName: "previewSmall"
        anchors.fill: parent
        visible: body.status === "loading" && source != ""
        source: body.status === "loading" ? body.preview.smallSource : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }

    BusyIndicator {
        objectName: "previewBusy"
        anchors.centerIn: parent
        visible: body.status === "loading"
        running: visible
    }

    ZoomView {
        id: zoom
        anchors.fill: parent
        visible: body.status === "picture" || body.status === "gif"
        originalSize: body.preview.originalSize
        shownSize: Qt.size(picture.paintedWidth, picture.paintedHeight)
        onZoomed: z => body.preview.zoomChanged(z)

        Image {
            id: picture
            objectName: "previewPicture"
            width: zoom.width
            height: zoom.height
            visible: body.status === "picture"
            source: body.preview.pictureSource
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            smooth: true
            mipmap: true
        }

        Image {
            id: full
            objectName: "previewFull"
            width: zoom.width
            height: zoom.height
            visible: body.status === "picture" && status === Image.Ready
            source: body.preview.fullSource
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            smooth: true
            mipmap: true
        }

        AnimatedPicture {
            id: animated
            objectName: "previewAnimation"
            width: zoom.width
            height: zoom.height
            visible: body.status === "gif"
            bytes: body.status === "gif" ? body.preview.animation : ""
        }
    }

    // A new video area for each item: the former one, and its player, go with it.
    Repeater {
        id: videoArea
        model: body.status === "video" ? [body.preview.url] : []
        delegate: VideoArea {
            required property string modelData
            width: body.width
            height: body.height
            preview: body.preview
        }
    }
}
