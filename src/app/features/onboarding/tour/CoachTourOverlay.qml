import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The coach tour: the window dimmed but for a hole around one control of the shell, and a
// card that explains it. Taps on the dimmed area do nothing.
FocusScope {
    id: overlay
    objectName: "coach-tour"
    required property CoachTourState state
    property NavigatorRoute route: null
    focus: true

    function measureSoon() { measureTimer.restart() }
    function measureNow() {
        const origin = overlay.mapToItem(null, 0, 0)
        overlay.state.measure(origin.x, origin.y, overlay.width, overlay.height)
    }

    Connections {
        target: overlay.state
        function onCloseRequested(finished) { if (overlay.route) overlay.route.close(finished) }
        function onMeasureRequested() { overlay.measureSoon() }
        // The step's main button keeps the keyboard, so Enter moves on.
        function onStepChanged() { forward.forceActiveFocus() }
    }
    // After the frame that follows a change, so that the targets are laid out.
    Timer {
        id: measureTimer
        interval: 1
        onTriggered: overlay.measureNow()
    }
    onWidthChanged: measureSoon()
    onHeightChanged: measureSoon()
    Component.onCompleted: { measureSoon(); forward.forceActiveFocus() }
    Keys.onEscapePressed: overlay.state.skip()

    Canvas {
        id: scrim
        objectName: "coach-tour-scrim"
        anchors.fill: parent
        readonly property rect hole: overlay.state.hole
        readonly property bool holed: overlay.state.hasHole
        onHoleChanged: requestPaint()
        onHoledChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = OnboardingLook.scrim
            ctx.fillRect(0, 0, width, height)
            if (!holed) return
            const r = OnboardingLook.ringRadius
            ctx.globalCompositeOperation = "destination-out"
            ctx.fillStyle = OnboardingLook.navy
            ctx.beginPath()
            ctx.roundedRect(hole.x, hole.y, hole.width, hole.height, r, r)
            ctx.fill()
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        objectName: "coach-tour-target-" + overlay.state.stepId
        visible: overlay.state.hasHole
        x: overlay.state.hole.x
        y: overlay.state.hole.y
        width: overlay.state.hole.width
        height: overlay.state.hole.height
        radius: OnboardingLook.ringRadius
        color: "transparent"
        border.color: OnboardingLook.teal
        border.width: OnboardingLook.ringWidth
    }

    Rectangle {
        id: card
        objectName: "coach-tour-step-" + overlay.state.stepId
        x: overlay.state.cardLeft
        y: overlay.state.cardTop
        width: overlay.state.cardWidth
        height: cardColumn.implicitHeight + 2 * AppTheme.spaceL
        radius: OnboardingLook.tourCardRadius
        color: AppTheme.surfaces.panelFill
        border.color: Qt.alpha(OnboardingLook.teal, 0.6)
        border.width: AppTheme.hairline

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: AppTheme.spaceL
            spacing: AppTheme.spaceS
            PelarText {
                objectName: "coach-tour-progress"
                role: "captionStrong"
                color: AppTheme.surfaces.textMuted
                text: Copy.t("coachTourProgress", { n: overlay.state.index + 1, total: overlay.state.total })
            }
            PelarText {
                objectName: "coach-tour-title"
                Layout.fillWidth: true
                role: "subtitle"
                bold: true
                wrapMode: Text.WordWrap
                text: Copy.t(overlay.state.titleKey)
            }
            PelarText {
                objectName: "coach-tour-body"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                lineHeight: OnboardingLook.tourLines
                text: Copy.t(overlay.state.bodyKey)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                PelarButton {
                    objectName: "coach-tour-skip"
                    variant: "text"
                    text: Copy.t("spotlightSkip")
                    onClicked: overlay.state.skip()
                }
                Item { Layout.fillWidth: true }
                PelarButton {
                    objectName: "coach-tour-back"
                    visible: overlay.state.index > 0
                    variant: "text"
                    text: Copy.t("back")
                    onClicked: overlay.state.back()
                }
                PelarButton {
                    id: forward
                    objectName: overlay.state.last ? "coach-tour-done" : "coach-tour-next"
                    ink: OnboardingLook.navy
                    text: Copy.t(overlay.state.last ? "coachTourDone" : "spotlightNext")
                    onClicked: overlay.state.next()
                }
            }
        }
    }
}
