import QtQuick
import Pelarvinde

// Several chips side by side over one pill.
Item {
    id: group
    default property alias chips: row.data
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(AppTheme.surfaces.panelFill.r, AppTheme.surfaces.panelFill.g,
                       AppTheme.surfaces.panelFill.b, AppTheme.surfaces.panelFill.a * 0.92)
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
    }
    Row {
        id: row
    }
}
