import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Preview

// The icon and name of the item, the line of its position, size and date, and the buttons.
RowLayout {
    id: header

    required property MediaPreview preview
    property bool favourite: false
    property bool downloadAvailable: false

    signal favouriteToggled()
    signal downloadRequested()
    signal infoRequested()
    signal closeRequested()

    spacing: 8

    MaterialIcon {
        Layout.alignment: Qt.AlignVCenter
        name: header.preview.kind === "video" ? "movie" : "image"
        size: 22
        color: Theme.surfaceTextVariant
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            objectName: "previewName"
            Layout.fillWidth: true
            text: header.preview.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.titleSmall
            color: Theme.surfaceText
        }
        Label {
            objectName: "previewHeaderLine"
            Layout.fillWidth: true
            visible: text.length > 0
            text: header.preview.headerLine
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Theme.surfaceTextVariant
        }
    }

    PreviewButton {
        objectName: "previewHeart"
        glyph: header.favourite ? "favorite" : "favorite_border"
        iconColor: header.favourite ? Theme.heart : Theme.surfaceText
        tip: header.favourite ? "Remove from Favourites" : "Add to Favourites"
        onClicked: header.favouriteToggled()
    }
    PreviewButton {
        objectName: "previewDownload"
        glyph: "download"
        tip: "Download the original"
        enabled: header.downloadAvailable
        onClicked: header.downloadRequested()
    }
    PreviewButton {
        objectName: "previewInfo"
        glyph: "info"
        tip: "Get Info"
        onClicked: header.infoRequested()
    }
    PreviewButton {
        objectName: "previewClose"
        glyph: "close"
        tip: "Close"
        onClicked: header.closeRequested()
    }
}
