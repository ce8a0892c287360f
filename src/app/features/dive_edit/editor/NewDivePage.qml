import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The dive editor: header, level, load panels, the form with one slot per section, and
// the pinned footer. Wide windows put the media pane on the left.
FocusScope {
    id: root
    objectName: state.pageKey
    property NavigatorRoute route: null
    required property NewDivePageState state
    property EditorStepHost stepHost: null

    readonly property bool wide: width >= 1100
    readonly property string level: state.logLevel
    readonly property bool extras: level !== "basic"
    readonly property bool professional: level === "professional"
    readonly property bool viewMode: state.readOnly
    // The form takes 46 % of the width (480 to 600 px) and the media pane the rest, at
    // least 360 px, else 5/12 of the width.
    readonly property real leftPaneWidth: {
        const w = width
        if (w <= 0) return 0
        const form = Math.max(480, Math.min(600, 0.46 * w))
        const pane = w - form
        return pane < 360 ? 5 * w / 12 : pane
    }

    // A readable line length for the form when it has the window to itself.
    readonly property real formMaxWidth: 760

    focus: true
    implicitWidth: 900
    implicitHeight: 700

    Connections {
        target: root.state
        function onCloseRequested(saved) { if (root.route) root.route.close(saved) }
        function onFocusBuddyRequested() { if (buddySlot.item) buddySlot.item.focusField() }
    }

    // The barrier closes only what holds no unsaved edit; the close button and Escape ask.
    Binding {
        target: root.route
        when: root.route !== null
        property: "dismissible"
        value: !root.state.saving && !root.state.hasUnsavedEditsNow
    }

    // A field reached by the keyboard scrolls into view in its pane.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root.revealFocus() }
    }
    function revealFocus() {
        const item = root.Window.activeFocusItem
        if (!item) return
        for (const pane of [body, mediaPane]) {
            const content = pane.contentItem
            let inside = false
            for (let p = item.parent; p; p = p.parent)
                if (p === content) { inside = true; break }
            if (!inside) continue
            const top = item.mapToItem(content, 0, 0).y
            const margin = AppTheme.spaceL
            const maxY = Math.max(0, pane.contentHeight - pane.height)
            if (top - margin < pane.contentY)
                pane.contentY = Math.max(0, top - margin)
            else if (top + item.height + margin > pane.contentY + pane.height)
                pane.contentY = Math.min(maxY, top + item.height + margin - pane.height)
            return
        }
    }

    Keys.onEscapePressed: (event) => {
        if (root.state.saveCheck.open) root.state.saveCheck.dismiss()
        else root.state.requestDismiss()
        event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.spaceL
            Layout.rightMargin: AppTheme.spaceL
            Layout.topMargin: AppTheme.spaceM
            spacing: AppTheme.spaceS

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                Text {
                    textFormat: Text.PlainText
                    objectName: "dive-title"
                    Layout.fillWidth: true
                    text: Copy.t(root.state.titleKey)
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.titleLarge.pixelSize
                    font.bold: true
                    color: AppTheme.colors.text
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                PelarButton {
                    objectName: "view-dive-heart"
                    visible: root.viewMode && root.state.isEditing
                    variant: "tonal"
                    text: (root.state.hearts.hearted ? "\u2665 " : "\u2661 ") + root.state.hearts.count
                    enabled: !root.state.loading
                    ToolTip.visible: hovered
                    ToolTip.text: root.state.hearts.count > 0
                                  ? Copy.t("nHearts", {count: root.state.hearts.count}) : Copy.t("diveHeart")
                    Accessible.name: ToolTip.text
                    onClicked: root.state.hearts.toggle()
                }
                // Invites the people of the dive with an account of their own to copy it.
                PelarButton {
                    id: shareAdopt
                    objectName: "dive-share-adopt"
                    readonly property DiveAfterSaveSection prompts: root.state.afterSave
                    visible: !root.viewMode && root.state.hasDiveId
                             && !root.state.loadFailed && !root.state.loading
                    variant: "tonal"
                    lineIcon: "groups"
                    text: ""
                    enabled: !root.state.saving
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t(prompts && prompts.openAdoptCount > 0 ? "adoptPendingTip" : "shareToAdoptTip")
                    Accessible.name: ToolTip.text
                    onClicked: prompts.shareToAdopt()
                    Rectangle {
                        objectName: "dive-share-adopt-badge"
                        visible: shareAdopt.prompts !== null && shareAdopt.prompts.openAdoptCount > 0
                        width: 8
                        height: 8
                        radius: 4
                        color: AppTheme.surfaces.accent
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 4
                    }
                }
                PelarButton {
                    objectName: "dive-story-card"
                    visible: root.state.offersStoryCard && root.state.hasDiveId
                             && !root.state.loadFailed && !root.state.loading
                    variant: "tonal"
                    lineIcon: "image"
                    text: ""
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("storyCardTooltip")
                    Accessible.name: Copy.t("storyCardTooltip")
                    onClicked: root.state.openStoryCard()
                }
                PelarButton {
                    objectName: "dive-copy-previous-icon"
                    visible: root.state.canCopyPrevious
                    variant: "tonal"
                    text: "\u29C9"
                    enabled: !root.state.saving && !root.state.loading
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("copyPreviousDive")
                    // The pointer's short way to the labelled button in the form, which does
                    // the same: the keyboard and a screen reader meet that one only.
                    focusPolicy: Qt.NoFocus
                    Accessible.ignored: true
                    onClicked: root.state.copyFromPrevious()
                }
                BusyIndicator {
                    objectName: root.state.loadChromeKey
                    visible: root.state.showLoadChrome
                    running: visible
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                }
                PelarSheetCloseButton {
                    objectName: "new-dive-close"
                    route: root.route
                    handled: true
                    onPressedClose: root.state.requestDismiss()
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "dive-heart-names"
                visible: text !== ""
                Layout.fillWidth: true
                text: root.state.hearts.namesLine
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.Wrap
            }
            ProgressBar {
                objectName: root.state.loadChromeKey + "-bar"
                visible: root.state.showLoadChrome
                indeterminate: true
                Layout.fillWidth: true
            }
            Text {
                textFormat: Text.PlainText
                visible: root.state.saving
                text: Copy.t("busy")
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
            }
            // Log level
            RowLayout {
                objectName: "dive-level"
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                Repeater {
                    model: [["basic", "levelBasic", "dive-level-basic"],
                            ["advanced", "levelAdvanced", "dive-level-advanced"],
                            ["professional", "levelExplorer", "dive-level-explorer"]]
                    DiveEditorChoice {
                        required property var modelData
                        objectName: modelData[2]
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: Copy.t(modelData[1])
                        selected: root.level === modelData[0]
                        enabled: !root.viewMode
                        onClicked: root.state.logLevel = modelData[0]
                    }
                }
            }
            DiveEditorPanel {
                objectName: "dive-load-failed"
                visible: root.state.loadFailed
                title: Copy.t("diveLoadFailedTitle")
                body: Copy.t(root.state.loadFailedBodyKey)
                retryKey: "dive-load-retry"
                onRetry: root.state.retryLoad()
            }
            DiveEditorPanel {
                objectName: "dive-offline-copy"
                visible: root.state.offlineCopyShown
                title: Copy.t("diveOfflineCopyTitle")
                body: Copy.t(root.state.offlineCopyBodyKey)
                retryKey: !root.state.hasUnsavedEditsNow ? "dive-offline-copy-retry" : ""
                retryEnabled: !root.state.saving
                onRetry: root.state.retryLoad()
            }
        }

        // Body: the media pane on the left in wide windows, the form on the right.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: AppTheme.spaceS
            spacing: AppTheme.spaceM

            PelarFlickable {
                id: mediaPane
                // The stage always stands in it, so it shows whenever the window is wide.
                visible: root.wide
                Layout.preferredWidth: root.leftPaneWidth
                Layout.fillHeight: true
                contentHeight: mediaPaneColumn.implicitHeight
                clip: true
                ColumnLayout {
                    id: mediaPaneColumn
                    x: AppTheme.spaceL
                    width: mediaPane.width - AppTheme.spaceL
                    spacing: AppTheme.spaceM
                    // The strip and the profile come under it (the state change below).
                    DiveMediaStage {
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.max(AppTheme.qrSize, mediaPane.height * 0.55)
                        visible: root.wide
                        media: root.state.media
                        earlyReference: root.state.hero.reference
                    }
                }
            }

            PelarFlickable {
                id: body
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: bodyColumn.implicitHeight + AppTheme.spaceL
                clip: true

                ColumnLayout {
                    id: bodyColumn
                    width: body.width
                    spacing: AppTheme.spaceM

                    // Narrow windows lead with the dive's photo; wide ones show it in the media pane.
                    RecordPhotoBanner {
                        objectName: "dive-hero"
                        visible: !root.wide && root.state.hero.reference !== ""
                        Layout.fillWidth: true
                        Layout.preferredHeight: heroSize.openHeight
                        photo: Component {
                            MediaThumb { reference: root.state.hero.reference }
                        }
                        hasPrevious: root.state.hero.steps
                        hasNext: hasPrevious
                        onPrevious: root.state.hero.step(-1)
                        onNext: root.state.hero.step(1)
                        HeroCollapse {
                            id: heroSize
                            available: root.height
                            fraction: root.state.isEditing ? 0.6 : 0.25
                        }
                        pictures: [
                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: heroPlace.implicitHeight + 2 * AppTheme.spaceL
                                visible: heroPlace.visible || heroPin.visible
                                gradient: Gradient {
                                    GradientStop { position: 0; color: "transparent" }
                                    GradientStop { position: 1; color: Qt.alpha(MediaViews.heroFill, 0.85) }
                                }
                            }
                        ]
                        PelarText {
                            id: heroPlace
                            objectName: "dive-hero-place"
                            visible: root.state.hero.placeLabel !== ""
                            anchors.left: parent.left
                            anchors.right: heroPin.visible ? heroPin.left : parent.right
                            anchors.verticalCenter: heroPin.verticalCenter
                            anchors.leftMargin: AppTheme.spaceL
                            anchors.rightMargin: AppTheme.spaceS
                            text: root.state.hero.placeLabel
                            role: "strong"
                            color: AppTheme.onMedia
                            style: Text.Raised
                            styleColor: AppTheme.scrim
                            elide: Text.ElideRight
                        }
                        PelarButton {
                            id: heroPin
                            objectName: "dive-hero-map"
                            visible: root.state.hero.mapPinShown
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.rightMargin: AppTheme.spaceS
                            anchors.bottomMargin: AppTheme.spaceS
                            implicitWidth: AppTheme.controlHeight
                            implicitHeight: AppTheme.controlHeight
                            leftPadding: 0
                            rightPadding: 0
                            variant: "text"
                            lineIcon: "location"
                            ink: AppTheme.onMedia
                            text: ""
                            Accessible.name: root.state.hero.mapPinTip
                            ToolTip.visible: hovered
                            ToolTip.text: root.state.hero.mapPinTip
                            onClicked: root.state.hero.openMap()
                        }
                    }

                    ColumnLayout {
                        id: form
                        objectName: "dive-form"
                        // While the early photo loads (at most 700 ms) the form waits below it.
                        visible: !root.state.hero.formHeld
                        enabled: root.state.formEnabled
                        Layout.fillWidth: true
                        Layout.maximumWidth: mediaPane.visible ? Number.POSITIVE_INFINITY : root.formMaxWidth
                        Layout.alignment: mediaPane.visible ? Qt.AlignLeft : Qt.AlignHCenter
                        Layout.leftMargin: mediaPane.visible ? 0 : AppTheme.spaceL
                        Layout.rightMargin: AppTheme.spaceL
                        spacing: AppTheme.spaceM

                        Text {
                            textFormat: Text.PlainText
                            objectName: "shared-dive-hint"
                            visible: root.viewMode
                            Layout.fillWidth: true
                            text: Copy.t("sharedDiveHint", {name: root.state.ownerName})
                            font: AppTheme.bodyMedium
                            color: AppTheme.surfaces.textMuted
                            wrapMode: Text.Wrap
                        }

                        DiveEditorGroup {
                            objectName: "dive-main-group"
                            Text {
                                textFormat: Text.PlainText
                                objectName: "dive-number"
                                Layout.fillWidth: true
                                text: root.state.numberLine
                                font: AppTheme.titleMedium
                                color: AppTheme.colors.text
                                wrapMode: Text.Wrap
                            }
                            Loader {
                                Layout.fillWidth: true
                                active: root.state.profile !== null
                                sourceComponent: DiveImportRows { profile: root.state.profile }
                            }
                            PelarButton {
                                objectName: "dive-copy-previous"
                                visible: root.state.canCopyPrevious
                                variant: "text"
                                text: Copy.t("copyPreviousDive")
                                enabled: !root.state.saving
                                onClicked: root.state.copyFromPrevious()
                            }
                            DiveEditorUnitsFold {
                                state: root.state
                                Layout.fillWidth: true
                            }
                            Loader {
                                objectName: "dive-slot-catalog-trip"
                                Layout.fillWidth: true
                                visible: root.extras
                                sourceComponent: DiveCatalogTripField {
                                    section: root.state.catalog
                                    enabled: root.state.formEnabled
                                }
                            }
                            Loader { objectName: "dive-slot-place"; Layout.fillWidth: true
                                sourceComponent: Component { DivePlacePanel { place: root.state.place } } }
                            // At "basic" the operator is picked here, under the place, from the
                            // directory: the operator group moves in.
                            ColumnLayout {
                                id: basicOperatorHome
                                objectName: "dive-slot-operator-basic"
                                Layout.fillWidth: true
                                visible: !root.extras && root.state.catalog.showOperatorPicker
                            }
                            PickerRowTile {
                                objectName: "dive-when"
                                Layout.fillWidth: true
                                upperCaseLabel: true
                                label: Copy.t("diveDateTime")
                                value: root.state.dateLine
                                onClicked: root.state.pickWhen()
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                DiveEditorField {
                                    key: "dive-depth"
                                    label: Copy.t("maxDepth") + " (" + (root.state.depthUnit) + ")"
                                    value: root.state.depth
                                    onEdited: (text) => root.state.depth = text
                                    onSubmitted: root.state.saveFromView()
                                }
                                DiveEditorField {
                                    key: "dive-duration"
                                    label: Copy.t("durationMin")
                                    value: root.state.minutes
                                    onEdited: (text) => root.state.minutes = text
                                    onSubmitted: root.state.saveFromView()
                                }
                            }
                            DiveEditorField {
                                key: "dive-mean-depth"
                                visible: root.professional
                                label: Copy.t("avgDepth") + " (" + (root.state.depthUnit) + ")"
                                value: root.state.meanDepth
                                onEdited: (text) => root.state.meanDepth = text
                                onSubmitted: root.state.saveFromView()
                            }
                            DiveEditorField {
                                key: "dive-stop"
                                visible: root.extras
                                label: Copy.t("stopTimeMin")
                                value: root.state.stop
                                onEdited: (text) => root.state.stop = text
                                onSubmitted: root.state.saveFromView()
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                PelarCheckBox {
                                    objectName: "dive-repetitive"
                                    text: Copy.t("diveRepetitive")
                                    checked: root.state.repetitive
                                    enabled: root.state.previewSettled
                                    onToggled: root.state.repetitive = checked
                                }
                                DiveEditorField {
                                    key: "dive-si"
                                    visible: root.state.repetitive
                                    label: Copy.t("siMin")
                                    value: root.state.si
                                    onEdited: (text) => root.state.si = text
                                    onSubmitted: root.state.saveFromView()
                                }
                            }
                            RowLayout {
                                objectName: "dive-repetitive-tip"
                                visible: root.state.repetitiveTip !== ""
                                Layout.fillWidth: true
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: root.state.repetitiveTip
                                    font: AppTheme.bodyMedium
                                    color: AppTheme.colors.text
                                    wrapMode: Text.Wrap
                                }
                                PelarButton {
                                    objectName: "dive-repetitive-tip-apply"
                                    variant: "text"
                                    text: Copy.t("repetitiveSuggestApply")
                                    onClicked: root.state.applyRepetitiveTip()
                                }
                                PelarButton {
                                    objectName: "dive-repetitive-tip-close"
                                    variant: "text"
                                    iconName: "close"
                                    text: ""
                                    Accessible.name: Copy.t("close")
                                    onClicked: root.state.dismissRepetitiveTip()
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "dive-si-no-prior"
                                visible: root.state.noPreviousDive
                                Layout.fillWidth: true
                                text: Copy.t("noPriorDive12h")
                                font: AppTheme.bodySmall
                                color: AppTheme.surfaces.textMuted
                                wrapMode: Text.Wrap
                            }
                            Loader {
                                objectName: "dive-slot-catalog-category"
                                Layout.fillWidth: true
                                visible: root.professional
                                sourceComponent: DiveCatalogCategoryField {
                                    section: root.state.catalog
                                    enabled: root.state.formEnabled
                                }
                            }
                        }

                        ColumnLayout {
                            id: narrowProfile
                            Layout.fillWidth: true
                            Loader {
                                Layout.fillWidth: true
                                active: root.state.profile !== null
                                sourceComponent: DiveProfilePanel { profile: root.state.profile }
                            }
                        }

                        DiveEditorGroup {
                            objectName: "dive-buddy-group"
                            title: Copy.t("buddy")
                            // The page's state is reached once per panel, through `page`: every use of an
                            // outer id inside a Component is a lint warning of its own.
                            Loader { id: buddySlot; objectName: "dive-slot-buddy"; Layout.fillWidth: true
                                sourceComponent: Component { DiveBuddyPanel {
                                    id: buddyPanel
                                    readonly property NewDivePageState page: root.state
                                    buddy: buddyPanel.page.buddy
                                    signing: buddyPanel.page.signing } } }
                            Loader { objectName: "dive-slot-party"; Layout.fillWidth: true; visible: root.extras
                                sourceComponent: Component { DivePartyPanel {
                                    id: partyPanel
                                    readonly property NewDivePageState page: root.state
                                    party: partyPanel.page.party
                                    signing: partyPanel.page.signing } } }
                        }

                        ColumnLayout {
                            id: narrowMedia
                            Layout.fillWidth: true
                            Loader {
                                Layout.fillWidth: true
                                active: root.state.media !== null
                                sourceComponent: DiveMediaPanel { media: root.state.media }
                            }
                        }

                        DiveEditorGroup {
                            objectName: "dive-notes-group"
                            visible: root.extras
                            title: Copy.t("note")
                            DiveEditorField {
                                key: "dive-notes"
                                multiline: true
                                label: Copy.t("notes")
                                value: root.state.notes
                                onEdited: (text) => root.state.notes = text
                            }
                            PelarButton {
                                objectName: "dive-marlofeen-note"
                                visible: root.state.catalogNotes !== ""
                                         && root.state.notes.indexOf(root.state.catalogNotes) < 0
                                variant: "tonal"
                                lineIcon: "book"
                                text: Copy.t("marlofeenNote")
                                onClicked: root.state.appendCatalogNotes()
                            }
                        }

                        ColumnLayout {
                            id: catalogHome
                            Layout.fillWidth: true
                            visible: root.extras
                            Loader {
                                objectName: "dive-slot-catalog"
                                parent: root.extras ? catalogHome : basicOperatorHome
                                Layout.fillWidth: true
                                visible: root.extras || root.state.catalog.showOperatorPicker
                                active: visible
                                sourceComponent: DiveCatalogPanel {
                                    section: root.state.catalog
                                    withTripAndCategory: false
                                    enabledInput: root.state.formEnabled
                                }
                            }
                        }
                        Loader {
                            objectName: "dive-slot-conditions"
                            Layout.fillWidth: true
                            visible: root.extras
                            sourceComponent: DiveConditionsPanel {
                                section: root.state.conditions
                                enabledInput: root.state.formEnabled
                            }
                        }
                        ColumnLayout {
                            objectName: "dive-equipment-group"
                            visible: root.extras
                            Layout.fillWidth: true
                            spacing: AppTheme.spaceM
                            Loader {
                                objectName: "dive-slot-kit"
                                Layout.fillWidth: true
                                sourceComponent: DiveKitPanel {
                                    section: root.state.kit
                                    enabledInput: root.state.formEnabled
                                }
                            }
                            Loader {
                                objectName: "dive-slot-tanks"
                                Layout.fillWidth: true
                                sourceComponent: DiveTanksPanel {
                                    section: root.state.tanks
                                    enabledInput: root.state.formEnabled
                                }
                            }
                            // The decompression model closes the equipment, for Explorer.
                            DiveConditionsChoice {
                                Layout.fillWidth: true
                                visible: root.professional
                                enabled: root.state.formEnabled
                                key: "dive-tissue"
                                hint: Copy.t("divePickModel")
                                label: Copy.t("tissueModel")
                                allowNone: false
                                choices: root.state.conditions.tissueChoices
                                value: root.state.conditions.tissueModel
                                onChosen: k => root.state.conditions.tissueModel = k
                            }
                        }
                        Loader {
                            Layout.fillWidth: true
                            visible: root.extras
                            active: root.state.sightings !== null
                            sourceComponent: DiveSightingsPanel { sightings: root.state.sightings }
                        }

                        DiveEditorGroup {
                            objectName: "dive-privacy"
                            title: Copy.t("privacy")
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                Repeater {
                                    model: [["private", "privacyPrivate", "onlyYou", "privacy-private"],
                                            ["buddies", "buddies", "diveLinkedBuddies", "privacy-buddies"],
                                            ["community", "platform", "wholePelarvinde", "privacy-community"]]
                                    DiveEditorChoice {
                                        required property var modelData
                                        objectName: modelData[3]
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        text: Copy.t(modelData[1])
                                        subtitle: Copy.t(modelData[2])
                                        selected: root.state.visibility === modelData[0]
                                        onClicked: root.state.visibility = modelData[0]
                                    }
                                }
                            }
                        }
                        Item { objectName: "dive-slot-aftersave"; Layout.fillWidth: true }
                    }
                }
            }
        }

        EditorPinnedFooter {
            Layout.fillWidth: true
            saveKey: "dive-save"
            busy: root.state.saving
            error: root.state.message
            canSave: root.state.canSave
            showSave: !root.viewMode
            hint: !root.viewMode ? Copy.t(root.state.visibilityHintKey) : ""
            stepButtons: root.stepHost ? stepRow : null
            onSave: root.state.saveFromView()
        }
    }

    EditorStepButtons {
        id: stepRow
        visible: root.stepHost !== null
        objectName: "dive-step-row"
        host: root.stepHost
        upKey: "dive-step-up"
        downKey: "dive-step-down"
        stepsEnabled: !root.state.saving
        // The buttons turn the tips round themselves when the list runs oldest first.
        nextTipKey: "diveStepNewerTip"
        previousTipKey: "diveStepOlderTip"
        onStep: (delta) => root.state.stepFromView(delta)
    }

    // The media and profile views move to the left pane in wide windows.
    states: State {
        when: root.wide
        ParentChange { target: narrowMedia; parent: mediaPaneColumn }
        ParentChange { target: narrowProfile; parent: mediaPaneColumn }
    }

    DiveEditorDialog {
        question: root.state.saveCheck
    }
}
