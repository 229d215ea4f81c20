pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Preview

// The information dialog: where and how the item is stored and what the photo says.
ModalDialog {
    id: dialog
    objectName: "infoDialog"

    property bool favourite: false
    readonly property MediaInfo info: MediaInfo {}

    width: Math.min(parent ? parent.width * 0.9 : 520, 520)
    height: Math.min(parent ? parent.height * 0.9 : 720, implicitHeight)
    padding: 24
    title: ""

    header: RowLayout {
        spacing: 6
        Label {
            objectName: "infoTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.topMargin: 24
            text: dialog.info.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: 16
        }
        MaterialIcon {
            objectName: "infoHeart"
            Layout.topMargin: 24
            Layout.rightMargin: 24
            visible: dialog.favourite
            name: "favorite"
            size: 16
            color: Theme.heart
        }
    }

    contentItem: Flickable {
        implicitHeight: Math.min(column.implicitHeight, 560)
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 8

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 180
                Layout.preferredHeight: 180
                radius: 12
                clip: true
                color: Theme.surfaceContainerHighest
                Image {
                    anchors.fill: parent
                    source: dialog.info.url.length > 0 && dialog.info.kind !== "file"
                            ? "image://thumbnails/" + encodeURIComponent(dialog.info.url) : ""
                    sourceSize: Qt.size(360, 360)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }

            Label {
                objectName: "infoSection"
                Layout.topMargin: 8
                text: dialog.info.sectionTitle
                font: Theme.titleSmall
                color: Theme.primary
            }
            Repeater {
                model: dialog.info.rows
                delegate: InfoRow {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    value: modelData.value
                }
            }

            RowLayout {
                visible: dialog.info.isPhoto && dialog.info.reading
                spacing: 8
                BusyIndicator {
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    running: parent.visible
                }
                Label {
                    text: "Reading the photo..."
                    color: Theme.surfaceTextVariant
                }
            }
            Label {
                objectName: "infoPhotoSection"
                Layout.topMargin: 8
                visible: dialog.info.isPhoto && !dialog.info.reading && dialog.info.photoRows.length > 0
                text: "In the photo"
                font: Theme.titleSmall
                color: Theme.primary
            }
            Repeater {
                model: dialog.info.isPhoto && !dialog.info.reading ? dialog.info.photoRows : []
                delegate: InfoRow {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    value: modelData.value
                }
            }
            Label {
                objectName: "infoNoMetadata"
                Layout.fillWidth: true
                visible: dialog.info.isPhoto && !dialog.info.reading && dialog.info.photoRows.length === 0
                         && dialog.info.unreadable.length === 0
                text: "This photo carries no camera or location information."
                wrapMode: Text.Wrap
                color: Theme.surfaceTextVariant
            }
            Label {
                objectName: "infoUnreadable"
                Layout.topMargin: 8
                Layout.fillWidth: true
                visible: dialog.info.isPhoto && !dialog.info.reading && dialog.info.unreadable.length > 0
                text: "Quelvio could not make a picture of this file: " + dialog.info.unreadable
                      + ".\n\nThe file is stored exactly as it was added. Download the original to open it with another program."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
            }
        }
    }

    footer: ColumnLayout {
        spacing: 0
        Label {
            objectName: "infoCopied"
            Layout.alignment: Qt.AlignHCenter
            visible: copiedTimer.running
            text: "Details copied to the clipboard."
            color: Theme.surfaceTextVariant
        }
        DialogButtonBox {
            Layout.fillWidth: true
            Button {
                objectName: "infoCopy"
                flat: true
                text: "Copy details"
                icon.name: ""
                contentItem: Row {
                    spacing: 6
                    MaterialIcon { name: "content_copy"; size: 18; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                    Label { text: "Copy details"; color: Theme.primary; font: Theme.labelLarge; anchors.verticalCenter: parent.verticalCenter }
                }
                onClicked: {
                    dialog.info.copyDetails()
                    copiedTimer.restart()
                }
            }
            Button {
                objectName: "infoClose"
                flat: true
                text: "Close"
                onClicked: dialog.close()
            }
        }
    }

    Timer {
        id: copiedTimer
        interval: 4000
    }
}
