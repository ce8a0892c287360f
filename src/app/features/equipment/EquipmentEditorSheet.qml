import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The sheet in which one item of equipment is made or edited; saving closes it with a
// draft that the equipment page writes.
Rectangle {
    id: sheet
    objectName: "equipment-editor"
    property NavigatorRoute route: null
    required property EquipmentEditorState state

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL

    Connections {
        target: sheet.state
        function onCloseRequested() { if (sheet.route) sheet.route.close(true) }
    }

    PelarFlickable {
        id: scroll
        objectName: "equipment-editor-scroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL
        clip: true

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: scroll.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                PelarText {
                    objectName: "equipment-editor-title"
                    Layout.fillWidth: true
                    role: "title"
                    text: sheet.state.isNew ? Copy.t("addGear") : Copy.t("editGear")
                }
                PelarSheetCloseButton {
                    objectName: "equipment-editor-close"
                    route: sheet.route
                }
            }

            PelarTextField {
                objectName: "personal-equipment-name"
                Layout.fillWidth: true
                focus: true
                label: Copy.t("diveName")
                placeholderText: label
                text: sheet.state.name
                Accessible.name: label
                onTextEdited: sheet.state.name = text
            }

            EquipmentDetailsPanel {
                Layout.fillWidth: true
                details: sheet.state.details
            }

            PelarTextField {
                objectName: "personal-equipment-kind"
                Layout.fillWidth: true
                label: Copy.t("kind")
                placeholderText: Copy.t("kitHint")
                text: sheet.state.kind
                Accessible.name: label
                onTextEdited: sheet.state.kind = text
            }
            PelarTextField {
                objectName: "personal-equipment-brand"
                Layout.fillWidth: true
                label: Copy.t("brand")
                placeholderText: label
                text: sheet.state.brand
                Accessible.name: label
                onTextEdited: sheet.state.brand = text
            }
            PelarTextArea {
                objectName: "personal-equipment-note"
                Layout.fillWidth: true
                // A note of a few lines; Enter starts the next one.
                Layout.minimumHeight: AppTheme.fieldHeight * 2
                label: Copy.t("note")
                text: sheet.state.note
                onEdited: text => sheet.state.note = text
            }

            RowLayout {
                objectName: "personal-equipment-condition"
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarButton {
                    objectName: "personal-equipment-condition-new"
                    variant: sheet.state.secondHand ? "outlined" : "filled"
                    checkable: true
                    checked: !sheet.state.secondHand
                    text: Copy.t("gearConditionNew")
                    onClicked: sheet.state.secondHand = false
                }
                PelarButton {
                    objectName: "personal-equipment-condition-used"
                    variant: sheet.state.secondHand ? "filled" : "outlined"
                    checkable: true
                    checked: sheet.state.secondHand
                    text: Copy.t("gearConditionUsed")
                    onClicked: sheet.state.secondHand = true
                }
            }
            PelarText {
                objectName: "personal-equipment-condition-hint"
                Layout.fillWidth: true
                visible: sheet.state.secondHand
                role: "caption"
                text: Copy.t("gearConditionUsedHint")
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceM
                EquipmentDateField {
                    id: purchaseField
                    objectName: "personal-equipment-purchased"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: Copy.t("purchaseDate")
                    text: sheet.state.purchaseText
                    shown: sheet.state.purchaseShown
                    error: sheet.state.purchaseError
                    onCommitted: text => sheet.state.purchaseText = text
                    onTyping: text => sheet.state.typeDate("purchase", text)
                    onPickRequested: sheet.state.openDayPicker("purchase")
                }
                EquipmentDateField {
                    id: serviceField
                    objectName: "personal-equipment-serviced"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: Copy.t("lastService")
                    text: sheet.state.serviceText
                    shown: sheet.state.serviceShown
                    error: sheet.state.serviceError
                    onCommitted: text => sheet.state.serviceText = text
                    onTyping: text => sheet.state.typeDate("service", text)
                    onPickRequested: sheet.state.openDayPicker("service")
                }
            }

            EquipmentServicePanel {
                Layout.fillWidth: true
                service: sheet.state.service
            }

            PelarText {
                objectName: "equipment-service-log-after-save"
                Layout.fillWidth: true
                visible: sheet.state.isNew
                role: "caption"
                text: Copy.t("gearServiceLogAfterSave")
                wrapMode: Text.Wrap
            }
            EquipmentServiceLogPanel {
                Layout.fillWidth: true
                visible: !sheet.state.isNew
                log: sheet.state.log
            }

            PelarText {
                role: "strong"
                text: Copy.t("media")
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                text: Copy.t("mediaFromLogOrNew")
                wrapMode: Text.Wrap
            }
            Flow {
                Layout.fillWidth: true
                visible: sheet.state.media.length > 0
                spacing: AppTheme.spaceS
                Repeater {
                    model: sheet.state.media
                    delegate: RemovablePreview {
                        required property var modelData
                        objectName: "equipment-media-" + modelData.key
                        source: modelData.isVideo || !modelData.bytes ? "" : MediaViews.bytesSource(modelData.bytes)
                        isVideo: modelData.isVideo
                        label: modelData.label
                        onRemove: () => sheet.state.removeMedia(modelData.key)
                        onTapped: () => sheet.state.openMedia(modelData.key)
                    }
                }
            }
            MediaPickNoticeBanner {
                Layout.fillWidth: true
                visible: sheet.state.hasNotice
                noticeKey: sheet.state.noticeKey
                message: sheet.state.noticeMessage
                isError: sheet.state.noticeIsError
                onClosed: sheet.state.clearPickNotice()
            }
            PelarButton {
                objectName: "personal-equipment-library"
                Layout.fillWidth: true
                variant: "outlined"
                lineIcon: "photos"
                text: Copy.t("fromLogbook")
                enabled: !sheet.state.picking
                onClicked: sheet.state.pickLibrary()
            }
            PelarButton {
                objectName: "personal-equipment-pick"
                Layout.fillWidth: true
                variant: "outlined"
                iconName: "add"
                text: Copy.t("addPhotoOrVideo")
                enabled: !sheet.state.picking
                busy: sheet.state.picking
                onClicked: sheet.state.pickFiles()
            }
            PelarButton {
                objectName: "personal-equipment-save"
                Layout.fillWidth: true
                variant: "filled"
                text: Copy.t("save")
                onClicked: {
                    // Dates typed but not yet left count too.
                    sheet.state.purchaseText = purchaseField.input.text
                    sheet.state.serviceText = serviceField.input.text
                    sheet.state.save()
                }
            }
        }
    }
}
