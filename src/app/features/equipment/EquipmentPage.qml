import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The diver's gear: one tile per item with its summary, dates, service state and
// thumbnails, then the kit sets. Every write starts here.
Rectangle {
    id: sheet
    objectName: "equipment-page"
    property NavigatorRoute route: null
    required property EquipmentPageState state

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL

    PelarFlickable {
        id: scroll
        objectName: "equipment-page-scroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL
        clip: true

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: scroll.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceS

            UploadProgressTile {
                Layout.fillWidth: true
                upload: sheet.state.upload
                tileWidth: width - AppTheme.spaceS
                tileHeight: AppTheme.thumbHeight
            }
            RowLayout {
                Layout.fillWidth: true
                PelarText {
                    Layout.fillWidth: true
                    role: "title"
                    text: Copy.t("moreEquipment")
                }
                PelarSheetCloseButton {
                    objectName: "equipment-close"
                    route: sheet.route
                }
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                text: Copy.t("kitEachRecord")
                wrapMode: Text.Wrap
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                enabled: !sheet.state.writing
                Repeater {
                    model: sheet.state.items
                    delegate: Rectangle {
                        id: tile
                        required property string itemId
                        required property string name
                        required property string subtitle
                        required property var media
                        Layout.fillWidth: true
                        implicitHeight: tileColumn.implicitHeight + 2 * AppTheme.spaceS
                        radius: AppTheme.mediumRadius
                        color: AppTheme.surfaces.panelFill
                        border.width: AppTheme.hairline
                        border.color: AppTheme.surfaces.panelBorder

                        ColumnLayout {
                            id: tileColumn
                            x: AppTheme.spaceS
                            y: AppTheme.spaceS
                            width: tile.width - 2 * AppTheme.spaceS
                            spacing: AppTheme.spaceXs
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceXs
                                EquipmentRow {
                                    objectName: "personal-equipment-" + tile.itemId
                                    Layout.fillWidth: true
                                    title: tile.name
                                    subtitle: tile.subtitle
                                    onClicked: () => sheet.state.editItem(tile.itemId)
                                }
                                PelarButton {
                                    objectName: "personal-equipment-delete-" + tile.itemId
                                    variant: "text"
                                    lineIcon: "delete"
                                    text: ""
                                    implicitHeight: AppTheme.compactControlHeight
                                    Accessible.name: Copy.t("delete")
                                    ToolTip.visible: hovered
                                    ToolTip.text: Copy.t("delete")
                                    onClicked: () => sheet.state.askDeleteItem(tile.itemId)
                                }
                            }
                            Flow {
                                Layout.fillWidth: true
                                visible: tile.media.length > 0
                                spacing: AppTheme.spaceS
                                Repeater {
                                    model: tile.media
                                    delegate: BytesThumb {
                                        id: thumb
                                        required property var modelData
                                        objectName: "personal-equipment-thumb-" + modelData.itemId + "-" + modelData.id
                                        size: AppTheme.touchTarget + AppTheme.spaceS
                                        radius: AppTheme.smallRadius
                                        bytes: modelData.bytes
                                        isVideo: modelData.isVideo
                                        activeFocusOnTab: true
                                        Accessible.role: Accessible.Button
                                        Accessible.name: Copy.t(modelData.isVideo ? "video" : "photo")
                                        Accessible.onPressAction: () => sheet.state.openMedia(tile.itemId, thumb.modelData.id)
                                        Keys.onReturnPressed: () => sheet.state.openMedia(tile.itemId, thumb.modelData.id)
                                        Keys.onEnterPressed: () => sheet.state.openMedia(tile.itemId, thumb.modelData.id)
                                        Keys.onSpacePressed: () => sheet.state.openMedia(tile.itemId, thumb.modelData.id)
                                        TapHandler { onTapped: () => sheet.state.openMedia(tile.itemId, thumb.modelData.id) }
                                        Rectangle {
                                            anchors.fill: parent
                                            visible: thumb.activeFocus
                                            color: "transparent"
                                            radius: thumb.radius
                                            border.width: AppTheme.focusRing
                                            border.color: AppTheme.surfaces.accent
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            PelarButton {
                objectName: "personal-equipment-add"
                variant: "text"
                iconName: "add"
                text: Copy.t("addGear")
                enabled: !sheet.state.writing
                onClicked: sheet.state.addItem()
            }

            ColumnLayout {
                objectName: "equipment-sets"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceM
                spacing: AppTheme.spaceS
                PelarText {
                    role: "subtitle"
                    text: Copy.t("kitSets")
                }
                PelarText {
                    Layout.fillWidth: true
                    role: "caption"
                    text: Copy.t("kitSetsHint")
                    wrapMode: Text.Wrap
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    enabled: !sheet.state.writing
                    Repeater {
                        model: sheet.state.sets
                        delegate: Rectangle {
                            id: setCard
                            required property string setId
                            required property string name
                            required property string subtitle
                            required property bool isDefault
                            Layout.fillWidth: true
                            implicitHeight: setRow.implicitHeight + 2 * AppTheme.spaceXs
                            radius: AppTheme.mediumRadius
                            color: AppTheme.surfaces.panelFill
                            border.width: AppTheme.hairline
                            border.color: AppTheme.surfaces.panelBorder
                            RowLayout {
                                id: setRow
                                x: AppTheme.spaceS
                                y: AppTheme.spaceXs
                                width: setCard.width - 2 * AppTheme.spaceS
                                spacing: AppTheme.spaceS
                                PelarText {
                                    role: "strong"
                                    text: setCard.isDefault ? "★" : "▢"
                                    color: setCard.isDefault ? AppTheme.surfaces.accent : AppTheme.surfaces.textMuted
                                    Accessible.ignored: true
                                }
                                EquipmentRow {
                                    objectName: "equipment-set-" + setCard.setId
                                    Layout.fillWidth: true
                                    title: setCard.name
                                    subtitle: setCard.subtitle
                                    onClicked: () => sheet.state.editSet(setCard.setId)
                                }
                                PelarButton {
                                    objectName: "equipment-set-delete-" + setCard.setId
                                    variant: "text"
                                    lineIcon: "delete"
                                    text: ""
                                    implicitHeight: AppTheme.compactControlHeight
                                    Accessible.name: Copy.t("delete")
                                    ToolTip.visible: hovered
                                    ToolTip.text: Copy.t("delete")
                                    onClicked: () => sheet.state.askDeleteSet(setCard.setId)
                                }
                            }
                        }
                    }
                }
                PelarButton {
                    objectName: "equipment-set-add"
                    variant: "text"
                    iconName: "add"
                    text: Copy.t("kitSetAdd")
                    enabled: !sheet.state.writing
                    onClicked: sheet.state.addSet()
                }
            }
        }
    }

    RootDialog {
        objectName: "equipment-delete-dialog"
        shown: sheet.state.pendingDeleteName !== ""
        title: Copy.t("deleteMediaQ")
        body: Copy.t("deleteNamedGone", {name: sheet.state.pendingDeleteName})
        primaryText: Copy.t("delete")
        primaryKey: "equipment-delete-confirm"
        secondaryText: Copy.t("cancel")
        secondaryKey: "equipment-delete-cancel"
        onPrimary: sheet.state.confirmDelete()
        onSecondary: sheet.state.cancelDelete()
    }
}
