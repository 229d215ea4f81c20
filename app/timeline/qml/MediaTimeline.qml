import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quelvio.Ui
import Quelvio.Timeline

// The library day by day under a strip of memories, with the date scrubber at the right edge.
// Only the lines in view have delegates; the scroll height is the layout's own, so jumps land
// where lines are drawn. Tiles and pictures come from the screen that shows the timeline.
FocusScope {
    id: timeline
    objectName: "mediaTimeline"

    required property TimelineContent timelineContent
    required property var itemModel
    property real tileExtent: 180
    // One tile: gets its item's roles of itemModel, and itemIndex, tileX, tileY and tileSide.
    property Component tile
    // A picture that shows the item of its url and kind properties.
    property Component thumbnail

    signal memoryActivated(int memory)
    signal backgroundClicked()
    // A band drawn on the background touches these items; keep: add them to the selection.
    signal bandMoved(var indexes, bool keep)

    readonly property TimelineView view: layout
    readonly property Flickable flickable: flick
    readonly property real largestScroll: Math.max(0, flick.contentHeight - flick.height)

    function scrollTo(y) {
        flick.contentY = Math.max(0, Math.min(y, largestScroll))
    }

    // The next line down, or the start of the line in view (or the one above it) going up.
    function stepLine(down) {
        const line = layout.lineAt(flick.contentY)
        if (down) {
            if (line + 1 < layout.lineCount)
                scrollTo(layout.lineOffset(line + 1))
            else
                scrollTo(largestScroll)
        } else {
            const start = layout.lineOffset(line)
            scrollTo(start < flick.contentY ? start : layout.lineOffset(Math.max(0, line - 1)))
        }
    }

    Label {
        id: headingStyle
        visible: false
        font.pixelSize: Theme.titleSmall.pixelSize
        font.weight: 600
    }

    TimelineView {
        id: layout
        content: timeline.timelineContent
        itemModel: timeline.itemModel
        layoutWidth: flick.width
        tileExtent: timeline.tileExtent
        headingFont: headingStyle.font
        devicePixelRatio: Screen.devicePixelRatio
        viewportY: flick.contentY
        viewportHeight: flick.height
        stripHeight: scrubber.height
    }

    // New content or a new width can leave the view below the end: back to the last screenful.
    Connections {
        target: layout
        function onLayoutChanged() {
            if (flick.contentY > timeline.largestScroll)
                flick.contentY = timeline.largestScroll
        }
    }

    // A tile's control reached by Tab is scrolled into view: focus never rests where nobody sees it.
    Connections {
        target: timeline.Window.window
        function onActiveFocusItemChanged() {
            const item = timeline.Window.window ? timeline.Window.window.activeFocusItem : null
            let up = item
            while (up && up !== flick.contentItem)
                up = up.parent
            if (!up)
                return
            const area = item.mapToItem(flick.contentItem, 0, 0, item.width, item.height)
            const margin = 8
            if (area.y < flick.contentY)
                timeline.scrollTo(area.y - margin)
            else if (area.y + area.height > flick.contentY + flick.height)
                timeline.scrollTo(area.y + area.height - flick.height + margin)
        }
    }

    Flickable {
        id: flick
        objectName: "timelineFlickable"
        anchors.fill: parent
        anchors.rightMargin: scrubber.width
        contentWidth: width
        contentHeight: layout.contentHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        focus: true
        activeFocusOnTab: true
        // Focus given by a click on the background shows no focus ring; focus reached by Tab does.
        property bool focusFromPointer: false
        readonly property bool keyboardFocused: activeFocus && !focusFromPointer
        onActiveFocusChanged: if (!activeFocus) focusFromPointer = false

        Accessible.role: Accessible.List
        Accessible.name: "Timeline"

        Keys.onPressed: event => {
            switch (event.key) {
            case Qt.Key_PageDown: timeline.scrollTo(flick.contentY + flick.height); break
            case Qt.Key_PageUp: timeline.scrollTo(flick.contentY - flick.height); break
            case Qt.Key_Home: timeline.scrollTo(0); break
            case Qt.Key_End: timeline.scrollTo(timeline.largestScroll); break
            case Qt.Key_Down: timeline.stepLine(true); break
            case Qt.Key_Up: timeline.stepLine(false); break
            default: return
            }
            event.accepted = true
        }

        RubberBand {
            width: flick.contentWidth
            height: flick.contentHeight
            indexesIn: (x0, y0, x1, y1) => layout.indexesIn(x0, y0, x1, y1)
            onBandMoved: (indexes, keep) => timeline.bandMoved(indexes, keep)
            onBackgroundClicked: {
                flick.focusFromPointer = true
                flick.forceActiveFocus()
                timeline.backgroundClicked()
            }
        }

        Loader {
            active: layout.memoriesShown
            width: flick.width
            height: 180
            sourceComponent: MemoriesStrip {
                model: layout.memories
                thumbnail: timeline.thumbnail
                onActivated: memory => timeline.memoryActivated(memory)
            }
        }

        Repeater {
            model: layout.headings
            delegate: Label {
                required property string heading
                required property real headingX
                required property real headingY
                required property real headingWidth
                x: headingX
                y: headingY
                width: headingWidth
                height: 40
                text: heading
                textFormat: Text.PlainText
                font: headingStyle.font
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                color: Theme.surfaceText
                Accessible.role: Accessible.Heading
            }
        }

        Repeater {
            objectName: "timelineTiles"
            model: layout.tiles
            delegate: timeline.tile
        }
    }

    DateScrubber {
        id: scrubber
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        view: layout
        flickable: flick
    }
}
