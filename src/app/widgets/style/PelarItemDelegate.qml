import QtQuick
import QtQuick.Controls.Basic

// A row or tile that acts when pressed. A plain item delegate reaches assistive technology
// as a list item that nothing can press; this one the interface presses (and toggles, when
// it can be checked) as a click would, and it tells its checked state.
ItemDelegate {
    id: row
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.onPressAction: row.clicked()
    Accessible.onToggleAction: row.toggle()
}
