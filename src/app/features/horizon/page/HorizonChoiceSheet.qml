pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A bottom sheet of rows under a bold title; a row closes it with its value. Up and Down
// move between the rows.
Rectangle {
    id: sheet
    property NavigatorRoute route: null
    required property string control
    required property string title
    required property string subtitle
    required property var rows

    objectName: control
    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Keys.onEscapePressed: if (route) route.dismiss()
    // The chosen row, else the first, takes the keyboard once the rows are made.
    Timer {
        interval: 0
        running: true
        onTriggered: sheet.focusFirst()
    }
    function focusFirst() {
        for (let i = 0; i < rowList.count; i++)
            if (sheet.rows[i].selected) return rowList.itemAt(i).forceActiveFocus()
        if (rowList.count > 0) rowList.itemAt(0).forceActiveFocus()
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceXs
        PelarText {
            objectName: sheet.control + "-title"
            Layout.fillWidth: true
            role: "heading"
            bold: true
            text: sheet.title
            elide: Text.ElideRight
        }
        PelarText {
            Layout.fillWidth: true
            Layout.bottomMargin: AppTheme.spaceS
            visible: sheet.subtitle !== ""
            role: "caption"
            color: AppTheme.surfaces.textMuted
            text: sheet.subtitle
        }
        Repeater {
            id: rowList
            model: sheet.rows
            PelarItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: modelData.control
                Layout.fillWidth: true
                highlighted: modelData.selected
                Accessible.name: modelData.label
                // One horizon of the list is chosen, and a screen reader says which.
                Accessible.checkable: true
                Accessible.checked: modelData.selected
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onDownPressed: if (rowList.itemAt(index + 1)) rowList.itemAt(index + 1).forceActiveFocus()
                Keys.onUpPressed: if (index > 0) rowList.itemAt(index - 1).forceActiveFocus()
                background: Rectangle {
                    radius: AppTheme.controlRadius
                    color: row.modelData.selected ? HorizonLook.goldSelected
                         : row.hovered ? AppTheme.surfaces.chipFill : "transparent"
                    border.width: row.visualFocus || row.activeFocus ? AppTheme.focusRing : 0
                    border.color: HorizonLook.gold
                }
                contentItem: RowLayout {
                    spacing: AppTheme.spaceM
                    LineIcon {
                        name: row.modelData.icon
                        size: AppTheme.iconMedium
                        color: row.modelData.gold ? HorizonLook.gold : AppTheme.surfaces.textStrong
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        PelarText {
                            Layout.fillWidth: true
                            text: row.modelData.label
                            elide: Text.ElideRight
                        }
                        PelarText {
                            Layout.fillWidth: true
                            visible: row.modelData.subtitle !== ""
                            role: "caption"
                            color: AppTheme.surfaces.textMuted
                            text: row.modelData.subtitle
                            elide: Text.ElideRight
                        }
                    }
                }
                onClicked: if (sheet.route) sheet.route.close(modelData.value)
            }
        }
    }
}
