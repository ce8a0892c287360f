pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The spotlight deck: a pager of feature cards with dots, or the news as a list.
FocusScope {
    id: page
    objectName: "spotlight-page"
    required property SpotlightPageState state
    property NavigatorRoute route: null
    focus: true

    Connections {
        target: page.state
        function onCloseRequested(finished) { if (page.route) page.route.close(finished) }
        function onMoveRequested(index) { pager.currentIndex = index }
    }

    // The cards' own heights by index: the pager asks for the tallest, so that the panel
    // shows a card whole wherever the window has the room.
    property var cardHeights: ({})
    readonly property real tallestCard: {
        let tallest = 0
        for (const i in cardHeights) tallest = Math.max(tallest, cardHeights[i])
        return tallest
    }
    function noteCardHeight(index, height) {
        if (cardHeights[index] === height) return
        const next = Object.assign({}, cardHeights)
        next[index] = height
        cardHeights = next
    }

    Keys.onRightPressed: page.state.step(1)
    Keys.onLeftPressed: page.state.step(-1)
    Keys.onEscapePressed: page.state.skip()
    Keys.onReturnPressed: page.state.primary()
    Keys.onEnterPressed: page.state.primary()
    Component.onCompleted: forceActiveFocus()

    OnboardingFrame {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        washed: page.state.pager
        washKey: "spotlight-wash"
        washImages: Repeater {
            model: page.state.pager ? page.state.items : []
            Image {
                required property var modelData
                required property int index
                readonly property real position: pager.width > 0 ? pager.contentX / pager.width : 0
                anchors.fill: parent
                source: AppTheme.asset(modelData.imageAsset)
                fillMode: Image.PreserveAspectCrop
                verticalAlignment: Image.AlignTop
                opacity: Math.max(0, Math.min(1, 1 - Math.abs(position - index)))
                visible: opacity > 0
            }
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 0

            BrandLockup {
                Layout.alignment: Qt.AlignHCenter
                wordmarkHeight: OnboardingLook.brandHeight
            }
            PelarText {
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceM
                role: "captionStrong"
                color: AppTheme.surfaces.textMuted
                letterSpacing: AppTheme.hairline
                horizontalAlignment: Text.AlignHCenter
                text: page.state.kicker
            }
            PelarText {
                objectName: "spotlight-title"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                role: "title"
                bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.state.title
            }

            RowLayout {
                visible: page.state.pager
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: AppTheme.spaceL
                Layout.minimumHeight: OnboardingLook.thumb + 4 * AppTheme.spaceXl
                Layout.preferredHeight: Math.max(Layout.minimumHeight, page.tallestCard)
                spacing: AppTheme.spaceXs
                PelarButton {
                    objectName: "spotlight-prev"
                    variant: "text"
                    iconName: "back"
                    text: ""
                    Accessible.name: Copy.t("back")
                    ToolTip.text: Copy.t("back")
                    ToolTip.visible: hovered
                    enabled: page.state.canGoBack
                    focusPolicy: Qt.NoFocus
                    onClicked: page.state.step(-1)
                }
                ListView {
                    id: pager
                    objectName: "spotlight-pager"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    orientation: ListView.Horizontal
                    clip: true
                    snapMode: ListView.SnapOneItem
                    highlightRangeMode: ListView.StrictlyEnforceRange
                    highlightMoveDuration: page.state.reduceMotion ? 0 : OnboardingLook.pageMs
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: !page.state.reduceMotion
                    keyNavigationEnabled: false
                    model: page.state.pager ? page.state.items : []
                    // Every card of a deck (six at most) is made, so that each has told its height.
                    cacheBuffer: Math.max(0, width * count)
                    onCurrentIndexChanged: page.state.settledOn(currentIndex)
                    delegate: SpotlightFeatureCard {
                        width: pager.width
                        height: pager.height
                        onWatch: (itemIndex) => page.state.openVideo(itemIndex)
                        onNaturalHeightChanged: page.noteCardHeight(index, naturalHeight)
                        Component.onCompleted: page.noteCardHeight(index, naturalHeight)
                    }
                }
                PelarButton {
                    objectName: "spotlight-next-chevron"
                    variant: "text"
                    lineIcon: ""
                    text: "\u203A"
                    Accessible.name: Copy.t("next")
                    ToolTip.text: Copy.t("next")
                    ToolTip.visible: hovered
                    focusPolicy: Qt.NoFocus
                    onClicked: page.state.step(1)
                }
            }

            ListView {
                objectName: "spotlight-list"
                visible: !page.state.pager
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: AppTheme.spaceL
                spacing: AppTheme.spaceM
                model: page.state.pager ? [] : page.state.items
                delegate: RowLayout {
                    id: newsRow
                    required property var modelData
                    objectName: "spotlight-row-" + modelData.id
                    width: ListView.view.width
                    spacing: AppTheme.spaceM
                    PelarText { text: newsRow.modelData.title; role: "strong"; Layout.fillWidth: true; wrapMode: Text.WordWrap }
                }
            }

            Row {
                objectName: "spotlight-dots"
                visible: page.state.pager
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: AppTheme.spaceM
                spacing: AppTheme.spaceS
                Repeater {
                    model: page.state.pager ? page.state.count : 0
                    Rectangle {
                        required property int index
                        objectName: "spotlight-dot-" + index
                        readonly property bool current: index === page.state.index
                        anchors.verticalCenter: parent.verticalCenter
                        width: current ? OnboardingLook.dot : OnboardingLook.dotSmall
                        height: width
                        radius: width / 2
                        color: OnboardingLook.teal
                        opacity: current ? 1 : OnboardingLook.dotFade
                        Accessible.role: Accessible.Button
                        Accessible.name: (index + 1) + " / " + page.state.count
                        Accessible.onPressAction: page.state.goTo(index)
                        TapHandler { onTapped: page.state.goTo(parent.index) }
                    }
                }
            }

            PelarButton {
                objectName: page.state.mainKey
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceL
                ink: OnboardingLook.navy
                text: page.state.mainLabel
                onClicked: page.state.primary()
            }
            PelarButton {
                objectName: page.state.secondaryKey
                visible: page.state.pager
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                variant: "text"
                ink: AppTheme.surfaces.textMuted
                text: page.state.secondaryLabel
                onClicked: page.state.skip()
            }
        }
    }
}
