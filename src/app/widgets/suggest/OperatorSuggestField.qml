import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The dive school field with the directory: own, nearby and found-by-name sections in a
// list of at most 220 px, and Enter that keeps the typed text.
FocusScope {
    id: field
    objectName: "suggest-operator"

    required property OperatorSuggestState model
    property string label: Copy.t("school")
    property string hint: Copy.t("diveSchoolAtSite")
    property Item trailing: null
    property alias inputText: input.text

    implicitWidth: AppTheme.fieldMinWidth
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
            borderRadius: AppTheme.largeRadius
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
                PelarTextField {
                    id: input
                    objectName: "dive-operator"
                    width: row.width - AppTheme.iconLarge - row.spacing - (field.trailing ? field.trailing.width + row.spacing : 0)
                    focus: true
                    label: field.label
                    placeholderText: text === "" && !activeFocus ? field.label : field.hint
                    color: AppTheme.surfaces.textStrong
                    // The glass panel around it is the frame.
                    background: null
                    onActiveFocusChanged: {
                        // The focus also leaves as the window closes, when the state may be gone.
                        if (!field.model) return
                        if (activeFocus) field.model.focusGained()
                        else field.model.focusLost()
                    }
                    onTextEdited: field.model.edited(text)
                    Keys.onDownPressed: field.model.moveHighlight(1)
                    Keys.onUpPressed: field.model.moveHighlight(-1)
                    Keys.onReturnPressed: field.model.activateHighlighted()
                    Keys.onEnterPressed: field.model.activateHighlighted()
                    Keys.onEscapePressed: event => { event.accepted = field.model.escape() }
                }
                Item {
                    width: field.trailing ? field.trailing.width : 0
                    height: field.trailing ? field.trailing.height : 0
                    data: field.trailing ? [field.trailing] : []
                }
            }
        }

        GlassPanel {
            visible: field.model.listShown
            width: parent.width
            height: visible ? list.height + 2 * AppTheme.spaceXs : 0
            borderRadius: AppTheme.largeRadius

            PelarListView {
                id: list
                objectName: "operator-suggest-list"
                y: AppTheme.spaceXs
                width: parent.width
                height: Math.min(contentHeight, 220)
                model: field.model.rows
                currentIndex: -1
                Connections {
                    target: field.model
                    function onHighlightedChanged() {
                        const row = field.model.rowOfChoosable(field.model.highlighted)
                        if (row >= 0) list.positionViewAtIndex(row, ListView.Contain)
                    }
                }
                delegate: Item {
                    id: entry
                    required property string key
                    required property string kind
                    required property string name
                    required property string subtitle
                    required property string trailing
                    required property bool suggested
                    required property int choosableIndex
                    readonly property bool section: kind === "section"
                    width: list.width
                    height: section ? sectionTitle.implicitHeight : optionRow.implicitHeight
                    Text {
                        id: sectionTitle
                        textFormat: Text.PlainText
                        objectName: entry.section ? entry.key : ""
                        visible: entry.section
                        leftPadding: AppTheme.spaceL
                        rightPadding: AppTheme.spaceL
                        topPadding: AppTheme.spaceS
                        bottomPadding: 2
                        text: entry.name
                        color: AppTheme.surfaces.textMuted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 11
                        font.bold: true
                        font.letterSpacing: 0.3
                    }
                    SuggestRow {
                        id: optionRow
                        objectName: entry.section ? "" : entry.key
                        visible: !entry.section
                        width: list.width
                        title: entry.name
                        subtitle: entry.subtitle
                        trailingText: entry.trailing
                        iconName: entry.kind === "create" ? "place" : ""
                        suggested: entry.suggested
                        highlighted: field.model.highlighted === entry.choosableIndex
                        onChosen: field.model.chooseKey(entry.key)
                    }
                }
            }
        }
    }
}
