import QtQuick
import QtQuick.Controls
import Quelvio.Browser

// The page of a section whose own view is not part of this build: its title and empty message.
Page {
    property string icon
    property string heading
    property string message

    background: null
    MessageDisplay {
        anchors.fill: parent
        icon: parent.icon
        title: parent.heading
        body: parent.message
    }
}
