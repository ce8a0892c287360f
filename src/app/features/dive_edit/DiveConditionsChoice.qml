import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// A labelled drop-down over choices of {key, label}; the empty key means none.
ColumnLayout {
    id: choice
    property string key: ""
    property string label: ""
    property var choices: []
    property string value: ""
    property bool allowNone: true
    signal chosen(string key)

    readonly property var entries: allowNone ? [{ key: "", label: "—" }].concat(choices) : choices

    spacing: AppTheme.spaceXs
    Label {
        text: choice.label
        font: AppTheme.labelMedium
        color: AppTheme.colors.inputLabel
        Layout.fillWidth: true
        elide: Text.ElideRight
    }
    ComboBox {
        palette.button: AppTheme.surfaces.chipFill
        palette.buttonText: AppTheme.surfaces.textStrong
        palette.window: AppTheme.colors.surface
        palette.windowText: AppTheme.colors.onSurface
        palette.base: AppTheme.colors.surface
        palette.text: AppTheme.colors.onSurface
        palette.highlight: AppTheme.colors.primary
        palette.highlightedText: AppTheme.colors.onPrimary
        palette.light: AppTheme.surfaces.panelBorder
        palette.mid: AppTheme.surfaces.panelBorder
        palette.dark: AppTheme.surfaces.textMuted
        objectName: choice.key
        Layout.fillWidth: true
        Layout.minimumWidth: 120
        model: choice.entries
        textRole: "label"
        valueRole: "key"
        font: AppTheme.bodyMedium
        currentIndex: {
            for (let i = 0; i < choice.entries.length; ++i)
                if (choice.entries[i].key === choice.value) return i
            return -1
        }
        Accessible.name: choice.label
        onActivated: index => choice.chosen(choice.entries[index].key)
    }
}
