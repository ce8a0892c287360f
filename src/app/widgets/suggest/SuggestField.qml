import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The type-ahead field of the editors: a text field in a glass panel and, while it is
// used, the owner's suggestions and a row that creates an entry from the typed text.
// Arrows move through the rows, Enter chooses, Escape closes the list.
FocusScope {
    id: field
    objectName: "suggest-field"

    required property SuggestFieldState model
    property string fieldKey: "suggest-input"
    property string label: ""
    property string iconName: "search"
    property Item trailing: null
    property alias inputText: input.text

    implicitWidth: AppTheme.fieldMinWidth
    implicitHeight: column.implicitHeight + AppTheme.spaceS

    Connections {
        target: field.model
        function onReleaseFocus() { input.focus = false; field.focus = false; sink.forceActiveFocus() }
        function onTextChanged() { if (input.text !== field.model.text) input.text = field.model.text }
    }
    Component.onDestruction: if (model) model.viewGone()

    // Takes the focus when a choice releases it from the text field.
    Item { id: sink; activeFocusOnTab: false }

    Column {
        id: column
        width: parent.width
        spacing: AppTheme.spaceXs

        GlassPanel {
            id: panel
            width: parent.width
            height: row.implicitHeight + 2 * AppTheme.spaceS
            borderRadius: AppTheme.largeRadius
            blur: AppTheme.panelBlur

            Row {
                id: row
                x: AppTheme.spaceM
                y: AppTheme.spaceS
                width: parent.width - 2 * AppTheme.spaceM
                spacing: AppTheme.spaceM
                PelarIcon {
                    name: field.iconName
                    color: AppTheme.surfaces.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                PelarTextField {
                    id: input
                    objectName: field.fieldKey
                    width: row.width - AppTheme.iconLarge - row.spacing - (field.trailing ? field.trailing.width + row.spacing : 0)
                    focus: true
                    label: field.label
                    placeholderText: field.label
                    color: AppTheme.surfaces.textStrong
                    // The glass panel around it is the frame.
                    background: null
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onActiveFocusChanged: {
                        // The focus also leaves as the window closes, when the state may be gone.
                        if (!field.model) return
                        if (activeFocus) field.model.focusGained()
                        else field.model.focusLost()
                    }
                    onTextEdited: field.model.edited(text)
                    Keys.onDownPressed: field.model.moveHighlight(1)
                    Keys.onUpPressed: field.model.moveHighlight(-1)
                    Keys.onReturnPressed: event => { event.accepted = field.model.activateHighlighted() }
                    Keys.onEnterPressed: event => { event.accepted = field.model.activateHighlighted() }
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
            id: listPanel
            objectName: field.objectName + "-list"
            visible: field.model.listShown
            width: parent.width
            height: visible ? rows.implicitHeight + 2 * AppTheme.spaceXs : 0
            borderRadius: AppTheme.largeRadius
            blur: AppTheme.panelBlur

            Column {
                id: rows
                y: AppTheme.spaceXs
                width: parent.width

                Repeater {
                    model: field.model.rows
                    SuggestRow {
                        required property string key
                        required property string entryId
                        required property string name
                        required subtitle
                        required property string trailing
                        required selected
                        required property int index
                        objectName: key
                        width: rows.width
                        title: name
                        trailingText: trailing
                        selectedKey: "suggest-selected-" + entryId
                        highlighted: field.model.highlighted === index
                        onChosen: field.model.pick(index)
                    }
                }
                SuggestRow {
                    objectName: "suggest-create"
                    visible: field.model.createOffered
                    width: rows.width
                    iconName: "place"
                    title: field.model.createText
                    highlighted: field.model.highlighted === field.model.rows.count
                    onChosen: field.model.create()
                }
            }
        }
    }
}
