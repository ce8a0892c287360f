import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The dive editor: header, level, load panels, the form with one slot per section, and
// the pinned footer. Wide windows put the media pane on the left.
FocusScope {
    id: root
    objectName: state ? state.pageKey : "new-dive-page"
    property NavigatorRoute route: null
    property NewDivePageState state: null
    property EditorStepHost stepHost: null

    readonly property bool wide: width >= 1100
    readonly property string level: state ? state.logLevel : "basic"
    readonly property bool extras: level !== "basic"
    readonly property bool professional: level === "professional"
    readonly property bool viewMode: state !== null && state.readOnly
    readonly property real leftPaneWidth: {
        const w = width
        if (w <= 0) return 0
        let left = Math.max(480, Math.min(600, 0.46 * w))
        if (w - left < 360) left = w - 5 * w / 12
        return left
    }

    // A readable line length for the form when it has the window to itself.
    readonly property real formMaxWidth: 760

    focus: true
    implicitWidth: 900
    implicitHeight: 700

    Connections {
        target: root.state
        function onCloseRequested(saved) { if (root.route) root.route.close(saved) }
    }

    Keys.onEscapePressed: (event) => {
        if (root.state && root.state.dialogKey !== "") root.state.answerDialog("")
        else if (root.state) root.state.requestDismiss()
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
                    objectName: "dive-title"
                    Layout.fillWidth: true
                    text: root.state ? Copy.t(root.state.titleKey) : ""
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
                    text: root.state ? (root.state.hearted ? "\u2665 " : "\u2661 ") + root.state.heartCount : ""
                    enabled: root.state !== null && !root.state.loading
                    ToolTip.visible: hovered
                    ToolTip.text: root.state && root.state.heartCount > 0
                                  ? Copy.t("nHearts", {count: root.state.heartCount}) : Copy.t("diveHeart")
                    onClicked: root.state.toggleHeart()
                }
                PelarButton {
                    objectName: "dive-copy-previous-icon"
                    visible: root.state !== null && root.state.canCopyPrevious
                    variant: "tonal"
                    text: "\u29C9"
                    enabled: root.state !== null && !root.state.saving && !root.state.loading
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("copyPreviousDive")
                    Accessible.name: Copy.t("copyPreviousDive")
                    onClicked: root.state.copyFromPrevious()
                }
                BusyIndicator {
                    objectName: root.state ? root.state.loadChromeKey : ""
                    visible: root.state !== null && root.state.showLoadChrome
                    running: visible
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                }
                PelarSheetCloseButton {
                    objectName: "new-dive-close"
                    route: root.route
                }
            }
            Text {
                objectName: "dive-heart-names"
                visible: text !== ""
                Layout.fillWidth: true
                text: root.state ? root.state.heartNamesLine : ""
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.Wrap
            }
            ProgressBar {
                objectName: root.state ? root.state.loadChromeKey + "-bar" : ""
                visible: root.state !== null && root.state.showLoadChrome
                indeterminate: true
                Layout.fillWidth: true
            }
            Text {
                visible: root.state !== null && root.state.saving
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
                visible: root.state !== null && root.state.loadFailed
                title: Copy.t("diveLoadFailedTitle")
                body: root.state ? Copy.t(root.state.loadFailedBodyKey) : ""
                retryKey: "dive-load-retry"
                onRetry: root.state.retryLoad()
            }
            DiveEditorPanel {
                objectName: "dive-offline-copy"
                visible: root.state !== null && root.state.offlineCopyShown
                title: Copy.t("diveOfflineCopyTitle")
                body: root.state ? Copy.t(root.state.offlineCopyBodyKey) : ""
                retryKey: root.state && !root.state.hasUnsavedEditsNow ? "dive-offline-copy-retry" : ""
                retryEnabled: root.state !== null && !root.state.saving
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
                // Shown once a section puts something into it.
                visible: root.wide && mediaPaneColumn.implicitHeight > 0
                Layout.preferredWidth: root.leftPaneWidth
                Layout.fillHeight: true
                contentHeight: mediaPaneColumn.implicitHeight
                clip: true
                ColumnLayout {
                    id: mediaPaneColumn
                    x: AppTheme.spaceL
                    width: mediaPane.width - AppTheme.spaceL
                    spacing: AppTheme.spaceM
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
                        visible: !root.wide && root.state !== null && root.state.heroReference !== ""
                        Layout.fillWidth: true
                        Layout.preferredHeight: MediaViews.heroOpenHeight(root.height,
                                                                          root.state && root.state.isEditing ? 0.6 : 0.25)
                        photo: Component {
                            MediaThumb { reference: root.state ? root.state.heroReference : "" }
                        }
                        hasPrevious: root.state !== null && root.state.heroSteps
                        hasNext: hasPrevious
                        onPrevious: root.state.stepHero(-1)
                        onNext: root.state.stepHero(1)
                    }

                    ColumnLayout {
                        id: form
                        objectName: "dive-form"
                        // While the early photo loads (at most 700 ms) the form waits below it.
                        visible: root.state !== null && !root.state.formHeld
                        enabled: root.state !== null && root.state.formEnabled
                        Layout.fillWidth: true
                        Layout.maximumWidth: mediaPane.visible ? Number.POSITIVE_INFINITY : root.formMaxWidth
                        Layout.alignment: mediaPane.visible ? Qt.AlignLeft : Qt.AlignHCenter
                        Layout.leftMargin: mediaPane.visible ? 0 : AppTheme.spaceL
                        Layout.rightMargin: AppTheme.spaceL
                        spacing: AppTheme.spaceM

                        Text {
                            objectName: "shared-dive-hint"
                            visible: root.viewMode
                            Layout.fillWidth: true
                            text: root.state ? Copy.t("sharedDiveHint", {name: root.state.ownerName}) : ""
                            font: AppTheme.bodyMedium
                            color: AppTheme.surfaces.textMuted
                            wrapMode: Text.Wrap
                        }

                        DiveEditorGroup {
                            objectName: "dive-main-group"
                            Text {
                                objectName: "dive-number"
                                Layout.fillWidth: true
                                text: root.state ? root.state.numberLine : ""
                                font: AppTheme.titleMedium
                                color: AppTheme.colors.text
                                wrapMode: Text.Wrap
                            }
                            Loader {
                                Layout.fillWidth: true
                                active: root.state !== null && root.state.section("profile") !== null
                                sourceComponent: DiveImportRows { profile: root.state.section("profile") }
                            }
                            PelarButton {
                                objectName: "dive-copy-previous"
                                visible: root.state !== null && root.state.canCopyPrevious
                                variant: "text"
                                text: Copy.t("copyPreviousDive")
                                enabled: root.state !== null && !root.state.saving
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
                                active: root.state !== null
                                sourceComponent: DiveCatalogTripField {
                                    section: root.state.section("catalog")
                                    enabled: root.state.formEnabled
                                }
                            }
                            Loader { objectName: "dive-slot-place"; Layout.fillWidth: true; active: root.state !== null
                                sourceComponent: Component { DivePlaceView { place: root.state.section("place") } } }
                            RowLayout {
                                objectName: "dive-when"
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                DiveEditorField {
                                    key: "dive-date"
                                    label: Copy.t("diveDateTime")
                                    value: root.state ? Qt.formatDate(root.state.startedAt, "yyyy-MM-dd") : ""
                                    onFocusLost: root.state.setStartDate(field.text)
                                    onSubmitted: root.state.setStartDate(field.text)
                                }
                                DiveEditorField {
                                    key: "dive-time"
                                    Layout.preferredWidth: 120
                                    Layout.fillWidth: false
                                    label: " "
                                    value: root.state ? Qt.formatTime(root.state.startedAt, "HH:mm") : ""
                                    onFocusLost: root.state.setStartTime(field.text)
                                    onSubmitted: root.state.setStartTime(field.text)
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                DiveEditorField {
                                    key: "dive-depth"
                                    label: Copy.t("maxDepth") + " (" + (root.state ? root.state.depthUnit : "") + ")"
                                    value: root.state ? root.state.depth : ""
                                    onEdited: (text) => root.state.depth = text
                                    onSubmitted: root.state.saveFromView()
                                }
                                DiveEditorField {
                                    key: "dive-duration"
                                    label: Copy.t("durationMin")
                                    value: root.state ? root.state.minutes : ""
                                    onEdited: (text) => root.state.minutes = text
                                    onSubmitted: root.state.saveFromView()
                                }
                            }
                            DiveEditorField {
                                key: "dive-mean-depth"
                                visible: root.professional
                                label: Copy.t("avgDepth") + " (" + (root.state ? root.state.depthUnit : "") + ")"
                                value: root.state ? root.state.meanDepth : ""
                                onEdited: (text) => root.state.meanDepth = text
                                onSubmitted: root.state.saveFromView()
                            }
                            DiveEditorField {
                                key: "dive-stop"
                                visible: root.extras
                                label: Copy.t("stopTimeMin")
                                value: root.state ? root.state.stop : ""
                                onEdited: (text) => root.state.stop = text
                                onSubmitted: root.state.saveFromView()
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                CheckBox {
                                    // The box itself is drawn in the base colour: the theme's, not the light default.
                                    palette.base: AppTheme.colors.surface
                                    palette.text: AppTheme.colors.text
                                    objectName: "dive-repetitive"
                                    text: Copy.t("diveRepetitive")
                                    checked: root.state !== null && root.state.repetitive
                                    enabled: root.state !== null && root.state.previewSettled
                                    font: AppTheme.bodyMedium
                                    palette.windowText: AppTheme.colors.text
                                    onToggled: root.state.repetitive = checked
                                }
                                DiveEditorField {
                                    key: "dive-si"
                                    visible: root.state !== null && root.state.repetitive
                                    label: Copy.t("siMin")
                                    value: root.state ? root.state.si : ""
                                    onEdited: (text) => root.state.si = text
                                    onSubmitted: root.state.saveFromView()
                                }
                            }
                            RowLayout {
                                objectName: "dive-repetitive-tip"
                                visible: root.state !== null && root.state.repetitiveTip !== ""
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: root.state ? root.state.repetitiveTip : ""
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
                                objectName: "dive-si-no-prior"
                                visible: root.state !== null && root.state.noPreviousDive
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
                                active: root.state !== null
                                sourceComponent: DiveCatalogCategoryField {
                                    section: root.state.section("catalog")
                                    enabled: root.state.formEnabled
                                }
                            }
                        }

                        ColumnLayout {
                            id: narrowProfile
                            Layout.fillWidth: true
                            Loader {
                                Layout.fillWidth: true
                                active: root.state !== null && root.state.section("profile") !== null
                                sourceComponent: DiveProfileSection { profile: root.state.section("profile") }
                            }
                        }

                        DiveEditorGroup {
                            objectName: "dive-buddy-group"
                            title: Copy.t("buddy")
                            Loader { objectName: "dive-slot-buddy"; Layout.fillWidth: true; active: root.state !== null
                                sourceComponent: Component { DiveBuddyView { buddy: root.state.section("buddy") } } }
                            Loader { objectName: "dive-slot-signing"; Layout.fillWidth: true; active: root.state !== null
                                sourceComponent: Component { DiveSigningView { signing: root.state.section("signing") } } }
                            Loader { objectName: "dive-slot-party"; Layout.fillWidth: true; visible: root.extras; active: root.state !== null
                                sourceComponent: Component { DivePartyView { party: root.state.section("party") } } }
                        }

                        ColumnLayout {
                            id: narrowMedia
                            Layout.fillWidth: true
                            Loader {
                                Layout.fillWidth: true
                                active: root.state !== null && root.state.section("media") !== null
                                sourceComponent: DiveMediaSection { media: root.state.section("media") }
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
                                value: root.state ? root.state.notes : ""
                                onEdited: (text) => root.state.notes = text
                            }
                            PelarButton {
                                objectName: "dive-marlofeen-note"
                                visible: root.state !== null && root.state.catalogNotes !== ""
                                         && root.state.notes.indexOf(root.state.catalogNotes) < 0
                                variant: "tonal"
                                iconName: "add"
                                text: Copy.t("marlofeenNote")
                                onClicked: root.state.appendCatalogNotes()
                            }
                        }

                        Loader {
                            objectName: "dive-slot-catalog"
                            Layout.fillWidth: true
                            visible: root.extras
                            active: root.state !== null
                            sourceComponent: DiveCatalogPanel {
                                section: root.state.section("catalog")
                                withTripAndCategory: false
                                enabledInput: root.state.formEnabled
                            }
                        }
                        Loader {
                            objectName: "dive-slot-conditions"
                            Layout.fillWidth: true
                            visible: root.extras
                            active: root.state !== null
                            sourceComponent: DiveConditionsPanel {
                                section: root.state.section("conditions")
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
                                active: root.state !== null
                                sourceComponent: DiveKitPanel {
                                    section: root.state.section("kit")
                                    enabledInput: root.state.formEnabled
                                }
                            }
                            Loader {
                                objectName: "dive-slot-tanks"
                                Layout.fillWidth: true
                                active: root.state !== null
                                sourceComponent: DiveTanksPanel {
                                    section: root.state.section("tanks")
                                    enabledInput: root.state.formEnabled
                                }
                            }
                        }
                        Loader {
                            Layout.fillWidth: true
                            visible: root.extras
                            active: root.state !== null && root.state.section("sightings") !== null
                            sourceComponent: DiveSightingSection { sightings: root.state.section("sightings") }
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
                                        selected: root.state !== null && root.state.visibility === modelData[0]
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
            busy: root.state !== null && root.state.saving
            error: root.state ? root.state.message : ""
            canSave: root.state !== null && root.state.canSave
            showSave: !root.viewMode
            hint: root.state && !root.viewMode ? Copy.t(root.state.visibilityHintKey) : ""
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
        stepsEnabled: root.state !== null && !root.state.saving
        nextTipKey: root.state && root.state.stepNewestFirst ? "diveStepNewerTip" : "diveStepOlderTip"
        previousTipKey: root.state && root.state.stepNewestFirst ? "diveStepOlderTip" : "diveStepNewerTip"
        onStep: (delta) => root.state.stepFromView(delta)
    }

    // The media and profile views move to the left pane in wide windows.
    states: State {
        when: root.wide
        ParentChange { target: narrowMedia; parent: mediaPaneColumn }
        ParentChange { target: narrowProfile; parent: mediaPaneColumn }
    }

    DiveEditorDialog {
        anchors.fill: parent
        state: root.state
    }
}
