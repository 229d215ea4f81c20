import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quelvio.Ui

RowLayout {
    id: bar
    objectName: "paginationBar"

    property int page
    property int pages: 1
    property int total
    property int shown
    property int selected
    signal pageRequested(int page)

    spacing: 4

    Label {
        objectName: "paginationSummary"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        text: bar.shown + " of " + bar.total + " shown" + (bar.selected > 0 ? "  ·  " + bar.selected + " selected" : "")
        color: Theme.surfaceTextVariant
        elide: Text.ElideRight
    }

    component PageButton: ToolButton {
        property string iconName
        property string tip
        contentItem: MaterialIcon {
            name: parent.iconName
            color: parent.enabled ? Theme.surfaceText : Theme.outlineVariant
        }
        ToolTip.visible: hovered
        ToolTip.text: tip
        ToolTip.delay: 500
        Accessible.name: tip
    }

    PageButton {
        objectName: "previousPage"
        visible: bar.pages > 1
        enabled: bar.page > 0
        iconName: "chevron_left"
        tip: "Previous page"
        onClicked: bar.pageRequested(bar.page - 1)
    }
    Label {
        objectName: "pageLabel"
        visible: bar.pages > 1
        text: "Page " + (bar.page + 1) + " of " + bar.pages
    }
    PageButton {
        objectName: "nextPage"
        visible: bar.pages > 1
        enabled: bar.page < bar.pages - 1
        iconName: "chevron_right"
        tip: "Next page"
        onClicked: bar.pageRequested(bar.page + 1)
        Layout.rightMargin: 8
    }
}
