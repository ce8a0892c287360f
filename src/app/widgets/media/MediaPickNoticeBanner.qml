import QtQuick
import QtQuick.Layouts
import Pelarvinde

// An editor's banner for the notice of its last pick; the close button drops it.
Rectangle {
    id: banner
    property string noticeKey: ""
    property string message: ""
    property bool isError: false
    signal closed()

    objectName: noticeKey
    radius: 12
    color: isError ? Qt.alpha(AppTheme.colors.error, 0.14) : Qt.alpha(AppTheme.colors.secondary, 0.16)
    implicitHeight: row.implicitHeight + 2 * AppTheme.spaceS
    implicitWidth: 360

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: AppTheme.spaceS
        spacing: 10
        LineIcon {
            name: banner.isError ? "errorOutline" : "info"
            size: 20
            color: banner.isError ? AppTheme.colors.error : AppTheme.colors.secondary
        }
        Text {
            textFormat: Text.PlainText
            objectName: banner.noticeKey + "-text"
            Layout.fillWidth: true
            text: banner.message
            wrapMode: Text.Wrap
            color: AppTheme.surfaces.textStrong
            font: AppTheme.bodyMedium
        }
        ViewerButton {
            objectName: banner.noticeKey + "-close"
            symbol: "close"
            symbolSize: 18
            tip: Copy.t("close")
            contentItem: MediaIcon { name: "close"; size: 18; color: AppTheme.surfaces.textStrong }
            background: Item {}
            onActivated: banner.closed()
        }
    }
}
