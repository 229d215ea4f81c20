import QtQuick
import Quelvio.Ui

// What a modal popup lays over the window. Material's own dim lightens the window in the dark
// theme; this one darkens it in both.
Rectangle {
    color: Theme.scrim
    Behavior on opacity { NumberAnimation { duration: 150 } }
}
