import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One page design to choose: its cover picture, its name and what it looks like; the
// chosen one on the accent's tint.
Rectangle {
    id: card
    property string picture: ""
    property string name: ""
    property string blurb: ""
    property bool selected: false
    signal chosen()

    implicitHeight: content.implicitHeight + 2 * AppTheme.spaceS
    radius: AppTheme.controlRadius
    color: selected ? AppTheme.accentTint : "transparent"
    border.width: activeFocus ? AppTheme.focusRing : AppTheme.hairline
    border.color: activeFocus || selected ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: name
    Accessible.description: blurb
    Accessible.checked: selected
    Accessible.onPressAction: card.chosen()
    Keys.onSpacePressed: card.chosen()
    Keys.onReturnPressed: card.chosen()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            card.forceActiveFocus()
            card.chosen()
        }
    }
    RowLayout {
        id: content
        x: AppTheme.spaceS
        y: AppTheme.spaceS
        width: card.width - 2 * AppTheme.spaceS
        spacing: AppTheme.spaceM
        RoundClip {
            radius: AppTheme.smallRadius
            Layout.preferredWidth: AppTheme.thumbWidth
            Layout.preferredHeight: AppTheme.thumbWidth * 2 / 3
            Image {
                anchors.fill: parent
                source: AppTheme.asset(card.picture)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            PelarText {
                Layout.fillWidth: true
                role: "strong"
                text: card.name
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                wrapMode: Text.WordWrap
                text: card.blurb
            }
        }
    }
}
