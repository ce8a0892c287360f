pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One trip told as a journal: its header and figures, its map, the journal actions, the
// days with their moments, and the trip's sharing.
FocusScope {
    id: page
    objectName: "trip-dossier-page"
    property NavigatorRoute route: null
    required property TripDossierPageState state

    Component.onDestruction: state.closePage()
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: if (route) route.dismiss()

    function momentIcon(icon) {
        return icon === "sun" ? "explore" : icon === "chart" ? "profile" : "diver"
    }

    Connections {
        target: page.state
        function onRevealDay(index) {
            const duration = page.state.reduceMotion ? 0 : TripLook.revealMs
            chips.positionViewAtIndex(index, ListView.Center)
            tiles.positionViewAtIndex(index, ListView.Contain)
            const y = Math.max(0, Math.min(journal.y - scroll.height * 0.12, scroll.contentHeight - scroll.height))
            if (duration === 0) scroll.contentY = y
            else { reveal.to = y; reveal.duration = duration; reveal.restart() }
        }
    }

    component Pill: Rectangle {
        id: pill
        property string text: ""
        implicitWidth: pillText.implicitWidth + 2 * AppTheme.spaceM
        implicitHeight: AppTheme.chipHeight
        radius: height / 2
        color: Qt.alpha(AppTheme.surfaces.accent, 0.16)
        PelarText {
            id: pillText
            anchors.centerIn: parent
            text: pill.text
            role: "captionStrong"
            color: AppTheme.surfaces.textStrong
        }
    }

    // A row's detach mark, drawn as a text button with its icon alone: a long journal shows
    // one on most of its rows, and a full button is several items and a text layout each.
    component DetachMark: Item {
        id: mark
        property color ink: "transparent"
        signal clicked()
        readonly property color foreground: !enabled ? AppTheme.surfaces.textMuted
                                          : ink.a > 0 ? ink : AppTheme.surfaces.accent
        implicitWidth: AppTheme.iconMedium + 2 * AppTheme.spaceM
        implicitHeight: AppTheme.controlHeight
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.onPressAction: if (enabled) clicked()
        Keys.onReturnPressed: if (enabled) clicked()
        Keys.onEnterPressed: if (enabled) clicked()
        Keys.onSpacePressed: if (enabled) clicked()
        ToolTip.visible: markArea.containsMouse
        Rectangle {
            anchors.fill: parent
            radius: AppTheme.controlRadius
            color: "transparent"
            border.width: mark.activeFocus ? AppTheme.hairline : 0
            border.color: AppTheme.surfaces.accent
        }
        LineIcon {
            anchors.centerIn: parent
            name: "close"
            size: AppTheme.iconMedium
            color: mark.foreground
            markColour: AppTheme.colors.surface
        }
        MouseArea {
            id: markArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: mark.clicked()
        }
    }

    // A day's choice chip, drawn as the map's and the floating controls' chips are, but only a
    // pill and its label: a trip of weeks makes dozens of them, and the strip never gives one
    // the focus (the strip takes the arrow keys), so they need no ring, key handlers or icon.
    // The label is drawn in the strip's layer of labels, above every pill: the pills then go
    // out in one draw and the labels in another, where a label between two pills would part
    // them into a draw each.
    component DayChip: Rectangle {
        id: dayChip
        required property Item labels
        property string label: ""
        property bool selected: false
        signal tapped()
        readonly property color foreground: selected ? AppTheme.surfaces.accent : AppTheme.surfaces.textStrong
        readonly property color fill: Qt.alpha(AppTheme.surfaces.panelFill, AppTheme.surfaces.panelFill.a * 0.92)
        implicitWidth: dayLabel.implicitWidth + TripLook.dayChipPadLeft + TripLook.dayChipPadRight
        implicitHeight: dayLabel.implicitHeight + 2 * TripLook.dayChipPadV
        radius: height / 2
        color: dayArea.pressed ? Qt.tint(fill, Qt.alpha(foreground, 0.16))
             : dayArea.containsMouse ? Qt.tint(fill, Qt.alpha(foreground, 0.06)) : fill
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.checked: selected
        Accessible.onPressAction: tapped()
        Text {
            id: dayLabel
            textFormat: Text.PlainText
            parent: dayChip.labels
            visible: dayChip.visible
            x: dayChip.x + TripLook.dayChipPadLeft
            y: dayChip.y + Math.round((dayChip.height - height) / 2)
            text: dayChip.label
            color: dayChip.foreground
            font.family: AppTheme.fontFamily
            font.pixelSize: TripLook.dayChipText
            font.weight: dayChip.selected ? Font.Bold : Font.Medium
        }
        MouseArea {
            id: dayArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: dayChip.tapped()
        }
    }

    // The barrier under the opaque column would be covered whole: the frame leaves it out.
    Binding {
        target: page.route
        property: "opaqueArea"
        value: glass.opaqueArea
        when: page.route !== null
    }

    OverlayGlass {
        id: glass
        anchors.fill: parent
        panelKey: "trip-dossier-column"
        color: SheetLayout.overlayPageFill(AppTheme.dark)

        ColumnLayout {
            width: glass.area.width
            height: glass.area.height
            spacing: 0

            TripPageTopBar {
                Layout.fillWidth: true
                title: page.state.tripName
                route: page.route
                PelarButton {
                    objectName: "trip-dossier-edit"
                    visible: page.state.canEdit
                    variant: "text"
                    lineIcon: "edit"
                    Accessible.name: Copy.t("editTrip")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("editTrip")
                    onClicked: page.state.edit()
                }
            }

            PelarFlickable {
                id: scroll
                objectName: "trip-dossier-scroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: body.implicitHeight + 2 * AppTheme.spaceL
                clip: true

                NumberAnimation on contentY {
                    id: reveal
                    running: false
                    easing.type: Easing.OutCubic
                }

                // Columns, not layouts: nothing here stretches, and a column places the
                // journal's growing rows without working out the page's whole grid again.
                Column {
                    id: body
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: scroll.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceL

                    PelarText {
                        objectName: "trip-dossier-error"
                        visible: page.state.errorText !== ""
                        width: parent.width
                        text: page.state.errorText
                        role: "muted"
                        wrapMode: Text.Wrap
                    }

                    GlassPanel {
                        objectName: "trip-dossier-hero"
                        width: parent.width
                        blur: 0
                        implicitHeight: hero.implicitHeight + 2 * AppTheme.spaceL
                        ColumnLayout {
                            id: hero
                            x: AppTheme.spaceL
                            y: AppTheme.spaceL
                            width: parent.width - 2 * AppTheme.spaceL
                            spacing: AppTheme.spaceM
                            RowLayout {
                                spacing: AppTheme.spaceM
                                Rectangle {
                                    Layout.preferredWidth: AppTheme.controlHeight
                                    Layout.preferredHeight: AppTheme.controlHeight
                                    radius: AppTheme.mediumRadius
                                    color: Qt.alpha(AppTheme.surfaces.accent, 0.18)
                                    LineIcon {
                                        anchors.centerIn: parent
                                        name: "sailing"
                                        size: AppTheme.iconMedium
                                        color: AppTheme.surfaces.accent
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    PelarText {
                                        objectName: "trip-dossier-name"
                                        Layout.fillWidth: true
                                        text: page.state.tripName
                                        role: "subtitle"
                                        bold: true
                                        color: AppTheme.surfaces.textStrong
                                        elide: Text.ElideRight
                                    }
                                    PelarText {
                                        objectName: "trip-dossier-range"
                                        visible: text !== ""
                                        Layout.fillWidth: true
                                        text: page.state.rangeLabel
                                        role: "caption"
                                    }
                                }
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                Pill { objectName: "trip-dossier-dives"; text: page.state.divesPill }
                                Pill { objectName: "trip-dossier-sites"; text: page.state.sitesPill }
                                Pill {
                                    objectName: "trip-dossier-days"
                                    visible: page.state.daysPill !== ""
                                    text: page.state.daysPill
                                }
                            }
                            PelarText {
                                objectName: "trip-dossier-read-only"
                                visible: page.state.readOnly
                                Layout.fillWidth: true
                                text: Copy.t("tripReadOnly")
                                role: "caption"
                                wrapMode: Text.Wrap
                            }
                            PelarButton {
                                objectName: "trip-dossier-slideshow"
                                lineIcon: "slideshow"
                                text: Copy.t("tripOpenDiashow")
                                enabled: page.state.slideshowEnabled
                                onClicked: page.state.openSlideshow()
                            }
                        }
                    }

                    TripMapPreview {
                        width: parent.width
                        mapHeight: TripLook.mapHeight
                        pinList: page.state.mapPins
                        hasFocus: page.state.hasFocus
                        focusLatitude: page.state.focusLatitude
                        focusLongitude: page.state.focusLongitude
                    }

                    Column {
                        objectName: "trip-journal-actions"
                        visible: !page.state.readOnly
                        width: parent.width
                        spacing: AppTheme.spaceS
                        Flow {
                            width: parent.width
                            spacing: AppTheme.spaceS
                            SatelliteChip {
                                objectName: "trip-talk"
                                label: Copy.t("tripTalk")
                                iconName: "chat"
                                selected: true
                                onTapped: page.state.talk()
                            }
                            SatelliteChip {
                                objectName: "trip-dossier-assign"
                                label: Copy.t("tripAssignDives")
                                iconName: "label"
                                selected: true
                                enabled: !page.state.busy
                                onTapped: page.state.assign()
                            }
                            SatelliteChip {
                                objectName: "trip-journal-add-surface"
                                label: Copy.t("tripAddSurface")
                                iconName: "addCircle"
                                selected: true
                                enabled: !page.state.busy
                                onTapped: page.state.addSurface()
                            }
                        }
                        PelarText {
                            objectName: "trip-dossier-empty"
                            visible: !page.state.hasMembers
                            width: parent.width
                            text: Copy.t("tripEmptyAssign")
                            role: "caption"
                            wrapMode: Text.Wrap
                        }
                        PelarText {
                            objectName: "trip-journal-empty-surface"
                            visible: !page.state.hasSurface
                            width: parent.width
                            text: Copy.t("tripEmptySurface")
                            role: "caption"
                            wrapMode: Text.Wrap
                        }
                    }

                    BusyRing {
                        objectName: "trip-dossier-body-loading"
                        visible: page.state.showSpinner
                        x: Math.round((parent.width - width) / 2)
                    }

                    Column {
                        id: journal
                        objectName: "trip-journal"
                        property bool rowsDrawn: false
                        // The days beyond the strips' ends likewise come after the first frame
                        // that shows the days, and then stay.
                        property bool stripsCached: false
                        visible: !page.state.showSpinner && page.state.dayCount > 0
                        width: parent.width
                        spacing: AppTheme.spaceM

                        // Enter and Space on a moment's row open it: the keys come up from the
                        // row that holds the focus, so its many siblings need no handlers each.
                        function openFocusedMoment(event) {
                            const focused = page.Window.activeFocusItem
                            const prefix = "trip-journal-moment-"
                            event.accepted = focused !== null && focused.parent === journal && focused.objectName.startsWith(prefix)
                            if (event.accepted) page.state.openMoment(focused.objectName.slice(prefix.length))
                        }
                        Keys.onReturnPressed: (event) => openFocusedMoment(event)
                        Keys.onEnterPressed: (event) => openFocusedMoment(event)
                        Keys.onSpacePressed: (event) => openFocusedMoment(event)

                        ListView {
                            id: chips
                            objectName: "trip-journal-scrubber"
                            width: parent.width
                            height: TripLook.chipStripHeight
                            orientation: ListView.Horizontal
                            spacing: TripLook.chipGap
                            cacheBuffer: journal.stripsCached ? TripLook.stripCache : 0
                            clip: true
                            model: page.state.days
                            currentIndex: page.state.selectedDay
                            highlightMoveDuration: page.state.reduceMotion ? 0 : TripLook.revealMs
                            activeFocusOnTab: true
                            Keys.onLeftPressed: page.state.selectDay(Math.max(0, page.state.selectedDay - 1))
                            Keys.onRightPressed: page.state.selectDay(Math.min(page.state.dayCount - 1, page.state.selectedDay + 1))
                            // The chips' labels, above every chip (see DayChip).
                            Item {
                                id: chipLabels
                                z: 2
                            }
                            delegate: DayChip {
                                required property int index
                                required property string chip
                                labels: chipLabels
                                objectName: "trip-journal-day-" + index
                                selected: index === page.state.selectedDay
                                y: Math.round((TripLook.chipStripHeight - height) / 2)
                                label: chip
                                onTapped: page.state.selectDay(index)
                            }
                        }

                        ListView {
                            id: tiles
                            objectName: "trip-journal-tiles"
                            width: parent.width
                            height: TripLook.tileStripHeight
                            orientation: ListView.Horizontal
                            spacing: TripLook.tileGap
                            cacheBuffer: journal.stripsCached ? TripLook.stripCache : 0
                            clip: true
                            model: page.state.days
                            // The cards' texts, above every card: drawn together as the chips'
                            // labels are.
                            Item {
                                id: cardTexts
                                z: 2
                            }
                            delegate: Rectangle {
                                id: card
                                required property int index
                                required property string label
                                required property string date
                                required property string photos
                                required property string mediaId
                                required property string coverUrl
                                required property bool selected
                                // Set by the picture loaded straight from its address, once it is in.
                                property bool straightReady: false
                                readonly property bool pictured: mediaId !== "" || straightReady
                                objectName: "trip-journal-card-" + index
                                width: TripLook.tileWidth
                                height: TripLook.tileStripHeight
                                radius: TripLook.cardRadius
                                // Only a picture needs cutting to the corners: a card that clips
                                // is drawn apart from its neighbours, which then cannot share draws.
                                clip: pictured
                                color: Qt.alpha(AppTheme.surfaces.accent, selected ? 0.22 : 0.10)
                                border.width: selected ? TripLook.selectedBorder : AppTheme.hairline
                                border.color: selected ? AppTheme.surfaces.accent : Qt.alpha(AppTheme.onMedia, 0.3)
                                Accessible.role: Accessible.Button
                                Accessible.name: label + ", " + date
                                Accessible.onPressAction: page.state.selectDay(index)

                                // Made only for a day with a cover, in one holder: a journal of
                                // many days mostly has none, and a thumbnail watches its list.
                                // Not a loader, which cannot make a component bound to the card.
                                Repeater {
                                    model: card.mediaId !== "" || card.coverUrl !== "" ? 1 : 0
                                    delegate: Item {
                                        anchors.fill: card
                                        Repeater {
                                            model: card.mediaId !== "" ? 1 : 0
                                            delegate: LibraryMediaThumb {
                                                objectName: "trip-journal-card-cover-" + card.index
                                                anchors.fill: parent
                                                mediaId: card.mediaId
                                                contentType: "image/jpeg"
                                                variant: "card"
                                                thumbWidth: card.width
                                                thumbHeight: card.height
                                                radius: TripLook.cardRadius
                                            }
                                        }
                                        Repeater {
                                            model: card.mediaId === "" ? 1 : 0
                                            delegate: Image {
                                                anchors.fill: parent
                                                source: card.coverUrl
                                                fillMode: Image.PreserveAspectCrop
                                                asynchronous: true
                                                onStatusChanged: card.straightReady = status === Image.Ready
                                                Component.onDestruction: card.straightReady = false
                                            }
                                        }
                                        // Over the photo, with the card's border, which the photo covers.
                                        Rectangle {
                                            visible: card.pictured
                                            anchors.fill: parent
                                            radius: TripLook.cardRadius
                                            border.width: card.border.width
                                            border.color: card.border.color
                                            gradient: Gradient {
                                                GradientStop { position: 0; color: card.selected ? TripLook.cardShadeSelected : TripLook.cardShade }
                                                GradientStop { position: 1; color: TripLook.cardShadeBottom }
                                            }
                                        }
                                    }
                                }
                                // Placed, not a layout: the widths are known as the texts are
                                // made, so each is laid out once. In the strip's layer of texts.
                                PelarText {
                                    id: cardLabel
                                    parent: cardTexts
                                    visible: card.visible
                                    x: card.x + AppTheme.spaceM
                                    y: card.y + AppTheme.spaceM
                                    width: card.width - 2 * AppTheme.spaceM
                                    text: card.label
                                    role: "strong"
                                    elide: Text.ElideRight
                                    color: card.pictured ? AppTheme.onMedia : AppTheme.surfaces.textStrong
                                }
                                PelarText {
                                    parent: cardTexts
                                    visible: card.visible
                                    x: cardLabel.x
                                    y: cardLabel.y + cardLabel.height
                                    width: cardLabel.width
                                    text: card.date
                                    role: "caption"
                                    color: card.pictured ? AppTheme.onMedia : AppTheme.surfaces.textMuted
                                }
                                PelarText {
                                    parent: cardTexts
                                    visible: card.visible
                                    x: cardLabel.x
                                    y: card.y + card.height - AppTheme.spaceM - height
                                    width: cardLabel.width
                                    text: card.photos
                                    role: "caption"
                                    color: card.pictured ? AppTheme.onMedia : AppTheme.surfaces.textMuted
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: page.state.selectDay(card.index)
                                }
                            }
                        }

                        PelarText {
                            objectName: "trip-journal-empty-day"
                            visible: page.state.selectedDayEmpty
                            width: parent.width
                            text: Copy.t("tripJournalEmptyDay")
                            role: "muted"
                        }

                        // A day of many moments makes only the rows the first frame shows;
                        // the others follow just after it is drawn, not delaying it, and stay
                        // for Tab and for find.
                        Connections {
                            target: page.state.moments
                            function onRowsAboutToBeInserted() { journal.rowsDrawn = false }
                            function onModelAboutToBeReset() { journal.rowsDrawn = false }
                        }
                        // Started as the next frame takes the items over; a frame drawn on
                        // the render thread may be swapped after the rows came but without them.
                        Connections {
                            target: journal.rowsDrawn ? null : page.Window.window
                            function onAfterAnimating() { restOfRows.restart() }
                        }
                        Timer {
                            id: restOfRows
                            interval: 0
                            onTriggered: {
                                journal.rowsDrawn = true
                                if (page.state.dayCount > 0) journal.stripsCached = true
                            }
                        }

                        Repeater {
                            model: page.state.moments
                            // The row itself paints nothing: a rounded panel costs a picture of
                            // its own, which a row the frame does not show should not pay for.
                            delegate: Item {
                                id: row
                                required property string momentId
                                required property string kind
                                required property string title
                                required property string subtitle
                                required property string icon
                                required property string mediaId
                                required property bool canDetach
                                required property string detachId
                                // Before the layout places it a row lies at 0, above the strips.
                                readonly property bool inView: y > 0 && journal.y > 0
                                    && body.y + journal.y + y < scroll.contentY + scroll.height
                                readonly property bool due: journal.rowsDrawn || inView
                                property bool made: false
                                onDueChanged: if (due) made = true
                                Component.onCompleted: made = due
                                objectName: "trip-journal-moment-" + momentId
                                width: journal.width
                                implicitHeight: mediaId !== "" ? TripLook.photoRowHeight : AppTheme.rowHeight + AppTheme.spaceS
                                activeFocusOnTab: true
                                Accessible.role: Accessible.Button
                                Accessible.name: title
                                Accessible.onPressAction: page.state.openMoment(momentId)

                                Repeater {
                                    model: row.made ? 1 : 0
                                    // Placed by anchors, not layouts: a row's parts have their
                                    // sizes as they are made, and a day of many moments makes
                                    // many rows.
                                    delegate: Rectangle {
                                        id: panel
                                        readonly property bool pictured: row.mediaId !== ""
                                        anchors.fill: row
                                        radius: TripLook.rowRadius
                                        clip: pictured
                                        color: AppTheme.surfaces.panelFill
                                        border.width: row.activeFocus ? AppTheme.focusRing : AppTheme.hairline
                                        border.color: row.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
                                        Repeater {
                                            model: panel.pictured ? 1 : 0
                                            delegate: Item {
                                                anchors.fill: panel
                                                LibraryMediaThumb {
                                                    objectName: "trip-journal-moment-cover-" + row.momentId
                                                    anchors.fill: parent
                                                    mediaId: row.mediaId
                                                    contentType: "image/jpeg"
                                                    variant: "thumb"
                                                    thumbWidth: row.width
                                                    thumbHeight: row.height
                                                    radius: TripLook.rowRadius
                                                }
                                                // Over the photo, with the row's border, which the photo covers.
                                                Rectangle {
                                                    anchors.fill: parent
                                                    radius: TripLook.rowRadius
                                                    border.width: panel.border.width
                                                    border.color: panel.border.color
                                                    gradient: Gradient {
                                                        orientation: Gradient.Horizontal
                                                        GradientStop { position: 0; color: TripLook.rowShadeLeft }
                                                        GradientStop { position: 1; color: TripLook.rowShadeRight }
                                                    }
                                                }
                                            }
                                        }
                                        MouseArea {
                                            anchors.fill: parent
                                            cursorShape: Qt.PointingHandCursor
                                            onClicked: page.state.openMoment(row.momentId)
                                        }
                                        LineIcon {
                                            id: rowIcon
                                            objectName: "trip-journal-icon-" + row.momentId
                                            x: AppTheme.spaceM
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: page.momentIcon(row.icon)
                                            size: AppTheme.iconMedium
                                            color: panel.pictured ? AppTheme.onMedia : AppTheme.surfaces.accent
                                        }
                                        Column {
                                            x: rowIcon.x + rowIcon.width + AppTheme.spaceM
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: (detach.visible ? detach.x - AppTheme.spaceM : panel.width - AppTheme.spaceS) - x
                                            PelarText {
                                                width: parent.width
                                                text: row.title
                                                role: "strong"
                                                elide: Text.ElideRight
                                                color: panel.pictured ? AppTheme.onMedia : AppTheme.surfaces.textStrong
                                            }
                                            PelarText {
                                                width: parent.width
                                                text: row.subtitle
                                                role: "caption"
                                                elide: Text.ElideRight
                                                color: panel.pictured ? AppTheme.onMedia : AppTheme.surfaces.textMuted
                                            }
                                        }
                                        DetachMark {
                                            id: detach
                                            objectName: "trip-dossier-detach-" + row.detachId
                                            anchors.right: parent.right
                                            anchors.rightMargin: AppTheme.spaceS
                                            anchors.verticalCenter: parent.verticalCenter
                                            visible: row.canDetach
                                            enabled: !page.state.busy
                                            ink: panel.pictured ? AppTheme.onMedia : "transparent"
                                            Accessible.name: Copy.t("tripDetach")
                                            ToolTip.text: Copy.t("tripDetach")
                                            onClicked: page.state.detach(row.detachId)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    TripShareSection {
                        visible: !page.state.readOnly
                        width: parent.width
                        state: page.state
                    }
                }
            }
        }
    }
}
