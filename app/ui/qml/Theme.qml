pragma Singleton
import QtQuick
import Quelvio.Ui

// Colour roles of the light theme generated from the seed #6750A4 and of the dark theme.
// Content colours are named "<role>Text", not "on<Role>": QML reads "onSurface" beside a
// "surface" property as a handler name and the colour never arrives.
QtObject {
    readonly property ThemeSettings settings: ThemeSettings {}
    readonly property bool dark: settings.dark
    readonly property int changeDuration: 200

    readonly property color primary: dark ? "#D0BCFF" : "#6750A4"
    readonly property color primaryText: dark ? "#381E72" : "#FFFFFF"
    readonly property color primaryContainer: dark ? "#4F378B" : "#EADDFF"
    readonly property color primaryContainerText: dark ? "#EADDFF" : "#21005D"
    readonly property color secondary: dark ? "#CCC2DC" : "#625B71"
    readonly property color secondaryContainer: dark ? "#4A4458" : "#E8DEF8"
    readonly property color secondaryContainerText: dark ? "#E8DEF8" : "#1D192B"
    readonly property color surface: dark ? "#141218" : "#FEF7FF"
    readonly property color surfaceText: dark ? "#E6E0E9" : "#1D1B20"
    readonly property color surfaceTextVariant: dark ? "#CAC4D0" : "#49454F"
    readonly property color surfaceContainer: dark ? "#211F26" : "#F3EDF7"
    readonly property color surfaceContainerHighest: dark ? "#36343B" : "#E6E0E9"
    readonly property color outline: dark ? "#938F99" : "#79747E"
    readonly property color outlineVariant: dark ? "#49454F" : "#CAC4D0"
    readonly property color error: dark ? "#F2B8B5" : "#B3261E"
    readonly property color inverseSurface: dark ? "#E6E0E9" : "#322F35"
    readonly property color inverseSurfaceText: dark ? "#322F35" : "#F5EFF7"
    readonly property color heart: "#E53935"
    // Laid over the window behind a modal dialog.
    readonly property color scrim: "#80000000"

    // Type scale: sizes and weights of the text styles that screens name.
    readonly property font titleSmall: Qt.font({pixelSize: 14, weight: Font.Medium})
    readonly property font labelLarge: Qt.font({pixelSize: 14, weight: Font.Medium})
    readonly property font labelSmall: Qt.font({pixelSize: 11, weight: Font.Medium})

    readonly property string iconFont: "Material Icons"
}
