import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui
import Quelvio.Preview

// A label in a narrow muted column and its value as selectable plain text.
RowLayout {
    id: row

    required property string label
    required property string value

    spacing: 12

    Label {
        Layout.preferredWidth: 96
        Layout.alignment: Qt.AlignTop
        text: row.label
        textFormat: Text.PlainText
        color: Theme.surfaceTextVariant
        font.pixelSize: 13
    }
    TextEdit {
        objectName: "infoValue_" + row.label
        Layout.fillWidth: true
        text: row.value
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        color: Theme.surfaceText
        selectionColor: Theme.primaryContainer
        selectedTextColor: Theme.primaryContainerText
        font.pixelSize: 13
    }
}
