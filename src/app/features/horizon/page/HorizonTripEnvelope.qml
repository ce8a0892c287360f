pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A planned trip: its banner and chips; open, its sites in a strip and the trip's actions.
// A tap outside the controls opens or closes it.
Rectangle {
    id: envelope
    required property var trip
    signal toggled()
    signal addSite()
    signal opened(string entryId)
    signal actions(string entryId)
    signal pickSchool()
    signal clearSchool()
    signal deleteTrip()

    objectName: "horizon-trip-" + trip.id
    radius: HorizonLook.envelopeRadius
    color: AppTheme.surfaces.panelFill
    border.width: activeFocus ? AppTheme.focusRing : AppTheme.hairline
    border.color: activeFocus ? HorizonLook.gold : AppTheme.surfaces.panelBorder
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: trip.title
    Accessible.onPressAction: envelope.toggled()
    Keys.onReturnPressed: envelope.toggled()
    Keys.onEnterPressed: envelope.toggled()
    Keys.onSpacePressed: envelope.toggled()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: envelope.toggled()
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: envelope.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: HorizonLook.bannerHeight
            radius: HorizonLook.bannerRadius
            color: HorizonLook.darkBase
            clip: true
            RoundClip {
                anchors.fill: parent
                radius: HorizonLook.bannerRadius
                Row {
                    id: photoRow
                    anchors.fill: parent
                    Repeater {
                        model: envelope.trip.photos
                        Rectangle {
                            id: photoCell
                            required property string modelData
                            required property int index
                            width: photoRow.width / envelope.trip.photos.length
                            height: photoRow.height
                            color: HorizonLook.darkBase
                            ServicePhoto {
                                objectName: "horizon-trip-photo-" + envelope.trip.id + "-" + photoCell.index
                                anchors.fill: parent
                                url: photoCell.modelData
                                variant: "card"
                            }
                        }
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: HorizonLook.bannerRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: HorizonLook.bannerShade }
                }
            }
            Row {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: AppTheme.spaceM
                spacing: AppTheme.spaceS
                CountryFlag {
                    objectName: "horizon-trip-flag-" + envelope.trip.id
                    visible: envelope.trip.flag !== ""
                    code: envelope.trip.flag
                    size: HorizonLook.flagSize
                    anchors.verticalCenter: parent.verticalCenter
                }
                PelarText {
                    objectName: "horizon-trip-title-" + envelope.trip.id
                    width: parent.width - (envelope.trip.flag !== "" ? HorizonLook.flagSize + AppTheme.spaceS : 0)
                    role: "heading"
                    bold: true
                    color: HorizonLook.white
                    text: envelope.trip.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Repeater {
                model: envelope.trip.chips
                Rectangle {
                    id: chip
                    required property var modelData
                    required property int index
                    radius: height / 2
                    color: modelData.teal ? HorizonLook.tealChip : HorizonLook.goldChip
                    width: chipText.implicitWidth + 2 * AppTheme.spaceS
                    height: chipText.implicitHeight + AppTheme.spaceXs
                    Text {
                        id: chipText
                        textFormat: Text.PlainText
                        objectName: "horizon-trip-chip-" + envelope.trip.id + "-" + chip.index
                        anchors.centerIn: parent
                        text: chip.modelData.text
                        color: AppTheme.surfaces.textStrong
                        font.family: AppTheme.fontFamily
                        font.pixelSize: HorizonLook.chipText
                    }
                }
            }
        }

        // A trip holds a few sites: all of them and the add button in one row. A list view's
        // footer is not made in Qt 6.4 while the page's repeater makes this envelope.
        Flickable {
            objectName: "horizon-trip-strip-" + envelope.trip.id
            visible: envelope.trip.open
            Layout.fillWidth: true
            Layout.preferredHeight: HorizonLook.stripHeight
            contentWidth: stripRow.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: stripRow
                height: parent.height
                Repeater {
                    model: envelope.trip.sites
                    delegate: Item {
                        id: slot
                        required property var modelData
                        width: HorizonLook.stripSlot
                        height: stripRow.height
                        HorizonSiteCard {
                            site: slot.modelData
                            width: HorizonLook.stripSlot - AppTheme.spaceS
                            height: parent.height
                            onOpened: envelope.opened(slot.modelData.id)
                            onActions: envelope.actions(slot.modelData.id)
                        }
                    }
                }
                PelarButton {
                    objectName: "horizon-trip-add-" + envelope.trip.id
                    variant: "text"
                    iconName: "add"
                    ink: HorizonLook.gold
                    text: Copy.t("site")
                    height: HorizonLook.stripHeight
                    onClicked: envelope.addSite()
                }
            }
        }

        RowLayout {
            visible: envelope.trip.open
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            PelarButton {
                objectName: "horizon-trip-school-" + envelope.trip.id
                variant: "tonal"
                lineIcon: "store"
                text: envelope.trip.school
                Layout.maximumWidth: column.width / 2
                onClicked: envelope.pickSchool()
            }
            PelarButton {
                objectName: "horizon-trip-school-clear-" + envelope.trip.id
                visible: envelope.trip.linked
                variant: "text"
                lineIcon: "close"
                text: ""
                Accessible.name: Copy.t("unlinkSchool")
                ToolTip.text: Copy.t("unlinkSchool")
                ToolTip.visible: hovered
                onClicked: envelope.clearSchool()
            }
            Item { Layout.fillWidth: true }
            PelarButton {
                objectName: "horizon-trip-delete-" + envelope.trip.id
                variant: "text"
                text: Copy.t("deleteTrip")
                onClicked: envelope.deleteTrip()
            }
        }
    }
}
