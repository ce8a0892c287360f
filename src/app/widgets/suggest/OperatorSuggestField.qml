import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The dive school field with the directory: own, nearby and found-by-name sections in a
// list of at most 220 px, and Enter that keeps the typed text.
FocusScope {
    id: field
    objectName: "suggest-operator"

    property OperatorSuggestState model: null
    property string label: Copy.t("school")
    property string hint: Copy.t("diveSchoolAtSite")
    property Item trailing: null
    property alias inputText: input.text

    implicitWidth: 320
    implicitHeight: column.implicitHeight + AppTheme.spaceS

    Connections {
        target: field.model
        function onReleaseFocus() { input.focus = false; sink.forceActiveFocus() }
        function onTextChanged() { if (input.text !== field.model.text) input.text = field.model.text }
    }
    Component.onDestruction: if (model) model.viewGone()
    Item { id: sink }

    Column {
        id: column
        width: parent.width
        spacing: AppTheme.spaceXs

        GlassPanel {
            width: parent.width
            height: row.implicitHeight + 2 * AppTheme.spaceS
            borderRadius: 16
            Row {
                id: row
                x: AppTheme.spaceM
                y: AppTheme.spaceS
                width: parent.width - 2 * AppTheme.spaceM
                spacing: AppTheme.spaceM
                PelarIcon {
                    name: "store"
                    color: AppTheme.surfaces.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                TextField {
                    id: input
                    objectName: "dive-operator"
                    width: row.width - 20 - row.spacing - (field.trailing ? field.trailing.width + row.spacing : 0)
                    focus: true
                    placeholderText: text === "" && !activeFocus ? field.label : field.hint
                    placeholderTextColor: AppTheme.colors.inputHint
                    color: AppTheme.surfaces.textStrong
                    font: AppTheme.bodyLarge
                    background: null
                    Accessible.name: field.label
                    onActiveFocusChanged: {
                        if (!field.model) return
                        if (activeFocus) field.model.focusGained()
                        else field.model.focusLost()
                    }
                    onTextEdited: if (field.model) field.model.edited(text)
                    Keys.onDownPressed: if (field.model) field.model.moveHighlight(1)
                    Keys.onUpPressed: if (field.model) field.model.moveHighlight(-1)
                    Keys.onReturnPressed: if (field.model) field.model.activateHighlighted()
                    Keys.onEnterPressed: if (field.model) field.model.activateHighlighted()
                    Keys.onEscapePressed: event => { event.accepted = field.model && field.model.escape() }
                }
                Item {
                    width: field.trailing ? field.trailing.width : 0
                    height: field.trailing ? field.trailing.height : 0
                    data: field.trailing ? [field.trailing] : []
                }
            }
        }

        GlassPanel {
            visible: field.model !== null && field.model.listShown
            width: parent.width
            height: visible ? list.height + 2 * AppTheme.spaceXs : 0
            borderRadius: 16

            PelarListView {
                id: list
                objectName: "operator-suggest-list"
                y: AppTheme.spaceXs
                width: parent.width
                height: Math.min(contentHeight, 220)
                model: field.model ? field.model.rows : []
                currentIndex: -1
                // The keyboard highlight counts choosable rows only; the list also holds titles.
                function rowOfChoosable(n) {
                    const all = field.model.rows
                    for (let i = 0; i < all.length; ++i) {
                        if (all[i].kind === "section") continue
                        if (n-- === 0) return i
                    }
                    return -1
                }
                Connections {
                    target: field.model
                    function onHighlightedChanged() {
                        const row = list.rowOfChoosable(field.model.highlighted)
                        if (row >= 0) list.positionViewAtIndex(row, ListView.Contain)
                    }
                }
                delegate: Item {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property int choosableIndex: {
                        let n = 0
                        const all = field.model.rows
                        for (let i = 0; i < index; ++i) if (all[i].kind !== "section") ++n
                        return n
                    }
                    width: list.width
                    height: modelData.kind === "section" ? sectionTitle.implicitHeight : optionRow.implicitHeight
                    Text {
                        id: sectionTitle
                        objectName: entry.modelData.kind === "section" ? entry.modelData.key : ""
                        visible: entry.modelData.kind === "section"
                        leftPadding: AppTheme.spaceL
                        rightPadding: AppTheme.spaceL
                        topPadding: AppTheme.spaceS
                        bottomPadding: 2
                        text: entry.modelData.name
                        color: AppTheme.surfaces.textMuted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 11
                        font.bold: true
                        font.letterSpacing: 0.3
                    }
                    SuggestRow {
                        id: optionRow
                        objectName: entry.modelData.kind !== "section" ? entry.modelData.key : ""
                        visible: entry.modelData.kind !== "section"
                        width: list.width
                        title: entry.modelData.name
                        subtitle: entry.modelData.subtitle !== undefined ? entry.modelData.subtitle : ""
                        trailingText: entry.modelData.trailing !== undefined ? entry.modelData.trailing : ""
                        iconName: entry.modelData.kind === "create" ? "place" : ""
                        suggested: entry.modelData.suggested === true
                        highlighted: field.model.highlighted === entry.choosableIndex
                        onChosen: field.model.chooseKey(entry.modelData.key)
                    }
                }
            }
        }
    }
}
