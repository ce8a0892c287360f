import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The service log of a stored item, written at once: its entries, the add dialog and the
// question before an entry is deleted.
ColumnLayout {
    id: panel
    objectName: "equipment-service-log"
    required property EquipmentServiceLogSection log

    spacing: AppTheme.spaceXs
    PelarText {
        role: "strong"
        text: Copy.t("gearServiceLog")
    }
    PelarText {
        objectName: "equipment-service-log-empty"
        visible: panel.log.entries.count === 0
        role: "caption"
        text: Copy.t("gearServiceLogEmpty")
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: AppTheme.spaceS
        enabled: !panel.log.writing
        Repeater {
            model: panel.log.entries
            delegate: RowLayout {
                id: entry
                required property string entryId
                required property string title
                required property string subtitle
                objectName: "equipment-service-row-" + entryId
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PelarText {
                        Layout.fillWidth: true
                        role: "body"
                        text: entry.title
                        wrapMode: Text.Wrap
                    }
                    PelarText {
                        Layout.fillWidth: true
                        visible: entry.subtitle !== ""
                        role: "caption"
                        text: entry.subtitle
                        wrapMode: Text.Wrap
                    }
                }
                PelarButton {
                    objectName: "equipment-service-delete-" + entry.entryId
                    variant: "text"
                    lineIcon: "delete"
                    text: ""
                    implicitHeight: AppTheme.compactControlHeight
                    Accessible.name: Copy.t("delete")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("delete")
                    onClicked: () => panel.log.askDelete(entry.entryId)
                }
            }
        }
    }
    PelarButton {
        objectName: "equipment-service-add"
        variant: "text"
        iconName: "add"
        text: Copy.t("gearServiceAdd")
        enabled: !panel.log.writing
        onClicked: panel.log.openAdd()
    }

    RootDialog {
        objectName: "equipment-service-delete-dialog"
        shown: panel.log.pendingDeleteName !== ""
        title: Copy.t("deleteMediaQ")
        body: Copy.t("deleteNamedGone", {name: panel.log.pendingDeleteName})
        primaryText: Copy.t("delete")
        primaryKey: "equipment-service-delete-confirm"
        secondaryText: Copy.t("cancel")
        secondaryKey: "equipment-service-delete-cancel"
        onPrimary: panel.log.confirmDelete()
        onSecondary: panel.log.cancelDelete()
    }

    Popup {
        id: addDialog
        objectName: "equipment-service-dialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 2 * AppTheme.spaceL : AppTheme.dialogWidth, AppTheme.dialogWidth)
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        readonly property bool wanted: panel.log.dialogShown
        onWantedChanged: wanted ? open() : close()
        // Left by Escape while the section still has it open; stepping aside for the
        // calendar leaves nothing.
        onClosed: if (!panel.log.pickingDate) panel.log.cancelAdd()
        background: null
        padding: 0
        Overlay.modal: Rectangle {
            color: AppTheme.scrim
        }
        contentItem: DialogFrame {
            title: Copy.t("gearServiceAdd")
            contentWidth: addDialog.width - 2 * AppTheme.spaceXl
            focus: true

            EquipmentDateField {
                objectName: "equipment-service-date"
                Layout.fillWidth: true
                label: Copy.t("gearServiceDate")
                text: panel.log.dateText
                shown: panel.log.dateShown
                error: panel.log.dateError
                input.focus: true
                onCommitted: text => panel.log.dateText = text
                // A changed date clears what was wrong with the last one.
                onTyping: text => panel.log.dateText = text
                onPickRequested: panel.log.pickDate()
            }
            PelarTextField {
                objectName: "equipment-service-what"
                Layout.fillWidth: true
                label: Copy.t("gearServiceWhat")
                placeholderText: label
                maximumLength: 200
                text: panel.log.what
                Accessible.name: label
                onTextEdited: panel.log.what = text
            }
            PelarTextField {
                objectName: "equipment-service-by"
                Layout.fillWidth: true
                label: Copy.t("gearServiceBy")
                placeholderText: label
                maximumLength: 200
                text: panel.log.byWhom
                Accessible.name: label
                onTextEdited: panel.log.byWhom = text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceM
                PelarTextField {
                    objectName: "equipment-service-price"
                    Layout.fillWidth: true
                    label: Copy.t("gearServicePrice")
                    placeholderText: label
                    text: panel.log.price
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Accessible.name: label
                    onTextEdited: panel.log.price = text
                }
                PelarTextField {
                    objectName: "equipment-service-currency"
                    Layout.fillWidth: true
                    label: Copy.t("gearServiceCurrency")
                    placeholderText: label
                    maximumLength: 8
                    text: panel.log.currency
                    Accessible.name: label
                    onTextEdited: panel.log.currency = text
                }
            }
            PelarTextArea {
                objectName: "equipment-service-notes"
                Layout.fillWidth: true
                // A note of a few lines; Enter starts the next one.
                Layout.minimumHeight: AppTheme.fieldHeight * 1.5
                label: Copy.t("note")
                text: panel.log.notes
                onEdited: text => panel.log.notes = text
            }

            buttons: [
                PelarButton {
                    objectName: "equipment-service-cancel"
                    variant: "text"
                    text: Copy.t("cancel")
                    onClicked: panel.log.cancelAdd()
                },
                PelarButton {
                    objectName: "equipment-service-save"
                    variant: "filled"
                    text: Copy.t("save")
                    onClicked: panel.log.saveAdd()
                }
            ]
        }
    }
}
