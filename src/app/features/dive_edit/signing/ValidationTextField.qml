import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A text field of the signing sheets, on a chip's fill.
PelarTextField {
    surface: "filled"
    frameHeight: 0
    placeholderTextColor: AppTheme.surfaces.textMuted
}
