pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Three short questions after the first steps: the uses, the log level and what next.
FocusScope {
    id: page
    objectName: "intent-wizard"
    required property IntentWizardState state
    property NavigatorRoute route: null
    focus: true

    readonly property var headings: [["intentStep1", "intentStep1Body"], ["intentStep2", "intentStep2Body"],
                                     ["intentStep3", "intentStep3Body"]]
    readonly property var backdrops: ["spotlight/log.jpg", "spotlight/globe.jpg", "spotlight/carry.jpg"]
    readonly property var icons: ({ log: "book", discover: "globe", horizon: "explore", life: "heart",
                                    import: "upload", basic: "tune", advanced: "store", professional: "insights",
                                    dive: "edit", globe: "globe" })
    readonly property var labelKeys: ({ use: "intentUse_", level: "intentLevel_", next: "intentNext_" })

    Connections {
        target: page.state
        function onCloseRequested(finished) { if (page.route) page.route.close(finished) }
    }
    Keys.onRightPressed: page.state.forward()
    Keys.onLeftPressed: page.state.backward()
    Keys.onEscapePressed: page.state.skip()
    Component.onCompleted: forceActiveFocus()

    OnboardingFrame {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        washKey: "intent-wash"
        washImages: Repeater {
            model: 3
            Image {
                required property int index
                anchors.fill: parent
                source: AppTheme.asset(page.backdrops[index])
                fillMode: Image.PreserveAspectCrop
                opacity: index === page.state.step ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: OnboardingLook.pageMs } }
            }
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: AppTheme.spaceS

            BrandLockup {
                Layout.alignment: Qt.AlignHCenter
                wordmarkHeight: OnboardingLook.brandHeight
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                horizontalAlignment: Text.AlignHCenter
                text: "Explore. Log. Remember."
            }
            PelarText {
                Layout.fillWidth: true
                role: "title"
                bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Copy.t("intentTitle")
            }
            Rectangle {
                objectName: "intent-step-" + page.state.step
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: stepColumn.implicitHeight + 2 * AppTheme.spaceL
                radius: OnboardingLook.boxRadius
                color: AppTheme.dark ? OnboardingLook.boxDark : OnboardingLook.boxLight
                Flickable {
                    anchors.fill: parent
                    anchors.margins: AppTheme.spaceL
                    contentHeight: stepColumn.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ColumnLayout {
                        id: stepColumn
                        width: parent.width
                        spacing: AppTheme.spaceS
                        PelarText {
                            Layout.fillWidth: true
                            role: "heading"
                            wrapMode: Text.WordWrap
                            text: Copy.t(page.headings[page.state.step][0])
                        }
                        PelarText {
                            Layout.fillWidth: true
                            role: "muted"
                            wrapMode: Text.WordWrap
                            text: Copy.t(page.headings[page.state.step][1])
                        }
                        Repeater {
                            model: page.state.choices
                            IntentChoiceTile {
                                required property string modelData
                                Layout.fillWidth: true
                                objectName: "intent-" + page.state.choicePrefix + "-" + modelData
                                text: Copy.t(page.labelKeys[page.state.choicePrefix] + modelData)
                                iconName: page.icons[modelData] || ""
                                several: page.state.several
                                selected: page.state.selectedMarks.indexOf("|" + modelData + "|") >= 0
                                onClicked: page.state.toggle(modelData)
                            }
                        }
                    }
                }
            }
            Row {
                objectName: "intent-dots"
                Layout.alignment: Qt.AlignHCenter
                spacing: AppTheme.spaceS
                Repeater {
                    model: 3
                    Rectangle {
                        required property int index
                        objectName: "intent-dot-" + index
                        readonly property bool current: index === page.state.step
                        anchors.verticalCenter: parent.verticalCenter
                        width: current ? OnboardingLook.dot : OnboardingLook.dotSmall
                        height: width
                        radius: width / 2
                        color: OnboardingLook.teal
                        opacity: current ? 1 : OnboardingLook.dotFade
                        Accessible.role: Accessible.Button
                        Accessible.name: (index + 1) + " / 3"
                        Accessible.onPressAction: page.state.goTo(index)
                        TapHandler { onTapped: page.state.goTo(parent.index) }
                    }
                }
            }
            PelarButton {
                objectName: "intent-continue"
                Layout.fillWidth: true
                ink: OnboardingLook.navy
                text: Copy.t(page.state.step === 2 ? "intentDone" : "intentContinue")
                onClicked: page.state.forward()
            }
            PelarButton {
                objectName: "intent-skip"
                Layout.fillWidth: true
                variant: "text"
                ink: AppTheme.surfaces.textMuted
                text: Copy.t("intentSkip")
                onClicked: page.state.skip()
            }
        }
    }
}
