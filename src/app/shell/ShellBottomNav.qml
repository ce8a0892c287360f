import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The bottom bar of medium and compact windows: the five primary items.
Item {
    id: nav
    required property AppShellState state
    // The frame's proportions, shared with the shell.
    required property ShellLayout layout
    readonly property var labels: layout.navLabels
    readonly property bool isShort: layout.isShort

    implicitHeight: layout.bottomBarGap + panel.height

    GlassPanel {
        id: panel
        objectName: "shell-bottom-nav"
        anchors.bottom: parent.bottom
        width: parent.width
        height: nav.layout.bottomBarHeight
        borderRadius: 24
        blur: 12

        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                // The texts change in place with the language: rebuilt buttons would leave
                // the row's layout holding deleted items.
                model: nav.layout.primaryNavItems
                delegate: AbstractButton {
                    id: item
                    // The interface's own press of a Qt Quick button clicks nothing.
                    Accessible.onPressAction: if (enabled) clicked()
                    required property var modelData
                    readonly property bool selected: modelData.destination !== ""
                                                     && modelData.destination === nav.state.destination
                    readonly property color ink: selected ? ShellMetrics.accent
                                               : modelData.isCreate ? AppTheme.surfaces.textStrong
                                               : AppTheme.surfaces.textMuted
                    objectName: "nav-" + modelData.id
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: 56
                    Layout.minimumHeight: 48
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    readonly property string label: nav.labels[modelData.id].label
                    Accessible.name: label
                    Accessible.selected: selected
                    onClicked: {
                        if (modelData.destination !== "") nav.state.select(modelData.destination)
                        else nav.state.runAction(modelData.action)
                    }
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    background: Rectangle {
                        anchors.centerIn: parent
                        width: Math.min(parent.width, 96)
                        height: parent.height - 4
                        radius: 16
                        color: item.hovered || item.down ? AppTheme.surfaces.chipFill : "transparent"
                        border.width: item.visualFocus ? 2 : 0
                        border.color: ShellMetrics.accent
                    }
                    contentItem: ColumnLayout {
                        spacing: nav.isShort ? 0 : 2
                        Rectangle {
                            objectName: item.selected ? "nav-" + item.modelData.id + "-active" : ""
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: glyph.width + (item.modelData.isCreate ? 0 : 28)
                            implicitHeight: glyph.height + (item.modelData.isCreate ? 0 : 4)
                            radius: 999
                            color: !item.modelData.isCreate && item.selected ? ShellMetrics.selectedFill
                                                                              : "transparent"
                            Behavior on color {
                                ColorAnimation {
                                    duration: nav.state.reduceMotion ? 0 : 160
                                }
                            }
                            ShellIcon {
                                id: glyph
                                anchors.centerIn: parent
                                name: item.modelData.icon
                                size: item.modelData.isCreate ? 28 : 22
                                color: item.ink
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: item.label
                            color: item.ink
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 11
                            font.weight: item.selected ? Font.Bold : Font.Normal
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }
}
