pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Quelvio.Ui
import Quelvio.Timeline

// The strip at the timeline's right edge: the years and months of the content, a thumb at the
// scroll position and, under the pointer or while focused, the month there. A tap or a drag
// jumps; with the keyboard, Up and Down go a month back and on, Home to the top (the memories)
// and End to the last month.
Item {
    id: scrubber
    objectName: "dateScrubber"

    required property TimelineView view
    required property Flickable flickable

    readonly property bool shown: view.scrubberShown
    readonly property real largestScroll: Math.max(0, flickable.contentHeight - flickable.height)
    // Where the pointer is along the strip; negative when it is away.
    property real pointerY: -1
    property bool dragging: false

    readonly property real thumbY: Math.max(0, Math.min(flickable.contentY / view.contentHeight * height, height - 3))
    readonly property real bubbleAt: pointerY >= 0 ? pointerY : (activeFocus ? thumbY : -1)
    readonly property string bubbleText: bubbleAt >= 0 && shown
        ? view.monthLabel(view.monthAt(bubbleAt / height * view.contentHeight)) : ""

    width: 48
    activeFocusOnTab: shown
    // The strip takes focus only from Tab, so focus here is always the keyboard's: it shows the ring.
    readonly property bool keyboardFocused: activeFocus
    Accessible.role: Accessible.ScrollBar
    Accessible.name: "Date scrubber"
    Accessible.description: view.monthLabel(view.monthAt(flickable.contentY))

    function jumpTo(y) {
        flickable.contentY = Math.max(0, Math.min(y / height * view.contentHeight, largestScroll))
    }

    function jumpToMonth(month) {
        const last = view.monthCount - 1
        flickable.contentY = Math.max(0, Math.min(view.monthOffset(Math.max(0, Math.min(month, last))), largestScroll))
    }

    // Back to the start of the month in view, or to the month before when already there.
    function stepMonth(later) {
        const month = view.monthAt(flickable.contentY)
        if (later)
            jumpToMonth(month + 1)
        else
            jumpToMonth(view.monthOffset(month) < flickable.contentY ? month : month - 1)
    }

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Down: case Qt.Key_PageDown: scrubber.stepMonth(true); break
        case Qt.Key_Up: case Qt.Key_PageUp: scrubber.stepMonth(false); break
        case Qt.Key_Home: scrubber.flickable.contentY = 0; break
        case Qt.Key_End: scrubber.jumpToMonth(scrubber.view.monthCount - 1); break
        default: return
        }
        event.accepted = true
    }

    Item {
        anchors.fill: parent
        visible: scrubber.shown

        Repeater {
            model: scrubber.view.scrubberMarks
            delegate: Item {
                id: mark
                required property var modelData
                y: modelData.y
                anchors.right: parent.right

                Label {
                    visible: mark.modelData.isYear
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    // The height the marks leave a label (ScrubberMarks::yearHeight).
                    height: 14
                    verticalAlignment: Text.AlignVCenter
                    text: mark.modelData.text
                    font: Theme.labelSmall
                    color: Theme.surfaceTextVariant
                }

                Rectangle {
                    visible: !mark.modelData.isYear
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    width: 4
                    height: 4
                    radius: 2
                    color: Theme.outline
                }
            }
        }

        Rectangle {
            objectName: "scrubberThumb"
            anchors.right: parent.right
            anchors.rightMargin: 2
            y: scrubber.thumbY
            width: 28
            height: 3
            radius: 2
            color: Theme.primary
        }

        Rectangle {
            anchors.fill: parent
            visible: scrubber.activeFocus
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
            radius: 4
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: scrubber.shown
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.SizeVerCursor
        onPressed: mouse => {
            scrubber.dragging = true
            scrubber.pointerY = Math.max(0, Math.min(mouse.y, scrubber.height))
            scrubber.jumpTo(scrubber.pointerY)
        }
        onPositionChanged: mouse => {
            scrubber.pointerY = Math.max(0, Math.min(mouse.y, scrubber.height))
            if (scrubber.dragging)
                scrubber.jumpTo(scrubber.pointerY)
        }
        onReleased: {
            scrubber.dragging = false
            scrubber.pointerY = -1
        }
        onExited: {
            if (!scrubber.dragging)
                scrubber.pointerY = -1
        }
    }

    // Drawn only: the pointer goes through to the timeline.
    Rectangle {
        objectName: "monthBubble"
        visible: scrubber.bubbleText.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 48
        y: Math.max(0, Math.min(scrubber.bubbleAt - 14, scrubber.height - 28))
        width: bubbleLabel.implicitWidth + 20
        height: bubbleLabel.implicitHeight + 10
        radius: 6
        color: Theme.inverseSurface
        layer.enabled: visible
        layer.effect: ElevationEffect {
            elevation: 2
        }

        Label {
            id: bubbleLabel
            anchors.centerIn: parent
            text: scrubber.bubbleText
            color: Theme.inverseSurfaceText
            font: Theme.labelLarge
        }
    }
}
