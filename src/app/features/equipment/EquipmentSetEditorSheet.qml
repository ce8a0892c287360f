import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The sheet in which a kit set is made or edited; saving closes it with a draft.
Rectangle {
    id: sheet
    objectName: "equipment-set-editor"
    property NavigatorRoute route: null
    required property EquipmentSetEditorState state

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL

    Connections {
        target: sheet.state
        function onCloseRequested() { if (sheet.route) sheet.route.close(true) }
    }

    PelarFlickable {
        id: scroll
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
                    objectName: "equipment-set-title"
                    Layout.fillWidth: true
                    role: "title"
                    text: sheet.state.isNew ? Copy.t("kitSetAdd") : Copy.t("kitSetEdit")
                }
                PelarSheetCloseButton {
                    objectName: "equipment-set-close"
                    route: sheet.route
                }
            }
            PelarTextField {
                objectName: "equipment-set-name"
                Layout.fillWidth: true
                focus: true
                label: Copy.t("kitSetName")
                placeholderText: label
                maximumLength: 80
                text: sheet.state.name
                Accessible.name: label
                onTextEdited: sheet.state.name = text
            }
            EquipmentSwitchRow {
                objectName: "equipment-set-default"
                Layout.fillWidth: true
                title: Copy.t("kitSetDefault")
                subtitle: Copy.t("kitSetDefaultHint")
                checked: sheet.state.isDefault
                onToggled: sheet.state.isDefault = checked
            }
            PelarText {
                role: "strong"
                text: Copy.t("kitSetItems")
            }
            PelarText {
                objectName: "equipment-set-empty"
                visible: sheet.state.itemRows.count === 0
                role: "caption"
                text: Copy.t("kitSetEmptyItems")
            }
            Repeater {
                model: sheet.state.itemRows
                delegate: PelarCheckBox {
                    required property string itemId
                    required property string name
                    required property string summary
                    required property bool ticked
                    objectName: "equipment-set-item-" + itemId
                    Layout.fillWidth: true
                    text: summary !== "" ? name + " · " + summary : name
                    checked: ticked
                    Accessible.name: name
                    onToggled: () => sheet.state.toggle(itemId, checked)
                }
            }
            PelarButton {
                objectName: "equipment-set-save"
                Layout.fillWidth: true
                variant: "filled"
                text: Copy.t("save")
                onClicked: sheet.state.save()
            }
        }
    }
}
