import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Preview

// The video player area: the video fitted on black with its controls, a progress indicator while
// it opens, or why it cannot be played. Full window puts the same player over the whole window.
Item {
    id: area
    objectName: "videoArea"

    required property MediaPreview preview
    property bool fullWindow: false
    readonly property alias player: player

    function togglePlay() { player.togglePause() }
    function toggleFullWindow() { fullWindow = !fullWindow }

    function timeText(seconds) {
        const whole = Math.max(0, Math.floor(seconds))
        const h = Math.floor(whole / 3600)
        const m = Math.floor(whole / 60) % 60
        const s = whole % 60
        const two = n => (n < 10 ? "0" : "") + n
        return h > 0 ? h + ":" + two(m) + ":" + two(s) : m + ":" + two(s)
    }

    Rectangle {
        id: stage
        objectName: "videoStage"
        parent: area.fullWindow ? Overlay.overlay : area
        anchors.fill: parent
        z: area.fullWindow ? 10000 : 0
        color: "black"

        // Until the player knows the video's size, 16:9.
        readonly property real ratio: player.videoSize.width > 0 && player.videoSize.height > 0
                                      ? player.videoSize.width / player.videoSize.height : 16 / 9

        VideoPlayer {
            id: player
            objectName: "videoPlayer"
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * stage.ratio)
            height: width / stage.ratio
            preview: area.preview
            visible: status === "open"
        }

        BusyIndicator {
            objectName: "videoBusy"
            anchors.centerIn: parent
            visible: player.status === "opening"
            running: visible
        }

        Label {
            objectName: "videoError"
            anchors.fill: parent
            anchors.margins: 24
            visible: player.status === "error"
            text: "This video could not be played.\n\n" + player.failure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: "white"
        }

        // Controls come with the pointer and stay while paused.
        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            property bool active: true
            onPositionChanged: { active = true; idle.restart() }
            onClicked: player.togglePause()
            onDoubleClicked: area.toggleFullWindow()
            Timer {
                id: idle
                interval: 2500
                running: true
                onTriggered: pointer.active = false
            }
        }

        Rectangle {
            id: controls
            objectName: "videoControls"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 48
            color: "#99000000"
            visible: player.status === "open" && (pointer.active || player.paused || seekBar.pressed || volumeSlider.pressed)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                spacing: 4

                PreviewButton {
                    objectName: "videoPlayPause"
                    glyph: player.paused ? "play_arrow" : "pause"
                    tip: player.paused ? "Play" : "Pause"
                    iconColor: "white"
                    onClicked: player.togglePause()
                }

                Label {
                    objectName: "videoTime"
                    text: area.timeText(seekBar.pressed ? seekBar.value : player.position) + " / " + area.timeText(player.duration)
                    textFormat: Text.PlainText
                    color: "white"
                }

                Slider {
                    id: seekBar
                    objectName: "videoSeek"
                    Layout.fillWidth: true
                    focusPolicy: Qt.NoFocus
                    from: 0
                    to: Math.max(player.duration, 0.001)
                    enabled: player.duration > 0
                    value: pressed ? value : player.position
                    onMoved: player.seek(value)
                    Accessible.name: "Position"
                }

                PreviewButton {
                    objectName: "videoMute"
                    glyph: player.muted || player.volume === 0 ? "volume_off" : "volume_up"
                    tip: player.muted ? "Unmute" : "Mute"
                    iconColor: "white"
                    onClicked: player.muted = !player.muted
                }

                Slider {
                    id: volumeSlider
                    objectName: "videoVolume"
                    Layout.preferredWidth: 96
                    focusPolicy: Qt.NoFocus
                    from: 0
                    to: 100
                    value: player.volume
                    onMoved: {
                        player.volume = Math.round(value)
                        if (player.muted && value > 0)
                            player.muted = false
                    }
                    Accessible.name: "Volume"
                }

                PreviewButton {
                    objectName: "videoFullWindow"
                    glyph: area.fullWindow ? "fullscreen_exit" : "fullscreen"
                    tip: area.fullWindow ? "Exit full window" : "Full window"
                    iconColor: "white"
                    onClicked: area.toggleFullWindow()
                }
            }
        }
    }
}
