pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// A month calendar for picking one day between a first and a last day. Days are ISO texts
// ("2024-03-05") on the way in and out, so no time zone ever moves a day. The arrow keys move
// by a day or a week, Page Up and Page Down by a month, Enter picks, Escape closes.
Popup {
    id: picker
    property string title: ""
    property string first: ""
    property string last: ""
    // The day the keyboard is on; the month shown follows it.
    property int cursorYear: 1970
    property int cursorMonth: 0
    property int cursorDay: 1
    readonly property string cursorIso: isoOf(cursorYear, cursorMonth, cursorDay)
    // The locale's first day of the week (0 Sunday … 6 Saturday) and the empty cells before
    // the shown month's first day.
    readonly property int firstWeekday: Qt.locale().firstDayOfWeek % 7
    readonly property int leadingDays: (new Date(cursorYear, cursorMonth, 1, 12).getDay() - firstWeekday + 7) % 7
    signal picked(string isoDay)

    function isoOf(year, month, day) {
        return String(year).padStart(4, "0") + "-" + String(month + 1).padStart(2, "0") + "-"
                + String(day).padStart(2, "0")
    }
    function inRange(iso) { return (first === "" || iso >= first) && (last === "" || iso <= last) }
    function daysIn(year, month) { return new Date(year, month + 1, 0).getDate() }
    function moveTo(year, month, day) {
        while (month < 0) { month += 12; year -= 1 }
        while (month > 11) { month -= 12; year += 1 }
        const clamped = Math.min(day, daysIn(year, month))
        const iso = isoOf(year, month, clamped)
        if (!inRange(iso)) return
        cursorYear = year
        cursorMonth = month
        cursorDay = clamped
    }
    function moveDays(delta) {
        // Noon, so that a change of daylight saving never lands on the wrong day.
        const d = new Date(cursorYear, cursorMonth, cursorDay, 12)
        d.setDate(d.getDate() + delta)
        moveTo(d.getFullYear(), d.getMonth(), d.getDate())
    }
    function pick(iso) {
        if (!inRange(iso)) return
        close()
        picked(iso)
    }
    // Opens on `initial` ("yyyy-MM-dd") between `firstDay` and `lastDay`.
    function openAt(initial, firstDay, lastDay) {
        first = firstDay
        last = lastDay
        const parts = initial.split("-")
        cursorYear = Number(parts[0])
        cursorMonth = Number(parts[1]) - 1
        cursorDay = Number(parts[2])
        open()
        grid.forceActiveFocus()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Item {}

    DialogFrame {
        title: picker.title
        contentWidth: AppTheme.dialogContentWidth

        RowLayout {
            Layout.fillWidth: true
            PelarButton {
                objectName: picker.objectName + "-previous"
                variant: "text"
                text: "‹"
                Accessible.name: Copy.t("previousMonth")
                enabled: picker.first === "" || picker.isoOf(picker.cursorYear, picker.cursorMonth, 1) > picker.first
                onClicked: picker.moveTo(picker.cursorYear, picker.cursorMonth - 1, picker.cursorDay)
            }
            PelarText {
                objectName: picker.objectName + "-month"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                role: "strong"
                text: Qt.locale().standaloneMonthName(picker.cursorMonth) + " " + picker.cursorYear
            }
            PelarButton {
                objectName: picker.objectName + "-next"
                variant: "text"
                text: "›"
                Accessible.name: Copy.t("nextMonth")
                enabled: picker.last === ""
                         || picker.isoOf(picker.cursorYear, picker.cursorMonth, picker.daysIn(picker.cursorYear, picker.cursorMonth)) < picker.last
                onClicked: picker.moveTo(picker.cursorYear, picker.cursorMonth + 1, picker.cursorDay)
            }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 7
            columnSpacing: 0
            rowSpacing: 0
            Repeater {
                model: 7
                delegate: PelarText {
                    id: dayName
                    required property int index
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    role: "caption"
                    text: Qt.locale().dayName((picker.firstWeekday + dayName.index) % 7, Locale.ShortFormat)
                }
            }
        }
        // Six weeks from the week of the month's first day; days of other months take
        // their place but show nothing.
        GridLayout {
            id: grid
            objectName: picker.objectName + "-grid"
            Layout.fillWidth: true
            columns: 7
            columnSpacing: 0
            rowSpacing: 0
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Table
            Accessible.name: picker.title
            Keys.onLeftPressed: picker.moveDays(-1)
            Keys.onRightPressed: picker.moveDays(1)
            Keys.onUpPressed: picker.moveDays(-7)
            Keys.onDownPressed: picker.moveDays(7)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_PageUp) {
                    picker.moveTo(picker.cursorYear, picker.cursorMonth - 1, picker.cursorDay)
                    event.accepted = true
                } else if (event.key === Qt.Key_PageDown) {
                    picker.moveTo(picker.cursorYear, picker.cursorMonth + 1, picker.cursorDay)
                    event.accepted = true
                }
            }
            Keys.onReturnPressed: picker.pick(picker.cursorIso)
            Keys.onEnterPressed: picker.pick(picker.cursorIso)
            Repeater {
                model: 42
                delegate: Rectangle {
                    id: cell
                    required property int index
                    readonly property int day: cell.index - picker.leadingDays + 1
                    readonly property bool inMonth: cell.day >= 1
                                                    && cell.day <= picker.daysIn(picker.cursorYear, picker.cursorMonth)
                    readonly property string iso: cell.inMonth ? picker.isoOf(picker.cursorYear, picker.cursorMonth, cell.day) : ""
                    readonly property bool usable: cell.inMonth && picker.inRange(cell.iso)
                    readonly property bool current: cell.inMonth && cell.iso === picker.cursorIso
                    objectName: cell.inMonth ? picker.objectName + "-day-" + cell.iso : ""
                    Layout.fillWidth: true
                    implicitHeight: AppTheme.compactControlHeight
                    radius: AppTheme.controlRadius
                    color: cell.current ? AppTheme.surfaces.accent : "transparent"
                    border.width: cell.current && grid.activeFocus ? AppTheme.hairline : 0
                    border.color: AppTheme.surfaces.textStrong
                    visible: cell.inMonth
                    Accessible.role: Accessible.Button
                    Accessible.name: cell.iso
                    Accessible.onPressAction: picker.pick(cell.iso)
                    PelarText {
                        anchors.centerIn: parent
                        text: cell.day
                        color: cell.current ? AppTheme.onAccent
                             : cell.usable ? AppTheme.surfaces.textStrong : AppTheme.surfaces.textMuted
                    }
                    TapHandler {
                        enabled: cell.usable
                        onTapped: picker.pick(cell.iso)
                    }
                }
            }
        }
    }
}
