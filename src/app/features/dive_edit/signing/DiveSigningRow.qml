import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The signing row of one person of the party, under that person's fields: the state of
// the signature and the button that asks the person to sign. Hidden while the account
// cannot have dives signed.
Flow {
    id: view
    required property DiveSigningSection signing
    // 0 the main buddy, 1 to 3 the party slots.
    required property int row
    // The section's rows are rebuilt on every change; this item stays and only takes the
    // new texts, so no layout ever holds a deleted row.
    readonly property var entry: {
        const rows = view.signing.rows
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].row === view.row) return rows[i]
        return null
    }
    objectName: "dive-signing-row-" + view.row
    visible: view.entry !== null
    spacing: AppTheme.spaceS
    Layout.fillWidth: true

    Label {
        textFormat: Text.PlainText
        text: view.entry ? view.entry.label : ""
        font: AppTheme.bodySmall
        color: AppTheme.surfaces.textMuted
        height: AppTheme.controlHeight
        verticalAlignment: Text.AlignVCenter
    }
    Label {
        textFormat: Text.PlainText
        visible: view.entry !== null && view.entry.chip.length > 0
        objectName: view.entry ? view.entry.chipKey : ""
        text: view.entry ? view.entry.chip : ""
        font: AppTheme.labelMedium
        color: AppTheme.surfaces.accent
        height: AppTheme.controlHeight
        verticalAlignment: Text.AlignVCenter
    }
    PelarButton {
        objectName: view.entry ? view.entry.buttonKey : ""
        variant: "outlined"
        enabled: !view.signing.saving
        text: Copy.t("diveAskSign")
        onClicked: view.signing.requestSignRow(view.row)
    }
}
