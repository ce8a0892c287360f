import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// Covers the whole window and takes every input while the running build may no longer be used.
Rectangle {
    id: barrier
    objectName: "update-force-barrier"
    color: Qt.rgba(0, 0, 0, 0.6)

    // Swallows pointer input and keeps the keyboard away from what lies below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
    Keys.onPressed: event => event.accepted = true
    focus: visible

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * AppTheme.spaceL, 420)
        height: card.implicitHeight + 2 * AppTheme.spaceXl
        radius: AppTheme.panelRadius
        color: AppTheme.colors.surface
        border.color: AppTheme.surfaces.panelBorder

        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.margins: AppTheme.spaceXl
            spacing: AppTheme.spaceM

            Label {
                textFormat: Text.PlainText
                objectName: "update-force-title"
                Layout.fillWidth: true
                text: Copy.t("updateForceTitle")
                font: AppTheme.titleLarge
                color: AppTheme.surfaces.textStrong
                wrapMode: Text.WordWrap
            }
            Label {
                textFormat: Text.PlainText
                objectName: "update-force-body"
                Layout.fillWidth: true
                text: PelarvindeAppState.forcedUpdateCanDownload
                      ? Copy.t("updateForceBody", {version: PelarvindeAppState.forcedUpdateVersion})
                      : (PelarvindeAppState.forcedUpdateNotes.length > 0 ? PelarvindeAppState.forcedUpdateNotes
                                                                         : Copy.t("updateForceNoUrl"))
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }
            Button {
                // The interface's own press of a Qt Quick button clicks nothing.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "update-download"
                Layout.alignment: Qt.AlignRight
                visible: PelarvindeAppState.forcedUpdateCanDownload
                text: Copy.t("updateDownload")
                highlighted: true
                focus: true
                font: AppTheme.labelLarge
                Accessible.name: text
                palette.button: AppTheme.colors.filledButton
                palette.buttonText: AppTheme.colors.onFilledButton
                onClicked: PelarvindeAppState.downloadForcedUpdate()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
    }
}
