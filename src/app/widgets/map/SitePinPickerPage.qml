import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The full-screen map on which the user sets a pin and confirms it; back returns nothing.
// Enter on the map sets the pin at the map's centre and confirms it.
FocusScope {
    id: page
    objectName: "site-pin-picker"
    required property SitePinPickerState state
    property NavigatorRoute route: null
    readonly property real barHeight: AppTheme.barHeight

    function useCentre() {
        page.state.setPin(pickerMap.centreLatitude, pickerMap.centreLongitude)
        if (page.state.confirm() && page.route) page.route.close(true)
    }

    Component.onCompleted: pickerMap.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: AppTheme.scrim
    }

    SiteMapPreview {
        id: pickerMap
        anchors.fill: parent
        mapHeight: page.height
        key: "site-pin-picker-map"
        latitude: page.state.latitude
        longitude: page.state.longitude
        initialZoom: page.state.zoom
        radius: 0
        topInset: page.barHeight
        interactive: true
        tappable: true
        showPin: page.state.hasPin
        followLocation: false
        focus: true
        onTapped: (lat, lon) => page.state.setPin(lat, lon)
        Keys.onReturnPressed: page.useCentre()
        Keys.onEnterPressed: page.useCentre()
    }

    Item {
        id: bar
        width: parent.width
        height: page.barHeight

        RoundButton {
            id: back
            // The interface's own press of a Qt Quick button clicks nothing.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: "site-pin-picker-back"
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
        PelarText {
            objectName: "site-pin-picker-title"
            anchors.left: back.right
            anchors.right: parent.right
            anchors.leftMargin: AppTheme.spaceM
            anchors.rightMargin: back.width + 2 * AppTheme.spaceM
            anchors.verticalCenter: parent.verticalCenter
            role: "title"
            text: page.state.title
            color: AppTheme.onMedia
            style: Text.Raised
            styleColor: AppTheme.scrim
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceL
        spacing: AppTheme.spaceS

        Rectangle {
            width: parent.width
            height: hint.implicitHeight + 2 * AppTheme.spaceM
            radius: AppTheme.mediumRadius
            color: AppTheme.scrim
            PelarText {
                id: hint
                objectName: "site-pin-picker-hint"
                anchors.centerIn: parent
                width: parent.width - 2 * AppTheme.spaceM
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: AppTheme.onMedia
                text: page.state.hasPin ? Copy.t("sitePinPickerHint") + "\n" + page.state.positionText
                                        : Copy.t("sitePinPickerHint")
            }
        }
        PelarButton {
            objectName: "site-pin-picker-use"
            width: parent.width
            lineIcon: "location"
            text: Copy.t("sitePinPickerUse")
            enabled: page.state.hasPin
            onClicked: if (page.state.confirm() && page.route) page.route.close(true)
        }
    }
}
