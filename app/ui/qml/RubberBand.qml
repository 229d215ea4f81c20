import QtQuick

// The background of a view of tiles or rows: a click clears the selection, a drag draws a band
// and selects every item it touches (with Ctrl, added to what was selected). It belongs in the
// content item of a Flickable, under the delegates: below the Flickable itself it would never see
// a press. indexesIn(x0, y0, x1, y1) gives the items a rectangle of the band's area touches.
MouseArea {
    id: band
    objectName: "rubberBand"

    required property var indexesIn

    signal bandMoved(var indexes, bool keep)
    signal backgroundClicked()

    property point start
    // Moved since the press: the release that follows is no click. Kept until the next press,
    // since clicked comes after released.
    property bool moved: false
    property bool drawing: false

    z: -1
    preventStealing: true
    onPressed: mouse => {
        start = Qt.point(mouse.x, mouse.y)
        moved = false
    }
    onPositionChanged: mouse => {
        if (!moved && Math.abs(mouse.x - start.x) + Math.abs(mouse.y - start.y) < 6)
            return
        moved = true
        drawing = true
        bandRect.x = band.x + Math.min(start.x, mouse.x)
        bandRect.y = band.y + Math.min(start.y, mouse.y)
        bandRect.width = Math.abs(mouse.x - start.x)
        bandRect.height = Math.abs(mouse.y - start.y)
        band.bandMoved(band.indexesIn(start.x, start.y, mouse.x, mouse.y), (mouse.modifiers & Qt.ControlModifier) !== 0)
    }
    onReleased: drawing = false
    onCanceled: drawing = false
    onClicked: {
        if (!moved)
            band.backgroundClicked()
    }

    Rectangle {
        id: bandRect
        objectName: "rubberBandRect"
        visible: band.drawing
        // Over the tiles, which are the band's siblings.
        parent: band.parent
        z: 2
        color: Qt.rgba(0.2, 0.4, 0.9, 0.15)
        border.color: Qt.rgba(0.2, 0.4, 0.9, 0.8)
        border.width: 1
    }
}
