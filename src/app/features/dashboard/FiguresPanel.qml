import QtQuick
import Pelarvinde

// The framed card of the dashboard and the statistics: a tint and a thin border in its
// accent, stronger in a dark theme; with `tappable` the whole card acts.
FocusScope {
    id: panel
    property color accent: DashboardLook.teal
    property bool tappable: false
    property string accessibleName: ""
    default property alias content: inner.data
    signal tapped()

    implicitHeight: inner.childrenRect.height + 2 * AppTheme.spaceM
    activeFocusOnTab: tappable
    Accessible.role: tappable ? Accessible.Button : Accessible.Grouping
    Accessible.name: accessibleName
    Accessible.onPressAction: if (tappable) tapped()
    Keys.onReturnPressed: if (tappable) tapped()
    Keys.onEnterPressed: if (tappable) tapped()
    Keys.onSpacePressed: if (tappable) tapped()

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.panelRadius
        border.width: panel.activeFocus ? AppTheme.focusRing : AppTheme.hairline
        border.color: panel.activeFocus ? AppTheme.colors.text : Qt.alpha(panel.accent, AppTheme.dark ? 0.55 : 0.35)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.alpha(panel.accent, AppTheme.dark ? 0.24 : 0.14) }
            GradientStop { position: 1; color: AppTheme.surfaces.panelFill }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: panel.tappable
        cursorShape: panel.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: panel.tapped()
    }
    Item {
        id: inner
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: panel.width - 2 * AppTheme.spaceM
        height: childrenRect.height
    }
}
