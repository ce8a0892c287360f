import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One card of the pager: the video's thumbnail or the icon disc, then the title and text
// on a translucent panel; compact in a height below 300. Higher than its room, it shows its
// scroll bar and scrolls a control that takes the focus into view.
Flickable {
    id: card
    required property var modelData
    required property int index
    signal watch(int itemIndex)
    objectName: "spotlight-card-" + modelData.id
    readonly property bool compact: height < OnboardingLook.compactCardBelow
    // The height the card needs to show all of itself, for the pager to ask for.
    readonly property real naturalHeight: column.implicitHeight
    contentHeight: Math.max(height, column.implicitHeight)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: PelarScrollBar { objectName: "spotlight-scroll-" + card.modelData.id }

    function bringIntoView(item) {
        const top = item.mapToItem(column, 0, 0).y + column.y
        const bottom = top + item.height
        if (top < contentY) contentY = Math.max(0, top)
        else if (bottom > contentY + height) contentY = Math.min(contentHeight - height, bottom - height)
    }

    ColumnLayout {
        id: column
        width: card.width
        y: Math.max(0, (card.height - implicitHeight) / 2)
        spacing: card.compact ? AppTheme.spaceM : AppTheme.spaceL

        Rectangle {
            objectName: "spotlight-video-thumb-" + card.modelData.id
            visible: card.modelData.hasVideo
            Layout.fillWidth: true
            Layout.preferredHeight: card.compact ? OnboardingLook.thumbCompact : OnboardingLook.thumb
            radius: OnboardingLook.boxRadius
            color: OnboardingLook.navy
            border.color: OnboardingLook.teal
            border.width: AppTheme.focusRing
            clip: true
            Accessible.role: Accessible.Button
            Accessible.name: Copy.t("spotlightWatchVideo")
            Accessible.onPressAction: card.watch(card.index)
            Image {
                anchors.fill: parent
                anchors.margins: parent.border.width
                source: card.modelData.hasVideo ? card.modelData.videoThumbUrl : ""
                fillMode: Image.PreserveAspectCrop
                visible: status === Image.Ready
            }
            PelarIcon {
                anchors.centerIn: parent
                name: "video"
                size: AppTheme.iconXLarge
                color: OnboardingLook.teal
            }
            TapHandler { onTapped: card.watch(card.index) }
        }

        Rectangle {
            visible: !card.modelData.hasVideo
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: card.compact ? OnboardingLook.discCompact : OnboardingLook.disc
            Layout.preferredHeight: Layout.preferredWidth
            radius: width / 2
            color: OnboardingLook.navy
            border.color: card.modelData.accent
            border.width: width >= OnboardingLook.thickRingFrom ? OnboardingLook.thickRing : OnboardingLook.thinRing
            LineIcon {
                anchors.centerIn: parent
                name: card.modelData.icon
                size: parent.width * 0.44
                color: card.modelData.accent
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: texts.implicitHeight + 2 * AppTheme.spaceL
            radius: OnboardingLook.boxRadius
            color: AppTheme.dark ? OnboardingLook.boxDark : OnboardingLook.boxLight
            ColumnLayout {
                id: texts
                anchors.fill: parent
                anchors.margins: AppTheme.spaceL
                spacing: AppTheme.spaceS
                PelarText {
                    Layout.fillWidth: true
                    role: card.compact ? "title" : "display"
                    bold: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: card.modelData.title
                }
                PelarText {
                    Layout.fillWidth: true
                    role: card.compact ? "body" : "bodyLarge"
                    color: AppTheme.surfaces.textMuted
                    lineHeight: OnboardingLook.bodyLines
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: card.modelData.body
                }
                PelarButton {
                    objectName: "spotlight-watch-" + card.modelData.id
                    visible: card.modelData.hasVideo
                    Layout.alignment: Qt.AlignHCenter
                    variant: "outlined"
                    iconName: "video"
                    text: Copy.t("spotlightWatchVideo")
                    onClicked: card.watch(card.index)
                    onActiveFocusChanged: if (activeFocus) card.bringIntoView(this)
                }
            }
        }
    }
}
