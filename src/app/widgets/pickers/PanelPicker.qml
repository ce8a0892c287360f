import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A titled, searchable list inside a panel: open under a plain title while short, behind
// a toggle header with a search field when long. The owner gives the rows (maps with id,
// label, subtitle) and, optionally, leading and trailing delegates taking `row`.
Column {
    id: picker
    objectName: "panel-picker"

    property string title: ""
    property var rows: []
    property int collapseAt: 4
    property int initiallyOpen: -1 // -1: follows the list length; 0 closed; 1 open
    property int showSearch: -1    // -1: shows for 4 rows or more; 0 never; 1 always
    property real maxListHeight: 240
    property string searchHint: ""
    property string emptyText: ""
    property string searchKey: ""
    property string listKey: ""
    property Component leading: null
    property Component trailing: null
    property bool tappable: true
    signal tapped(var row, int index)

    readonly property PanelPickerState rules: PanelPickerState {}

    // The fixed settings reach the rules before the first rows do.
    property bool ready: false
    spacing: 0
    onRowsChanged: if (ready) rules.setRowMaps(rows)
    onCollapseAtChanged: if (ready) rules.collapseAt = collapseAt
    Component.onCompleted: {
        rules.collapseAt = collapseAt
        rules.setFixed(initiallyOpen, showSearch)
        rules.setRowMaps(rows)
        ready = true
    }

    Text {
        textFormat: Text.PlainText
        visible: !picker.rules.collapsible
        text: picker.title
        color: AppTheme.surfaces.textStrong
        font: AppTheme.titleSmall
    }

    Rectangle {
        id: toggle
        objectName: picker.title + "-toggle"
        visible: picker.rules.collapsible
        width: parent.width
        height: toggleRow.implicitHeight + 2 * 10
        radius: AppTheme.controlRadius
        color: AppTheme.surfaces.panelFill
        border.width: activeFocus ? AppTheme.focusRing : AppTheme.hairline
        border.color: activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: picker.title
        Accessible.onPressAction: picker.rules.toggle()
        Keys.onSpacePressed: picker.rules.toggle()
        Keys.onReturnPressed: picker.rules.toggle()
        Row {
            id: toggleRow
            x: AppTheme.spaceM
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 2 * AppTheme.spaceM
            Text {
                textFormat: Text.PlainText
                width: parent.width - chevron.width
                text: picker.title
                color: AppTheme.surfaces.textStrong
                font: AppTheme.strongFont
                elide: Text.ElideRight
            }
            PelarIcon {
                id: chevron
                name: picker.rules.open ? "chevronUp" : "chevronDown"
                color: AppTheme.surfaces.textMuted
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: picker.rules.toggle()
        }
    }

    Item {
        visible: picker.rules.searchShown
        width: parent.width
        height: visible ? search.height + AppTheme.spaceS : 0
        PelarTextField {
            id: search
            objectName: picker.searchKey
            y: AppTheme.spaceS
            width: parent.width
            leftPadding: 36
            placeholderText: picker.searchHint !== "" ? picker.searchHint : Copy.t("search")
            color: AppTheme.surfaces.textStrong
            font: AppTheme.bodyMedium
            surface: "filled"
            frameHeight: 0
            PelarIcon {
                x: 9
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: AppTheme.iconMedium
                color: AppTheme.surfaces.textMuted
            }
            onTextChanged: picker.rules.search = text
        }
    }

    Item {
        visible: picker.rules.rowsShown
        width: parent.width
        height: visible ? AppTheme.spaceS : 0
    }

    Text {
        textFormat: Text.PlainText
        objectName: picker.listKey !== "" ? picker.listKey + "-empty" : "panel-picker-empty"
        visible: picker.rules.rowsShown && picker.rules.shownRows.count === 0
        width: parent.width
        text: picker.emptyText !== "" ? picker.emptyText : Copy.t("noResults")
        color: AppTheme.surfaces.textMuted
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }

    PelarListView {
        id: list
        objectName: picker.listKey
        visible: picker.rules.rowsShown && picker.rules.shownRows.count > 0
        width: parent.width
        height: visible ? Math.min(contentHeight, picker.maxListHeight) : 0
        model: picker.rules.shownRows
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: picker.title
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: true
        Keys.onReturnPressed: if (currentItem) currentItem.choose()
        delegate: Rectangle {
            id: rowItem
            required property string rowId
            required property string label
            required property string subtitle
            required property int rowIndex
            // What the owner's delegates and the tap get: the row as the owner gave it.
            readonly property var ownerRow: ({id: rowId, label: label, subtitle: subtitle, index: rowIndex})
            function choose() { if (picker.tappable) picker.tapped(ownerRow, rowIndex) }
            objectName: picker.listKey !== "" ? picker.listKey + "-" + rowId : "panel-row-" + rowId
            width: list.width
            height: Math.max(AppTheme.controlHeight, texts.implicitHeight + AppTheme.spaceS)
            color: (list.activeFocus && ListView.isCurrentItem) || area.containsMouse ? AppTheme.surfaces.chipFill : "transparent"
            radius: AppTheme.mediumRadius
            Accessible.role: Accessible.ListItem
            Accessible.name: label
            Accessible.onPressAction: choose()
            Row {
                anchors.fill: parent
                spacing: AppTheme.spaceM
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: picker.leading
                    property var row: rowItem.ownerRow
                }
                Column {
                    id: texts
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (lead.width + trail.width + 2 * parent.spacing)
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: rowItem.label
                        color: AppTheme.surfaces.textStrong
                        font: AppTheme.bodyMedium
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        visible: rowItem.subtitle !== ""
                        text: rowItem.subtitle
                        color: AppTheme.surfaces.textMuted
                        font: AppTheme.bodySmall
                        elide: Text.ElideRight
                    }
                }
                Loader {
                    id: trail
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: picker.trailing
                    property var row: rowItem.ownerRow
                }
            }
            Item { id: lead; width: picker.leading ? AppTheme.iconXLarge : 0 }
            MouseArea {
                id: area
                // Under the row's contents, so that a control behind it takes its own clicks.
                z: -1
                anchors.fill: parent
                hoverEnabled: true
                enabled: picker.tappable
                onClicked: rowItem.choose()
            }
        }
    }
}
