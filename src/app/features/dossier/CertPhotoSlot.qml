import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One card side in the certification editor: its thumbnail and caption, a clear button
// while it shows a photo, and the buttons that pick one from the library or from disk
// and adjust it.
Rectangle {
    id: slot
    required property string side
    required property string label
    required property CertPhotoSide photo
    property bool picking: false
    signal fromLibrary()
    signal fromDisk()
    signal adjust()
    signal clear()
    signal view()

    objectName: "personal-cert-" + side
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceS
    radius: AppTheme.mediumRadius
    color: "transparent"
    border.width: AppTheme.hairline
    border.color: AppTheme.surfaces.panelBorder

    ColumnLayout {
        id: column
        x: AppTheme.spaceS
        y: AppTheme.spaceS
        width: slot.width - 2 * AppTheme.spaceS
        spacing: AppTheme.spaceS
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceM
            BytesThumb {
                objectName: "personal-cert-" + slot.side + "-thumb"
                size: AppTheme.touchTarget + AppTheme.spaceM
                radius: AppTheme.smallRadius
                bytes: slot.photo.bytes
                activeFocusOnTab: slot.photo.shows
                Accessible.role: Accessible.Button
                Accessible.name: slot.label
                Accessible.onPressAction: if (slot.photo.shows) slot.view()
                Keys.onReturnPressed: if (slot.photo.shows) slot.view()
                Keys.onSpacePressed: if (slot.photo.shows) slot.view()
                TapHandler { onTapped: if (slot.photo.shows) slot.view() }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PelarText {
                    role: "strong"
                    text: slot.label
                }
                PelarText {
                    objectName: "personal-cert-" + slot.side + "-caption"
                    Layout.fillWidth: true
                    role: "caption"
                    text: slot.photo.caption
                    elide: Text.ElideMiddle
                }
            }
            PelarButton {
                objectName: "personal-cert-" + slot.side + "-clear"
                visible: slot.photo.shows
                variant: "text"
                iconName: "close"
                text: ""
                implicitHeight: AppTheme.compactControlHeight
                Accessible.name: Copy.t("delete")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("delete")
                onClicked: slot.clear()
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            PelarButton {
                objectName: "personal-cert-" + slot.side + "-library"
                variant: "outlined"
                lineIcon: "photos"
                text: Copy.t("fromLogbook")
                enabled: !slot.picking
                onClicked: slot.fromLibrary()
            }
            PelarButton {
                objectName: "personal-cert-" + slot.side + "-pick"
                variant: "outlined"
                lineIcon: "addphoto"
                text: Copy.t("addPhoto")
                enabled: !slot.picking
                onClicked: slot.fromDisk()
            }
            PelarButton {
                objectName: "personal-cert-" + slot.side + "-adjust"
                visible: slot.photo.shows
                variant: "outlined"
                lineIcon: "tune"
                text: Copy.t("photoAdjust")
                onClicked: slot.adjust()
            }
        }
    }
}
