import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Pelarvinde

// The globe's search field in the header and its palette: suggestions with pictures on
// top, grouped rows below. Ctrl+K opens it from anywhere; the arrow keys move through the
// entries, Enter flies the globe to the active one, Escape closes keeping the text.
FocusScope {
    id: bar
    required property GlobeSearchState state
    required property GlobeSearchController opener
    implicitHeight: AppTheme.fieldHeight
    objectName: "search-open"

    Connections {
        target: bar.opener
        function onOpenRequested() { bar.openPalette() }
    }
    Connections {
        target: bar.state
        function onQueryChanged() { if (field.text !== bar.state.query) field.text = bar.state.query }
        // Choosing a hit or closing leaves the field.
        function onChanged() { if (!bar.state.paletteShown && field.activeFocus) field.focus = false }
    }

    function openPalette() {
        state.open()
        if (!field.activeFocus) field.forceActiveFocus()
    }

    function closePalette() {
        state.close(false)
        field.focus = false
    }

    GlassPanel {
        anchors.fill: parent
        borderRadius: height / 2
    }
    Item {
        anchors.fill: parent
        Row {
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spaceM
            anchors.rightMargin: AppTheme.spaceM
            spacing: AppTheme.spaceS
            LineIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: AppTheme.iconMedium
                color: AppTheme.surfaces.textMuted
            }
            TextField {
                id: field
                objectName: "search-field"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - AppTheme.iconMedium - trail.width - 2 * parent.spacing
                focus: true
                placeholderText: Copy.t("searchCityHint")
                placeholderTextColor: AppTheme.colors.inputHint
                color: AppTheme.colors.text
                font: AppTheme.bodyMedium
                background: null
                selectByMouse: true
                Accessible.name: placeholderText
                onTextEdited: {
                    if (!bar.state.paletteShown) bar.state.open()
                    bar.state.setQuery(text, true)
                }
                onPressed: if (!bar.state.paletteShown) bar.state.open()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Escape) {
                        bar.closePalette()
                    } else if (event.key === Qt.Key_Down) {
                        bar.state.moveActive(1)
                    } else if (event.key === Qt.Key_Up) {
                        bar.state.moveActive(-1)
                    } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        bar.state.chooseActive()
                        if (!bar.state.paletteShown) field.focus = false
                    } else {
                        return
                    }
                    event.accepted = true
                }
            }
            Item {
                id: trail
                width: Math.max(busy.width, hint.implicitWidth)
                height: parent.height
                BusyRing {
                    id: busy
                    objectName: "search-busy"
                    anchors.centerIn: parent
                    visible: bar.state.searching
                    size: AppTheme.iconSmall
                }
                PelarText {
                    id: hint
                    objectName: "search-shortcut-hint"
                    anchors.centerIn: parent
                    visible: !bar.state.searching && !field.activeFocus
                    text: "Ctrl+K"
                    font: AppTheme.labelSmall
                    color: AppTheme.surfaces.textMuted
                }
            }
        }
    }

    // The palette floats over the window; a click outside it closes it.
    Item {
        id: layer
        parent: bar.Window.contentItem
        anchors.fill: parent
        visible: bar.state.paletteShown
        z: 10
        readonly property point anchorAt: visible ? bar.mapToItem(layer, 0, bar.height) : Qt.point(0, 0)
        readonly property real windowHeight: height
        readonly property real cap: windowHeight * (width >= AppTheme.compactWidth ? 0.85 : 0.75)
        readonly property real room: windowHeight - anchorAt.y - 3 * AppTheme.spaceS
        MouseArea {
            anchors.fill: parent
            onClicked: bar.closePalette()
        }
        GlassPanel {
            x: palette.x
            y: palette.y
            width: palette.width
            height: palette.height
            borderRadius: AppTheme.largeRadius
            floating: true
        }
        Item {
            id: palette
            objectName: "search-palette"
            x: layer.anchorAt.x
            y: layer.anchorAt.y + AppTheme.spaceS
            width: bar.width > 0 ? bar.width : AppTheme.dialogContentWidth
            height: Math.max(AppTheme.fieldMinWidth - 5 * AppTheme.spaceXl,
                             Math.min(layer.room, layer.cap, content.implicitHeight + 2 * AppTheme.spaceM))
            MouseArea {
                anchors.fill: parent
            }
            Column {
                id: content
                x: AppTheme.spaceM
                y: AppTheme.spaceM
                width: parent.width - 2 * AppTheme.spaceM
                spacing: AppTheme.spaceS
                Row {
                    width: parent.width
                    spacing: AppTheme.spaceS
                    Rectangle {
                        id: notice
                        objectName: "globe-sites-auto-on"
                        visible: bar.state.layerNotice
                        width: parent.width - closeButton.width - parent.spacing
                        height: noticeRow.implicitHeight + AppTheme.spaceS
                        radius: AppTheme.mediumRadius
                        color: AppTheme.accentTint
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: noticeText.text
                        Row {
                            id: noticeRow
                            x: AppTheme.spaceS
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: AppTheme.spaceS
                            LineIcon {
                                name: "explore"
                                size: AppTheme.iconSmall
                                color: AppTheme.surfaces.accent
                            }
                            PelarText {
                                id: noticeText
                                // A narrow palette wraps the note rather than run it under the close button.
                                width: notice.width - AppTheme.iconSmall - 3 * AppTheme.spaceS
                                text: Copy.t("globeSitesAutoOn")
                                font: AppTheme.labelMedium
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                    Item {
                        visible: !bar.state.layerNotice
                        width: parent.width - closeButton.width - parent.spacing
                        height: AppTheme.hairline
                    }
                    GlobeIconButton {
                        id: closeButton
                        objectName: "search-palette-close"
                        iconName: "close"
                        label: Copy.t("close")
                        onPressed: bar.closePalette()
                    }
                }
                PelarText {
                    objectName: "search-empty"
                    visible: text !== ""
                    text: bar.state.emptyText
                    color: AppTheme.surfaces.textMuted
                }
                Column {
                    visible: bar.state.suggestions.count > 0
                    width: parent.width
                    spacing: AppTheme.spaceXs
                    PelarText {
                        text: Copy.t("searchSuggestions")
                        font: AppTheme.captionStrongFont
                        color: AppTheme.surfaces.textMuted
                    }
                    PelarListView {
                        id: strip
                        objectName: "search-suggest-strip"
                        width: parent.width
                        height: 2 * AppTheme.thumbHeight + AppTheme.spaceXs
                        orientation: ListView.Horizontal
                        spacing: AppTheme.spaceS
                        clip: true
                        // A new answer hands the cards on rather than making them again.
                        reuseItems: true
                        model: bar.state.suggestions
                        delegate: GlobeSearchCard {
                            onChosen: entry => bar.state.chooseEntry(entry)
                        }
                        WheelHandler {
                            onWheel: event => {
                                const d = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                                if (d !== 0) strip.flick(d * 8, 0)
                            }
                        }
                    }
                }
                // One line of a group header's font, as its row is laid out.
                PelarText {
                    id: headerLine
                    visible: false
                    font: AppTheme.captionStrongFont
                    text: "A"
                }
                PelarListView {
                    id: results
                    objectName: "search-results-list"
                    visible: bar.state.rows.count > 0
                    width: parent.width
                    // As tall as its rows, within the room the palette may take: the palette
                    // itself is as tall as its content. Worked out from the rows' kinds, not
                    // from the list's content height, which grows with the rows it makes.
                    readonly property real rowsHeight: bar.state.rows.headerCount * (headerLine.implicitHeight + AppTheme.spaceS)
                        + (bar.state.rows.count - bar.state.rows.headerCount) * (AppTheme.rowHeight - AppTheme.spaceS)
                    height: Math.max(0, Math.min(rowsHeight, Math.min(layer.room, layer.cap) - y - 2 * AppTheme.spaceM))
                    clip: true
                    // A new answer hands the rows' delegates on rather than making them again.
                    reuseItems: true
                    // Only the rows on screen are made: every row kept beyond them is worded
                    // and laid out again on each keystroke that changes the list.
                    cacheBuffer: 0
                    model: bar.state.rows
                    Connections {
                        target: bar.state.rows
                        // Rows that share none with the ones before are read from the top.
                        function onStartedOver() { if (!results.atYBeginning) results.positionViewAtBeginning() }
                        // The keyboard's entry stays in view as the arrows move it, also to a
                        // row the list has not made yet.
                        function onActiveRowChanged() {
                            const row = bar.state.rows.activeRow
                            if (row < 0) return
                            // The cards of the same answer move the list down only once the
                            // palette is laid out: laid out first, the entry stays in view in
                            // the height the list is drawn with.
                            content.ensurePolished()
                            results.positionViewAtIndex(row, ListView.Contain)
                            // Placing a row not yet made goes by estimated rows; with the rows
                            // around it made, a second placing is exact.
                            results.positionViewAtIndex(row, ListView.Contain)
                        }
                    }
                    delegate: GlobeSearchRow {
                        width: ListView.view.width
                        onChosen: entry => bar.state.chooseEntry(entry)
                    }
                }
            }
        }
    }
}
