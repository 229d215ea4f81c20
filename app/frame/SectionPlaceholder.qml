import QtQuick
import QtQuick.Controls
import Quelvio.Browser

// The page of a section whose own view is not part of this build: its title and empty message.
Page {
    id: page
    property string icon
    property string heading
    property string message

    background: null
    MessageDisplay {
        anchors.fill: parent
        icon: page.icon
        title: page.heading
        body: page.message
    }
}
