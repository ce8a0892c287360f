import QtQuick
import Pelarvinde

// An avatar that opens its photo enlarged; without a photo it is a plain avatar that
// takes no clicks.
Item {
    id: tappable
    property string name: ""
    property var bytes: undefined
    property real radius: 18
    property string mediaId: ""
    readonly property bool opens: face.hasPhoto

    implicitWidth: face.implicitWidth
    implicitHeight: face.implicitHeight
    activeFocusOnTab: opens
    Accessible.role: opens ? Accessible.Button : Accessible.Graphic
    Accessible.name: opens ? Copy.t("accountAvatar") : ""
    Accessible.ignored: !opens

    function open() { if (opens) MediaViews.openAvatar(bytes, mediaId) }
    Keys.onReturnPressed: open()
    Keys.onSpacePressed: open()

    PersonAvatar {
        id: face
        name: tappable.name
        bytes: tappable.bytes
        radius: tappable.radius
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        visible: tappable.activeFocus
        border.width: 2
        border.color: AppTheme.surfaces.textStrong
    }
    MouseArea {
        objectName: "person-avatar-open"
        anchors.fill: parent
        enabled: tappable.opens
        cursorShape: Qt.PointingHandCursor
        onClicked: tappable.open()
    }
}
