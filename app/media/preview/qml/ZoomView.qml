import QtQuick
import Quelvio.Preview

// Zoom (1 to 8) and pan of what it holds: the wheel and a pinch zoom about the pointer, a drag
// pans, a double click goes to 100% of the original and back. The content always covers the view.
Item {
    id: view
    objectName: "zoomView"

    default property alias content: canvas.data
    // The original's size in pixels, when known, for the double click's 100%.
    property size originalSize: Qt.size(0, 0)
    // The fitted picture's size on screen.
    property size shownSize: Qt.size(width, height)
    property real zoom: 1
    property real panX: 0
    property real panY: 0
    readonly property real maxZoom: 8

    signal zoomed(real zoom)

    clip: true

    function reset() {
        zoom = 1
        panX = 0
        panY = 0
        zoomed(zoom)
    }

    function clampPan() {
        panX = Math.min(0, Math.max(width - width * zoom, panX))
        panY = Math.min(0, Math.max(height - height * zoom, panY))
    }

    // Zooms by `factor` keeping the point (px, py) of the view where it is.
    function zoomAt(factor, px, py) {
        const next = Math.min(maxZoom, Math.max(1, zoom * factor))
        const cx = (px - panX) / zoom
        const cy = (py - panY) / zoom
        zoom = next
        panX = px - cx * next
        panY = py - cy * next
        clampPan()
        zoomed(zoom)
    }

    function zoomBy(factor) {
        zoomAt(factor, width / 2, height / 2)
    }

    // 100% of the original: one pixel of the photo to one pixel of the screen.
    function actualSizeZoom() {
        if (originalSize.width <= 0 || shownSize.width <= 0)
            return 2
        const z = originalSize.width / shownSize.width
        return z > 1.01 ? Math.min(maxZoom, z) : 2
    }

    Item {
        id: canvas
        objectName: "zoomCanvas"
        width: view.width
        height: view.height
        transform: [
            Scale { xScale: view.zoom; yScale: view.zoom },
            Translate { x: view.panX; y: view.panY }
        ]
    }

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: event => view.zoomAt(Math.pow(1.0015, event.angleDelta.y), point.position.x, point.position.y)
    }

    PinchHandler {
        id: pinch
        target: null
        property real last: 1
        onActiveChanged: last = 1
        onActiveScaleChanged: {
            view.zoomAt(activeScale / last, centroid.position.x, centroid.position.y)
            last = activeScale
        }
    }

    DragHandler {
        id: drag
        target: null
        enabled: view.zoom > 1
        property point last: Qt.point(0, 0)
        onActiveChanged: last = Qt.point(0, 0)
        onTranslationChanged: {
            view.panX += translation.x - last.x
            view.panY += translation.y - last.y
            last = Qt.point(translation.x, translation.y)
            view.clampPan()
        }
    }

    TapHandler {
        onDoubleTapped: eventPoint => {
            if (view.zoom > 1.01)
                view.reset()
            else
                view.zoomAt(view.actualSizeZoom() / view.zoom, eventPoint.position.x, eventPoint.position.y)
        }
    }
}
