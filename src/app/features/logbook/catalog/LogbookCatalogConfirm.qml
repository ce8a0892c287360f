import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelarvinde

// The catalogue tabs' questions: deleting a trip, a category or a dive school, and turning
// a category into a trip. Escape, a press outside and cancel all answer no.
Popup {
    id: confirm
    required property LogbookCatalogTabs tabs
    readonly property string kind: tabs.confirmKind
    readonly property string stem: kind === "school-delete" ? "logbook-operator-delete"
                                  : kind === "convert" ? "logbook-category-convert" : "logbook-category-delete"

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    visible: kind !== ""
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (confirm.tabs.confirmKind !== "") confirm.tabs.cancelConfirm()
    background: null

    DialogFrame {
        objectName: confirm.stem + "-confirm"
        title: confirm.tabs.confirmTitle
        Text {
            textFormat: Text.PlainText
            objectName: confirm.stem + "-body"
            Layout.fillWidth: true
            text: confirm.tabs.confirmBody
            color: AppTheme.surfaces.textStrong
            font: AppTheme.bodyMedium
            wrapMode: Text.Wrap
        }
        PelarCheckBox {
            objectName: "logbook-category-convert-clear"
            visible: confirm.kind === "convert"
            Layout.fillWidth: true
            text: Copy.t("tripConvertClear")
            checked: confirm.tabs.convertClear
            onToggled: confirm.tabs.convertClear = checked
        }
        buttons: [
            PelarButton {
                objectName: confirm.stem + "-cancel"
                variant: "text"
                text: Copy.t("cancel")
                onClicked: confirm.tabs.cancelConfirm()
            },
            PelarButton {
                objectName: confirm.stem + "-yes"
                variant: "filled"
                focus: true
                text: confirm.kind === "convert" ? Copy.t("tripConvert") : Copy.t("delete")
                onClicked: confirm.tabs.confirm()
            }
        ]
    }
}
