import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A stand-in editor in the frame every editor sheet uses.
EditorSheetChrome {
    id: editor
    property NavigatorRoute route: null
    panelKey: "gallery-editor-page"

    Column {
        anchors.fill: parent
        Row {
            width: parent.width
            padding: AppTheme.spaceL
            Text {
                width: parent.width - 2 * AppTheme.spaceL - closeButton.width
                text: "Dive 128 · Blue Hole"
                color: AppTheme.surfaces.textStrong
                font: AppTheme.titleLarge
                anchors.verticalCenter: parent.verticalCenter
            }
            PelarSheetCloseButton {
                id: closeButton
                objectName: "gallery-editor-close"
                route: editor.route
            }
        }
        Item { width: 1; height: parent.height - 64 - footer.height }
        EditorPinnedFooter {
            id: footer
            width: parent.width
            saveKey: "gallery-editor-save"
            hint: Copy.t("onlyYouSeeDive")
            error: "The dive overlaps another one."
            stepButtons: EditorStepButtons {
                upKey: "gallery-step-up"
                downKey: "gallery-step-down"
            }
        }
    }
}
