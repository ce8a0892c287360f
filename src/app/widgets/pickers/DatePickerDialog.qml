pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One day from a month of days, or typed. The arrows move a day (up and down a week),
// Page Up and Page Down a month, Home and End to the week's edges; Enter or Space takes
// the day, Escape closes without one. The keys of its controls start with the state's
// prefix.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    required property DatePickerState state
    readonly property string prefix: dialog.state.keyPrefix

    objectName: prefix + "-dialog"
    title: dialog.state.title
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: grid.forceActiveFocus()

    function take(iso) {
        if (iso !== "" && dialog.route) dialog.route.close(iso)
    }

    RowLayout {
        Layout.fillWidth: true
        PelarButton {
            objectName: dialog.prefix + "-previous"
            variant: "text"
            text: "‹"
            textPixelSize: AppTheme.titleLarge.pixelSize
            enabled: dialog.state.canPreviousMonth
            opacity: enabled ? 1 : AppTheme.disabledOpacity
            activeFocusOnTab: false
            Accessible.name: Copy.t("previousMonth")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("previousMonth")
            onClicked: dialog.state.moveMonths(-1)
        }
        PelarText {
            objectName: dialog.prefix + "-month"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.state.monthTitle
            role: "strong"
        }
        PelarButton {
            objectName: dialog.prefix + "-next"
            variant: "text"
            text: "›"
            textPixelSize: AppTheme.titleLarge.pixelSize
            enabled: dialog.state.canNextMonth
            opacity: enabled ? 1 : AppTheme.disabledOpacity
            activeFocusOnTab: false
            Accessible.name: Copy.t("nextMonth")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("nextMonth")
            onClicked: dialog.state.moveMonths(1)
        }
    }

    Grid {
        id: grid
        objectName: dialog.prefix + "-days"
        Layout.alignment: Qt.AlignHCenter
        columns: 7
        focus: true
        activeFocusOnTab: true
        Accessible.role: Accessible.Table
        Accessible.name: dialog.state.cursorName
        Keys.onPressed: (event) => {
            const s = dialog.state
            if (event.key === Qt.Key_Left) s.moveDays(-1)
            else if (event.key === Qt.Key_Right) s.moveDays(1)
            else if (event.key === Qt.Key_Up) s.moveDays(-7)
            else if (event.key === Qt.Key_Down) s.moveDays(7)
            else if (event.key === Qt.Key_PageUp) s.moveMonths(-1)
            else if (event.key === Qt.Key_PageDown) s.moveMonths(1)
            else if (event.key === Qt.Key_Home) s.toWeekEdge(false)
            else if (event.key === Qt.Key_End) s.toWeekEdge(true)
            else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                     || event.key === Qt.Key_Space) dialog.take(s.chosenIso())
            else return
            event.accepted = true
        }

        Repeater {
            model: dialog.state.weekdays
            delegate: PelarText {
                required property string modelData
                width: AppTheme.controlHeight
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                role: "caption"
            }
        }
        Repeater {
            model: dialog.state.days
            delegate: Rectangle {
                id: cell
                required property int index
                required property string day
                required property string iso
                required property bool inMonth
                required property bool selectable
                required property bool cursor
                required property bool today
                required property string name
                objectName: dialog.prefix + "-day-" + iso
                width: AppTheme.controlHeight
                height: AppTheme.controlHeight
                radius: height / 2
                color: cursor ? AppTheme.surfaces.accent : "transparent"
                border.width: cursor && grid.activeFocus ? AppTheme.focusRing
                              : today ? AppTheme.hairline : 0
                border.color: cursor ? AppTheme.surfaces.textStrong : AppTheme.surfaces.accent
                // Days of the months around take their places but show nothing.
                opacity: !inMonth ? 0 : selectable ? 1 : AppTheme.disabledOpacity
                Accessible.ignored: !inMonth
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.onPressAction: dialog.take(dialog.state.cellIso(index))
                PelarText {
                    anchors.centerIn: parent
                    text: cell.day
                    role: cell.cursor ? "strong" : "body"
                    color: cell.cursor ? AppTheme.colors.surface : AppTheme.surfaces.textStrong
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: cell.selectable && cell.inMonth
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.take(dialog.state.cellIso(cell.index))
                }
            }
        }
    }

    PelarTextField {
        objectName: dialog.prefix + "-date"
        Layout.fillWidth: true
        label: dialog.state.title
        // The dialog's title names it.
        floatingLabel: false
        placeholderText: Copy.t("equipDateFormatHint")
        text: dialog.state.dateText
        error: dialog.state.dateError !== ""
        onTextEdited: dialog.state.typeDate(text)
        onAccepted: dialog.take(dialog.state.chosenIso())
    }
    PelarText {
        objectName: dialog.prefix + "-date-error"
        visible: dialog.state.dateError !== ""
        Layout.fillWidth: true
        text: dialog.state.dateError
        color: AppTheme.colors.error
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: dialog.prefix + "-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        },
        PelarButton {
            objectName: dialog.prefix + "-save"
            enabled: dialog.state.canChoose
            text: dialog.state.timeFollows ? Copy.t("next") : Copy.t("ok")
            onClicked: dialog.take(dialog.state.chosenIso())
        }
    ]
}
