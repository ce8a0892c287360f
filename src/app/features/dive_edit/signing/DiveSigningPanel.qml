import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One signing row per person of the party: the state of the signature and the button
// that asks the person to sign. Hidden while the account cannot have dives signed.
ColumnLayout {
    id: view
    objectName: "dive-signing-view"
    required property DiveSigningSection signing
    visible: view.signing.shown
    spacing: AppTheme.spaceXs
    Layout.fillWidth: true

    Label {
        objectName: "dive-validation-hint"
        Layout.fillWidth: true
        text: Copy.t("tapAskSign")
        wrapMode: Text.Wrap
        font: AppTheme.bodySmall
        color: AppTheme.surfaces.textMuted
    }

    // The rows are rebuilt whenever the section changes, which may come in the middle of a
    // layout pass; a Layout on Qt 6.4 then keeps the deleted rows and crashes. A Column
    // forgets a removed row at once. The Column starts as wide as the panel: a positioner
    // skips rows of no width, and a Layout gives a Column of no size no width.
    Column {
        Layout.fillWidth: true
        width: view.width
        spacing: view.spacing

        Repeater {
            model: view.signing.rows
            delegate: Flow {
                required property var modelData
                width: parent ? parent.width : 0
                spacing: AppTheme.spaceS
                Label {
                    text: modelData.label
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                }
                Label {
                    visible: modelData.chip.length > 0
                    objectName: modelData.chipKey
                    text: modelData.chip
                    font: AppTheme.labelMedium
                    color: AppTheme.surfaces.accent
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                }
                PelarButton {
                    objectName: modelData.buttonKey
                    variant: "outlined"
                
                    enabled: !view.signing.saving
                    text: Copy.t("diveAskSign")
                    onClicked: view.signing.requestSignRow(modelData.row)
                }
            }
        }
    }
}
