pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A record's site on a full-screen map, with its title, place line, directions and photos.
FocusScope {
    id: page
    objectName: "record-site-map-page"
    required property RecordSiteMapState state
    property NavigatorRoute route: null
    readonly property real barHeight: state.placeLine !== "" ? AppTheme.barHeight + AppTheme.spaceXl
                                                            : AppTheme.barHeight

    Component.onCompleted: recordMap.forceActiveFocus()

    SiteMapPreview {
        id: recordMap
        anchors.fill: parent
        mapHeight: page.height
        key: "record-site-map"
        latitude: page.state.latitude
        longitude: page.state.longitude
        initialZoom: 12
        radius: 0
        topInset: page.barHeight
        interactive: true
        showPin: true
        focus: true
    }

    Item {
        width: parent.width
        height: page.barHeight

        RoundButton {
            id: back
            // The interface's own press of a Qt Quick button clicks nothing.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: "record-site-map-back"
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.spaceM
            anchors.verticalCenter: parent.verticalCenter
            width: AppTheme.controlHeight
            height: AppTheme.controlHeight
            Accessible.name: Copy.t("back")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("back")
            background: Rectangle {
                radius: width / 2
                color: AppTheme.scrim
                border.width: back.activeFocus ? AppTheme.focusRing : 0
                border.color: AppTheme.onMedia
            }
            contentItem: PelarIcon {
                name: "back"
                color: AppTheme.onMedia
            }
            onClicked: if (page.route) page.route.close()
        }
        Column {
            anchors.left: back.right
            anchors.right: directions.left
            anchors.margins: AppTheme.spaceM
            anchors.verticalCenter: parent.verticalCenter
            PelarText {
                objectName: "record-site-map-title"
                visible: text !== ""
                width: parent.width
                role: "title"
                text: page.state.title
                color: AppTheme.onMedia
                style: Text.Raised
                styleColor: AppTheme.scrim
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
            PelarText {
                objectName: "record-site-map-place"
                visible: text !== ""
                width: parent.width
                text: page.state.placeLine
                color: AppTheme.onMedia
                style: Text.Raised
                styleColor: AppTheme.scrim
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        RoundButton {
            id: directions
            // The interface's own press of a Qt Quick button clicks nothing.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: "record-site-map-directions"
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceM
            anchors.verticalCenter: parent.verticalCenter
            width: AppTheme.controlHeight
            height: AppTheme.controlHeight
            Accessible.name: Copy.t("directions")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("directions")
            background: Rectangle {
                radius: width / 2
                color: AppTheme.scrim
                border.width: directions.activeFocus ? AppTheme.focusRing : 0
                border.color: AppTheme.onMedia
            }
            contentItem: LineIcon {
                name: "directions"
                color: AppTheme.onMedia
            }
            onClicked: page.state.openDirections()
        }
    }

    ListView {
        objectName: "record-site-map-photos"
        visible: page.state.photos.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceM
        height: AppTheme.fieldHeight * 2
        orientation: ListView.Horizontal
        spacing: AppTheme.spaceS
        model: page.state.photos
        delegate: RoundClip {
            id: photo
            required property string modelData
            width: AppTheme.spaceXl * 5
            height: AppTheme.fieldHeight * 2
            radius: AppTheme.mediumRadius
            Image {
                anchors.fill: parent
                source: photo.modelData.startsWith("placeholder:") ? "" : photo.modelData
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }
    }
}
