import QtQuick
import Pelarvinde

// The cover of a post or event sheet: the chosen picture across its top, or a plain fill,
// a badge to choose another, the caption and a small copy of the picture at its foot.
Item {
    id: banner
    required property GroupCoverChoice choice
    property string caption: ""
    readonly property real pictureHeight: AppTheme.thumbHeight + 2 * AppTheme.spaceXl

    implicitHeight: pictureHeight + AppTheme.spaceXl + AppTheme.spaceXs
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: caption
    Accessible.onPressAction: banner.choose()
    Keys.onReturnPressed: banner.choose()
    Keys.onSpacePressed: banner.choose()

    function choose() {
        if (!banner.choice.picking) banner.choice.choose()
    }

    RoundClip {
        anchors.fill: parent
        radius: AppTheme.mediumRadius
        Rectangle {
            anchors.fill: parent
            color: MediaViews.posterFill
        }
        Item {
            objectName: banner.choice.previewKey
            width: parent.width
            height: banner.pictureHeight
            BytesThumb {
                anchors.fill: parent
                visible: banner.choice.hasPreview
                bytes: banner.choice.preview
                radius: 0
                thumbWidth: width
                thumbHeight: height
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: AppTheme.scrim }
            }
        }
    }
    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: AppTheme.spaceS
        width: AppTheme.touchTarget
        height: width
        radius: width / 2
        color: AppTheme.scrim
        LineIcon {
            anchors.centerIn: parent
            name: banner.choice.picking ? "clock" : "addphoto"
            size: AppTheme.iconMedium
            color: AppTheme.onMedia
        }
    }
    Rectangle {
        id: thumb
        x: AppTheme.spaceM
        y: banner.pictureHeight - height / 2
        width: AppTheme.rowHeight
        height: width
        radius: AppTheme.mediumRadius
        color: MediaViews.posterFill
        border.width: AppTheme.focusRing
        border.color: AppTheme.onMedia
        BytesThumb {
            anchors.fill: parent
            anchors.margins: AppTheme.focusRing
            visible: banner.choice.hasPreview
            bytes: banner.choice.preview
            size: width
            radius: AppTheme.smallRadius
        }
    }
    PelarText {
        anchors.left: thumb.right
        anchors.leftMargin: AppTheme.spaceM
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceM
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.spaceS
        text: banner.caption
        role: "strong"
        color: AppTheme.onMedia
        elide: Text.ElideRight
    }
    Rectangle {
        anchors.fill: parent
        radius: AppTheme.mediumRadius
        color: "transparent"
        border.width: banner.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    MouseArea {
        anchors.fill: parent
        enabled: !banner.choice.picking
        cursorShape: Qt.PointingHandCursor
        onClicked: banner.choose()
    }
}
