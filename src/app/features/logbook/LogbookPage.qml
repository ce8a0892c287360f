import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelarvinde

// The logbook: a pinned toolbar (search, tabs, sort, source and summary), the load
// status, the tip cards and the rows of the selected tab. Embeds in any parent item.
FocusScope {
    id: page
    required property LogbookPageState state
    // The shell counts up when the logbook is chosen again: back to the top.
    property int scrollToTopTick: 0
    readonly property bool compact: width < 720
    readonly property int rowGap: compact ? 4 : 8
    readonly property int toolbarHeight: 116
    // The rows scroll under the pinned toolbar: at rest they start below it, and as they
    // pass under it they fade out from its bottom up to about the top of the tab strip.
    readonly property int listTop: toolbarHeight + 4
    // The top of the tab strip within the list's view, where a row under the toolbar is gone.
    readonly property real sectionBarTop: {
        void (toolbar.y + tabStripBox.y + list.y)
        const top = tabStripBox.mapToItem(list, 0, 0).y
        return top >= 8 ? top : 52
    }
    property bool searchOpen: false
    readonly property bool searchShown: !compact || searchOpen
    readonly property bool catalogTab: page.state.tab === 1 || page.state.tab === page.state.operatorsTab
                                       || page.state.tab === page.state.categoriesTab
    readonly property var model: page.state.tab === page.state.mediaTab ? page.state.media.rows
                               : page.state.tab === 1 ? page.state.catalogTabs.tripRows
                               : page.state.tab === page.state.operatorsTab ? page.state.catalogTabs.schoolRows
                               : page.state.tab === page.state.categoriesTab ? page.state.catalogTabs.categoryRows
                               : state.tab === 4 ? state.groups.rows
                               : state.tab === 3 ? state.buddies.rows
                               : state.tab === 2 ? state.siteRows : state.diveRows

    readonly property var tabsBeforeGroups: [
        { tab: 0, key: "logbook-tab-dives", label: "dives" },
        { tab: 1, key: "logbook-tab-trips", label: "logbookTabTrips" },
        { tab: 2, key: "logbook-tab-sites", label: "logbookTabSites" },
        { tab: 3, key: "logbook-tab-buddies", label: "buddies" }
    ]
    readonly property var tabsWithoutGroups: tabsBeforeGroups
    readonly property var tabsWithGroups: tabsBeforeGroups.concat([{ tab: 4, key: "logbook-tab-groups", label: "groupsTab" }])
    // The tabs after the groups; their positions follow the groups switch.
    readonly property var tabsAfterGroups: [
        { tab: page.state.mediaTab, key: "logbook-tab-media", label: "logbookTabMedia" },
        { tab: page.state.operatorsTab, key: "logbook-tab-operators", label: "logbookSchools" },
        { tab: page.state.categoriesTab, key: "logbook-tab-categories", label: "logbookTabCategories" }
    ]

    readonly property bool offersSmartDiveGroupHere: page.state.tab === 0 && !page.state.showShared
                                                     && page.state.offersSmartDiveGroup
    readonly property bool offersSlideshowHere: page.state.offersSlideshow && page.state.tab !== 3
    // The tools menu of a compact window, in the order the wide layout shows them.
    readonly property var toolEntries: {
        const out = []
        if (page.offersSmartDiveGroupHere)
            out.push({ value: "smart-group", key: "logbook-smart-dive-group", label: "smartDiveGroup" })
        if (page.offersSlideshowHere) out.push({ value: "slideshow", key: "logbook-slideshow", label: "slideshow" })
        if (page.state.offersPrint) out.push({ value: "print", key: "logbook-print", label: "morePrint" })
        return out
    }

    objectName: "logbook-page"
    clip: true
    onCompactChanged: Qt.callLater(page.reportScroll)
    // The state words its rows for the width the page has.
    Binding {
        target: page.state
        property: "compact"
        value: page.compact
    }

    function focusSearch() {
        if (compact) searchOpen = true
        searchField.forceActiveFocus()
        searchField.selectAll()
    }
    function focusList() { page.focusListItself() }
    onScrollToTopTickChanged: scrollToTop()
    function scrollToTop() {
        scrollAnimation.stop()
        topAnimation.to = list.originY
        topAnimation.start()
    }
    // A dive row's action by name.
    function runDiveAction(diveId, name) {
        if (name === "profile") page.state.openProfile(diveId)
        else if (name === "heart") page.state.toggleHeart(diveId)
        else if (name === "route") page.state.routeDive(diveId)
        else if (name === "send") page.state.sendToBuddy(diveId)
        else if (name === "view") page.state.viewDive(diveId)
        else if (name === "edit") page.state.editDive(diveId)
        else if (name === "delete") page.state.askDeleteDive(diveId)
        else if (name === "print") page.state.printDive(diveId)
        else if (name === "share") page.state.openStoryCard(diveId)
    }

    // A site row's action by name.
    function runSiteAction(siteId, name) {
        if (name === "route") page.state.routeSite(siteId)
        else if (name === "slideshow") page.state.slideshowSite(siteId)
        else if (name === "print") page.state.printSite(siteId)
        else if (name === "suggest") page.state.suggestSite(siteId)
        else if (name === "edit") page.state.editSite(siteId)
        else if (name === "delete") page.state.askDeleteSite(siteId)
    }

    function runTool(value) {
        if (value === "smart-group") page.state.openSmartDiveGroup()
        else if (value === "slideshow") page.state.slideshowLogbook()
        else if (value === "print") page.state.printLogbook()
    }

    // A row's own action: a buddy opens in its editor.
    function activateRow(index, open) {
        if (page.state.tab === page.state.mediaTab) {
            page.state.media.activate(index)
            return
        }
        if (page.catalogTab) {
            page.state.catalogTabs.activate(index)
            return
        }
        if (page.state.tab === 4) {
            page.state.groups.activate(index)
            return
        }
        if (page.state.tab !== 3) {
            page.state.activateRow(index, open === true)
            return
        }
        page.state.buddies.activate(index)
    }

    // A row's buttons by keyboard: the arrows pick the row, Right or Tab steps into its
    // buttons and along them, Left or Shift+Tab back, Escape, Up or Down return to the list.
    // Found by walking the row, so that every row kind offers all it shows.
    function rowButtons(row) {
        const out = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible) continue
                if (child instanceof T.AbstractButton) {
                    if (child.enabled && child.width > 0) out.push(child)
                } else {
                    walk(child)
                }
            }
        }
        if (row) walk(row)
        return out
    }
    function rowOf(delegate) { return delegate && delegate.item !== undefined ? delegate.item : null }
    // The list's row that holds the focused control, or none; a row that holds the focus
    // itself holds no control.
    function focusedDelegate() {
        const focused = page.Window.activeFocusItem
        for (let at = focused; at; at = at.parent)
            if (at.parent === list.contentItem) return at === focused || page.rowOf(at) === focused ? null : at
        return null
    }
    // The row the arrows chose takes the focus from the list, when it is a row that does.
    function focusCurrentRow() {
        const row = page.rowOf(list.currentItem)
        if (row && row.takesRowFocus === true && list.activeFocus && !row.activeFocus)
            row.forceActiveFocus(Qt.TabFocusReason)
    }
    function stepRowButton(forward) {
        const holder = page.focusedDelegate()
        const buttons = page.rowButtons(page.rowOf(holder ?? list.currentItem))
        const at = buttons.findIndex((button) => button.activeFocus)
        if (at < 0) {
            if (!forward || buttons.length === 0) return false
            buttons[0].forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        if (holder) list.currentIndex = holder.index
        const next = at + (forward ? 1 : -1)
        if (next < 0) {
            page.focusListItself()
            return true
        }
        if (next >= buttons.length) return false
        buttons[next].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }
    // The list at its chosen row, not the row button it would hand its focus back to.
    function focusListItself() {
        list.forceActiveFocus(Qt.TabFocusReason)
        for (let at = page.Window.activeFocusItem; at && at !== list; at = at.parent)
            at.focus = false
        list.forceActiveFocus(Qt.TabFocusReason)
        page.focusCurrentRow()
    }
    // Tab past the last button goes on to the control after the list, not into other rows.
    function leaveList() {
        const inside = (item) => {
            for (let at = item; at; at = at.parent)
                if (at === list) return true
            return false
        }
        let next = list.nextItemInFocusChain(true)
        for (let guard = 0; next && inside(next) && guard < 1000; ++guard)
            next = next.nextItemInFocusChain(true)
        if (next && !inside(next)) next.forceActiveFocus(Qt.TabFocusReason)
    }

    // The list's scrolling folds the home view's globe band on a compact window.
    function reportScroll() {
        if (!page.state.shown) return
        const extent = Math.max(0, list.contentHeight - list.height)
        page.state.reportListScroll(extent, list.contentY - list.originY,
                                    page.Window.height > 0 ? page.Window.height : page.height, list.height)
    }
    // A built row goes to 12 % from the top of what the toolbar leaves in view; one not
    // built yet is reached by its index.
    function scrollToRow(row) {
        if (row < 0 || row >= list.count) return
        const item = list.itemAtIndex(row)
        const wanted = item ? item.y - page.listTop - (list.height - page.listTop) * 0.12 : list.originY + row * 88
        const top = list.originY
        const bottom = top + Math.max(0, list.contentHeight - list.height)
        scrollAnimation.stop()
        scrollAnimation.to = Math.max(top, Math.min(bottom, wanted))
        scrollAnimation.start()
    }
    Connections {
        target: page.state
        function onScrollToRowRequested(row) { Qt.callLater(page.scrollToRow, row) }
        function onShownChanged() { Qt.callLater(page.reportScroll) }
    }
    NumberAnimation {
        id: topAnimation
        target: list
        property: "contentY"
        duration: 350
        easing.type: Easing.OutCubic
        // Rows built on the way up move the list's top (their heights were estimates).
        onFinished: if (list.contentY !== list.originY) list.contentY = list.originY
    }
    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 240
        easing.type: Easing.OutCubic
    }

    // The page's own ground, so that its panels read the same over any parent.
    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    Shortcut {
        sequences: [StandardKey.Find, "/"]
        enabled: page.visible
        onActivated: page.focusSearch()
    }
    // The desktop's pull to refresh.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: page.visible
        onActivated: page.state.reload()
    }

    Rectangle {
        objectName: "logbook-busy-bar"
        visible: page.state.loading
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 3
        color: AppTheme.surfaces.accent
        z: 3
    }

    // The pinned toolbar.
    ColumnLayout {
        id: toolbar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        anchors.leftMargin: page.compact ? AppTheme.spaceS : AppTheme.spaceL
        anchors.rightMargin: anchors.leftMargin
        anchors.topMargin: AppTheme.spaceS
        height: page.toolbarHeight - AppTheme.spaceS
        spacing: 4
        z: 2

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: AppTheme.controlHeight
            spacing: 6

            PelarButton {
                objectName: "logbook-search-expand"
                visible: page.compact && !page.searchOpen
                variant: "tonal"
                lineIcon: "search"
                text: ""
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("search")
                Accessible.name: Copy.t("search")
                onClicked: page.focusSearch()
            }
            PelarButton {
                objectName: "logbook-search-collapse"
                visible: page.compact && page.searchOpen
                variant: "text"
                text: "\u2190"
                Accessible.name: Copy.t("back")
                onClicked: { page.state.clearSearch(); page.searchOpen = false; page.focusList() }
            }
            GlassPanel {
                visible: page.searchShown
                Layout.fillWidth: true
                Layout.preferredHeight: AppTheme.controlHeight
                borderRadius: AppTheme.controlRadius
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: AppTheme.spaceS
                    anchors.rightMargin: 4
                    spacing: 4
                    LineIcon { name: "search"; size: AppTheme.iconMedium; color: AppTheme.surfaces.textMuted }
                    PelarTextField {
                        id: searchField
                        objectName: "logbook-search"
                        Layout.fillWidth: true
                        // The glass panel around it is the frame.
                        background: null
                        font: AppTheme.bodyMedium
                        color: AppTheme.surfaces.textStrong
                        placeholderText: page.state.searchHint
                        placeholderTextColor: AppTheme.surfaces.textMuted
                        text: page.state.searchText
                        onTextEdited: page.state.searchText = text
                        Keys.onEscapePressed: {
                            page.state.clearSearch()
                            if (page.compact) page.searchOpen = false
                            page.focusList()
                        }
                        Keys.onDownPressed: page.focusList()
                        Keys.onReturnPressed: page.focusList()
                        Keys.onEnterPressed: page.focusList()
                    }
                    PelarButton {
                        objectName: "logbook-search-clear"
                        visible: page.state.searchText !== ""
                        variant: "text"
                        iconName: "close"
                        text: ""
                        implicitHeight: AppTheme.compactControlHeight
                        Accessible.name: Copy.t("clear")
                        onClicked: {
                            page.state.clearSearch()
                            if (page.compact) page.searchOpen = false
                        }
                    }
                }
            }
            Item { visible: !page.searchShown; Layout.fillWidth: true }
            // The smart grouping: into trips on the trips tab, into trips and categories on the dives tab.
            PelarButton {
                objectName: "logbook-trip-smart"
                visible: page.state.tab === 1 && page.state.offersSmartTrip && (page.searchShown ? !page.compact : true)
                variant: "tonal"
                lineIcon: "sailing"
                text: ""
                Accessible.name: Copy.t("smartTripTooltip")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("smartTripTooltip")
                onClicked: page.state.openSmartTrip()
            }
            // What the selected tab can add: new records, join codes.
            Repeater {
                model: page.searchShown && page.compact ? [] : page.state.addActions
                delegate: PelarButton {
                    id: addButton
                    required property var modelData
                    objectName: addButton.modelData.key
                    variant: "tonal"
                    lineIcon: addButton.modelData.icon
                    text: ""
                    Accessible.name: Copy.t(addButton.modelData.tip)
                    ToolTip.visible: addButton.hovered
                    ToolTip.text: Copy.t(addButton.modelData.tip)
                }
                onItemAdded: (index, item) => item.clicked.connect(() => page.state.runAddAction(item.objectName))
            }
            PelarButton {
                objectName: page.compact ? "" : "logbook-smart-dive-group"
                visible: !page.compact && page.offersSmartDiveGroupHere
                variant: "tonal"
                lineIcon: "label"
                text: ""
                Accessible.name: Copy.t("smartDiveGroupTooltip")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("smartDiveGroupTooltip")
                onClicked: page.state.openSmartDiveGroup()
            }
            PelarButton {
                objectName: page.compact ? "" : "logbook-slideshow"
                visible: !page.compact && page.offersSlideshowHere
                variant: "tonal"
                lineIcon: "slideshow"
                text: ""
                Accessible.name: Copy.t("slideshow")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("slideshow")
                onClicked: page.state.slideshowLogbook()
            }
            PelarButton {
                objectName: page.compact ? "" : "logbook-print"
                visible: !page.compact && page.state.offersPrint
                variant: "tonal"
                lineIcon: "print"
                text: ""
                Accessible.name: Copy.t("morePrint")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("morePrint")
                onClicked: page.state.printLogbook()
            }
            // A compact window folds the tools into one menu.
            PelarButton {
                id: toolsButton
                objectName: "logbook-toolbar-more"
                visible: page.compact && !page.searchOpen && page.toolEntries.length > 0
                variant: "tonal"
                lineIcon: "moreVert"
                text: ""
                Accessible.name: Copy.gen.navMore
                ToolTip.visible: hovered
                ToolTip.text: Copy.gen.navMore
                onClicked: toolsMenu.popupBelow(toolsButton, false)
                PelarMenu {
                    id: toolsMenu
                    Repeater {
                        model: page.compact ? page.toolEntries : []
                        PelarMenuItem {
                            id: toolEntry
                            required property var modelData
                            objectName: toolEntry.modelData.key
                            text: Copy.t(toolEntry.modelData.label)
                            onTriggered: page.runTool(toolEntry.modelData.value)
                        }
                    }
                }
            }
            PelarButton {
                objectName: "logbook-reload"
                visible: page.searchShown ? !page.compact : true
                enabled: !page.state.loading
                variant: "tonal"
                lineIcon: "refresh"
                text: ""
                Accessible.name: Copy.t("logbookReload")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("logbookReload")
                onClicked: page.state.reload()
            }
            PelarButton {
                objectName: "logbook-sort"
                visible: page.searchShown ? !page.compact : true
                variant: "tonal"
                iconName: page.state.sortDown ? "down" : "up"
                text: page.compact ? "" : page.state.sortLabel
                textPixelSize: 12
                Accessible.name: page.state.sortLabel
                ToolTip.visible: hovered && page.compact
                ToolTip.text: page.state.sortLabel
                onClicked: page.state.toggleSort()
            }
        }

        Item {
            id: tabStripBox
            Layout.fillWidth: true
            Layout.preferredHeight: AppTheme.compactControlHeight

            Flickable {
                id: tabStrip
                objectName: "logbook-tabs"
                anchors.fill: parent
                contentWidth: tabRow.width + 28
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                readonly property real scrollExtent: Math.max(0, contentWidth - width)
                readonly property bool overflowsRight: scrollExtent > 8 && contentX < scrollExtent - 8
                // A tab reached by the keyboard slides into view, clear of the fade at the end.
                function reveal(tab: Item) {
                    if (tab.x < contentX)
                        contentX = tab.x
                    else if (tab.x + tab.width > contentX + width - moreTabs.width)
                        contentX = Math.min(scrollExtent, tab.x + tab.width - width + moreTabs.width)
                }
                Row {
                    id: tabRow
                    spacing: 4
                    Repeater {
                        model: (page.state.groupsShown ? page.tabsWithGroups : page.tabsWithoutGroups).concat(page.tabsAfterGroups)
                        delegate: PelarTabButton {
                            id: tabButton
                            required property var modelData
                            selected: page.state.tab === tabButton.modelData.tab
                            readonly property string count: tabButton.selected && page.catalogTab ? page.state.catalogTabCount
                                                          : tabButton.modelData.tab === 0 ? page.state.diveTabCount
                                                          : tabButton.modelData.tab === page.state.mediaTab ? page.state.media.countText
                                                          : tabButton.modelData.tab === 4 ? page.state.groups.countText
                                                          : tabButton.modelData.tab === 3 ? page.state.buddies.countText
                                                                                 : page.state.siteTabCount
                            objectName: tabButton.modelData.key
                            implicitHeight: AppTheme.compactControlHeight
                            text: Copy.t(tabButton.modelData.label)
                            textPixelSize: 13
                            background: Rectangle {
                                radius: AppTheme.controlRadius
                                color: tabButton.selected ? Qt.alpha(AppTheme.surfaces.accent, 0.28)
                                                          : AppTheme.surfaces.chipFill
                                border.width: tabButton.visualFocus ? 1 : 0
                                border.color: AppTheme.surfaces.accent
                            }
                            contentItem: Row {
                                spacing: 6
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: Copy.t(tabButton.modelData.label)
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: tabButton.selected ? AppTheme.surfaces.accent : AppTheme.surfaces.textStrong
                                }
                                Rectangle {
                                    objectName: tabButton.modelData.key + "-count"
                                    visible: tabButton.selected && tabButton.count !== ""
                                    anchors.verticalCenter: parent.verticalCenter
                                    radius: height / 2
                                    height: 18
                                    width: Math.max(height, children[0].implicitWidth + 10)
                                    color: AppTheme.surfaces.accent
                                    readonly property string text: tabButton.count
                                    // No id inside the deferred content item: one would build it at once.
                                    Text {
                                        textFormat: Text.PlainText
                                        anchors.centerIn: parent
                                        text: tabButton.count
                                        font.pixelSize: 11
                                        font.bold: true
                                        color: "white"
                                    }
                                }
                            }
                            onClicked: () => page.state.tab = tabButton.modelData.tab
                            onActiveFocusChanged: if (activeFocus) tabStrip.reveal(tabButton)
                        }
                    }
                }
            }

            // More tabs lie to the right; the fade takes no clicks, the tabs under it do.
            Rectangle {
                id: moreTabs
                objectName: "logbook-tabs-more"
                visible: tabStrip.overflowsRight
                anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
                width: AppTheme.spaceXxl
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.alpha(AppTheme.colors.background, 0) }
                    GradientStop { position: 1; color: Qt.alpha(AppTheme.colors.background, 0.92) }
                }
                LineIcon {
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    name: "chevronRight"
                    size: AppTheme.iconMedium
                    color: AppTheme.surfaces.accent
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            spacing: AppTheme.spaceS
            Row {
                objectName: "logbook-source"
                visible: page.state.tab === 0
                spacing: 0
                Repeater {
                    model: [
                        { key: "logbook-source-mine", label: "logbookMyDives", shared: false },
                        { key: "logbook-source-shared", label: "logbookFromBuddies", shared: true }
                    ]
                    delegate: PelarTabButton {
                        required property var modelData
                        selected: page.state.showShared === modelData.shared
                        objectName: modelData.key
                        implicitHeight: 28
                        text: Copy.t(modelData.label)
                        textPixelSize: 12
                        textWeight: Font.Bold
                        onClicked: page.state.showShared = modelData.shared
                    }
                }
            }
            PelarText {
                objectName: "logbook-summary"
                Layout.fillWidth: true
                role: "caption"
                text: page.state.summary
                elide: Text.ElideRight
            }
        }
    }

    PelarListView {
        id: list
        objectName: "logbook-list"
        anchors { top: parent.top; left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors.leftMargin: toolbar.anchors.leftMargin
        // Another tab's rows come in without the rows kept for reuse: a kept row of one tab,
        // handed a row of another, would keep the look of its first tab. Handed over here
        // alone, not by a binding as well, which could hand them over first.
        Component.onCompleted: list.model = page.model
        Connections {
            target: page
            function onModelChanged() {
                list.reuseItems = false
                list.model = page.model
                list.reuseItems = true
            }
        }
        // Rows written over in place stand where a new list would: at the top.
        Connections {
            target: list.model
            ignoreUnknownSignals: true
            function onRewritten() { list.positionViewAtBeginning() }
        }
        // Always drawn while there is anything to scroll, not only while scrolling.
        T.ScrollBar.vertical: PelarScrollBar {
            objectName: "logbook-scrollbar"
            topInset: page.listTop
            topPadding: page.listTop
        }
        // The row the keyboard moves to stays clear of the toolbar above it.
        highlightRangeMode: ListView.ApplyRange
        preferredHighlightBegin: page.listTop
        preferredHighlightEnd: list.height
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightMoveDuration: 0
        currentIndex: -1
        cacheBuffer: 400
        reuseItems: true
        Accessible.role: Accessible.List
        Accessible.name: Copy.t(page.state.tab === 2 ? "logbookTabSites" : "dives")
        Keys.onReturnPressed: page.activateRow(currentIndex, true)
        Keys.onEnterPressed: page.activateRow(currentIndex, true)
        Keys.onSpacePressed: page.activateRow(currentIndex)
        Keys.onEscapePressed: {
            if (page.focusedDelegate()) page.focusListItself()
            else if (page.state.searchText !== "") page.state.clearSearch()
        }
        Keys.onRightPressed: (event) => { event.accepted = page.stepRowButton(true) || page.focusedDelegate() !== null }
        Keys.onLeftPressed: (event) => { event.accepted = page.stepRowButton(false) }
        Keys.onTabPressed: {
            if (!page.stepRowButton(true)) page.leaveList()
        }
        Keys.onBacktabPressed: (event) => { event.accepted = page.stepRowButton(false) }
        Keys.onUpPressed: (event) => {
            if (page.focusedDelegate()) page.focusListItself()
            event.accepted = false
        }
        Keys.onDownPressed: (event) => {
            if (page.focusedDelegate()) page.focusListItself()
            event.accepted = false
        }
        onActiveFocusChanged: {
            if (!activeFocus) return
            if (currentIndex < 0 && count > 0) currentIndex = 0
            else if (!page.focusedDelegate()) page.focusCurrentRow()
        }
        onCurrentItemChanged: if (activeFocus && !page.focusedDelegate()) page.focusCurrentRow()
        onModelChanged: currentIndex = -1
        onContentYChanged: Qt.callLater(page.reportScroll)
        onContentHeightChanged: Qt.callLater(page.reportScroll)
        onHeightChanged: Qt.callLater(page.reportScroll)

        // The scroll bar runs in the page's margin, clear of the rows.
        readonly property real rowWidth: width - Math.max(toolbar.anchors.rightMargin,
                                                          AppTheme.scrollBarThickness + AppTheme.spaceXs)

        // A list standing at its top keeps a header that grows (the load status, a tip)
        // in view; the list view itself would leave it scrolled off above.
        property real lastOriginY: 0
        onOriginYChanged: {
            if (!list.moving && !topAnimation.running && !scrollAnimation.running
                    && list.contentY <= list.lastOriginY + 1)
                list.contentY = list.originY
            list.lastOriginY = list.originY
        }

        // The header starts where the rows rest, below the toolbar.
        Binding {
            target: list.headerItem
            property: "topPadding"
            value: page.listTop
            when: list.headerItem !== null
        }
        header: Column {
            width: list.rowWidth
            spacing: 0
            FadeUnderHeader {
                width: parent.width
                transparentAt: page.sectionBarTop
                Column {
                    width: parent.width
                    LogbookLoadStatus {
                        width: parent.width
                        state: page.state
                    }
                    LogbookTipStrip {
                        width: parent.width
                        state: page.state
                    }
                }
            }
        }

        delegate: FadeUnderHeader {
            id: rowLoader
            required property int index
            required property var model
            // A row the list took away waits in the pool without its content, so that no
            // key of a row that went stays in the window.
            property bool pooled: false
            readonly property alias item: rowContent.item
            transparentAt: page.sectionBarTop
            ListView.onPooled: pooled = true
            ListView.onReused: pooled = false
            width: list.rowWidth

            Loader {
                id: rowContent
                active: !rowLoader.pooled
                width: rowLoader.width
                sourceComponent: rowLoader.model.kind === "trip" ? tripRow
                               : rowLoader.model.kind === "category" || rowLoader.model.kind === "operator" ? catalogRow
                               : rowLoader.model.kind === "header" ? headerRow
                               : rowLoader.model.kind === "adopt" ? adoptRow
                               : rowLoader.model.kind === "site" ? siteRow
                               : rowLoader.model.kind === "dive" ? diveRow
                               : rowLoader.model.kind === "media" ? mediaRow
                               : rowLoader.model.kind.startsWith("group") ? groupRow : buddyRow
                // Resting on a row fetches its detail ahead; leaving it first does not.
                HoverHandler {
                    onHoveredChanged: {
                        if (!hovered) page.state.cancelHover()
                        else if (rowLoader.model.kind === "dive") page.state.hoverDive(rowLoader.model.dive_id)
                        else if (rowLoader.model.kind === "site") page.state.hoverSite(rowLoader.model.site_id)
                    }
                }
                Component {
                    id: diveRow
                    LogbookDiveRow {
                        row: rowLoader.model
                        current: rowLoader.ListView.isCurrentItem
                        compact: page.compact
                        gap: page.rowGap
                        offersProfile: page.state.offersProfile
                        offersDelete: page.state.offersDelete
                        printable: page.state.offersPrint && page.state.divePrintable(rowLoader.model.dive_id)
                        offersStory: page.state.offersStory
                        onTapped: { list.currentIndex = rowLoader.index; page.state.activateRow(rowLoader.index) }
                        onBadgeTapped: (label) => page.state.searchText = label
                        onAction: (name) => page.runDiveAction(rowLoader.model.dive_id, name)
                    }
                }
                Component {
                    id: headerRow
                    LogbookGroupHeader {
                        row: rowLoader.model
                        current: rowLoader.ListView.isCurrentItem
                        onTapped: page.state.searchText = rowLoader.model.header_key
                    }
                }
                Component {
                    id: adoptRow
                    LogbookAdoptRow {
                        row: rowLoader.model
                        gap: page.rowGap
                        onAnswered: (accept) => page.state.resolveAdopt(rowLoader.model.adopt_id, accept)
                    }
                }
                Component {
                    id: buddyRow
                    LogbookBuddyRow {
                        row: rowLoader.model
                        tab: page.state.buddies
                        current: rowLoader.ListView.isCurrentItem
                        compact: page.compact
                        gap: page.rowGap
                        offersSlideshow: page.state.offersSlideshow
                        onSlideshowTapped: page.state.slideshowBuddy(rowLoader.model.itemId)
                    }
                }
                Component {
                    id: groupRow
                    GroupsTabRow {
                        row: rowLoader.model
                        tab: page.state.groups
                        current: rowLoader.ListView.isCurrentItem
                        gap: page.rowGap
                        onTapped: { list.currentIndex = rowLoader.index; page.state.groups.activate(rowLoader.index) }
                    }
                }
                Component {
                    id: mediaRow
                    LogbookMediaRow {
                        row: rowLoader.model
                        tab: page.state.media
                        current: rowLoader.ListView.isCurrentItem
                        compact: page.compact
                        gap: page.rowGap
                    }
                }
                Component {
                    id: tripRow
                    LogbookTripRow {
                        row: rowLoader.model
                        tabs: page.state.catalogTabs
                        current: rowLoader.ListView.isCurrentItem
                        compact: page.compact
                        gap: page.rowGap
                        onTapped: { list.currentIndex = rowLoader.index; page.state.catalogTabs.openTrip(rowLoader.model.itemId) }
                    }
                }
                Component {
                    id: catalogRow
                    LogbookCatalogRow {
                        row: rowLoader.model
                        tabs: page.state.catalogTabs
                        current: rowLoader.ListView.isCurrentItem
                        compact: page.compact
                        gap: page.rowGap
                        onTapped: { list.currentIndex = rowLoader.index; page.state.catalogTabs.activate(rowLoader.index) }
                    }
                }
                Component {
                    id: siteRow
                    LogbookSiteRow {
                        row: rowLoader.model
                        current: rowLoader.ListView.isCurrentItem
                        gap: page.rowGap
                        onTapped: { list.currentIndex = rowLoader.index; page.state.activateRow(rowLoader.index) }
                        compact: page.compact
                        offersPrint: page.state.offersPrint
                        offersSlideshow: page.state.offersSlideshow
                        onAction: (name) => page.runSiteAction(rowLoader.model.site_id, name)
                    }
                }
            }
        }
    }

    // Where the rows stand at rest, below the toolbar.
    Item {
        id: rowsArea
        anchors { top: toolbar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    PelarText {
        objectName: "logbook-empty"
        visible: page.state.emptyText !== ""
        anchors { left: toolbar.left; right: toolbar.right }
        // Centred where the rows would be, but below the tip cards in a short window.
        y: Math.max(rowsArea.y + (rowsArea.height - height) / 2,
                    list.headerItem ? list.y + list.headerItem.y - list.contentY + list.headerItem.height
                                      + AppTheme.spaceM
                                    : 0)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        role: "bodyLarge"
        text: page.state.emptyText
        color: AppTheme.surfaces.textMuted
    }

    // The first load's failure, where the rows would be.
    InlineError {
        objectName: "logbook-load-error"
        anchors { left: toolbar.left; right: toolbar.right; verticalCenter: rowsArea.verticalCenter }
        anchors.leftMargin: AppTheme.spaceL
        anchors.rightMargin: AppTheme.spaceL
        text: page.state.errorText
        canRetry: !page.state.loading
        onRetry: page.state.reload()
    }

    BusyIndicator {
        objectName: "logbook-busy"
        visible: page.state.loading && !page.state.hasData
        running: visible
        anchors.centerIn: rowsArea
        width: 36
        height: 36
    }

    LogbookCatalogConfirm {
        tabs: page.state.catalogTabs
    }

    Popup {
        id: buddyConfirm
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        visible: page.state.buddies.confirmKind !== ""
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: if (page.state.buddies.confirmKind !== "") page.state.buddies.cancelConfirm()
        background: null
        DialogFrame {
            objectName: page.state.buddies.confirmKind === "delete" ? "logbook-buddy-delete-confirm"
                      : page.state.buddies.confirmKind === "unlink" ? "chat-unlink-confirm"
                                                                     : "chat-invite-revoke-confirm"
            title: page.state.buddies.confirmTitle
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: page.state.buddies.confirmBody
                color: AppTheme.surfaces.textStrong
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
            buttons: [
                PelarButton {
                    objectName: "logbook-buddy-confirm-cancel"
                    variant: "text"
                    text: Copy.t("cancel")
                    onClicked: page.state.buddies.cancelConfirm()
                },
                PelarButton {
                    objectName: page.state.buddies.confirmKind === "delete" ? "logbook-buddy-delete-yes"
                              : page.state.buddies.confirmKind === "unlink" ? "chat-unlink-confirm-yes"
                                                                             : "chat-invite-revoke-confirm-yes"
                    variant: "filled"
                    focus: true
                    text: Copy.t(page.state.buddies.confirmKind === "delete" ? "delete"
                               : page.state.buddies.confirmKind === "unlink" ? "unlink" : "revoke")
                    onClicked: page.state.buddies.confirm()
                }
            ]
        }
    }

    Popup {
        id: mediaDeleteDialog
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        visible: page.state.media.deleteId !== ""
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: if (page.state.media.deleteId !== "") page.state.media.cancelDelete()
        background: null
        DialogFrame {
            objectName: "logbook-media-delete-confirm"
            title: Copy.t("deleteMediaQ")
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: page.state.media.deleteBody
                color: AppTheme.surfaces.textStrong
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
            buttons: [
                PelarButton {
                    objectName: "logbook-media-delete-cancel"
                    variant: "text"
                    text: Copy.t("cancel")
                    onClicked: page.state.media.cancelDelete()
                },
                PelarButton {
                    objectName: "logbook-media-delete-yes"
                    variant: "filled"
                    focus: true
                    text: Copy.t("delete")
                    onClicked: page.state.media.confirmDelete()
                }
            ]
        }
    }

    Popup {
        id: deleteDialog
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        visible: page.state.deleteKind === "site"
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: if (page.state.deleteKind !== "") page.state.cancelDelete()
        background: null
        DialogFrame {
            objectName: "logbook-site-delete-confirm"
            title: page.state.deleteTitle
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: page.state.deleteBody
                color: AppTheme.surfaces.textStrong
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
            buttons: [
                PelarButton {
                    objectName: "logbook-site-delete-cancel"
                    variant: "text"
                    text: Copy.t("cancel")
                    onClicked: page.state.cancelDelete()
                },
                PelarButton {
                    id: siteDeleteYes
                    objectName: "logbook-site-delete-yes"
                    variant: "filled"
                    focus: true
                    text: Copy.t("delete")
                    ink: AppTheme.colors.onError
                    background: Rectangle {
                        radius: AppTheme.controlRadius
                        color: AppTheme.colors.error
                        opacity: siteDeleteYes.down ? 0.8 : 1
                        border.width: siteDeleteYes.visualFocus ? 2 : 0
                        border.color: AppTheme.colors.onError
                    }
                    onClicked: page.state.confirmDelete()
                }
            ]
        }
    }

    Popup {
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        visible: page.state.suggestAsk !== ""
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: page.state.cancelSuggest()
        background: null
        DialogFrame {
            readonly property bool asking: page.state.suggestAsk === "confirm"
            objectName: asking ? "logbook-site-suggest-confirm" : "logbook-site-suggest-incomplete"
            title: Copy.t(asking ? "suggestCatalogQ" : "siteIncomplete")
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: page.state.suggestBody
                color: AppTheme.surfaces.textStrong
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
            buttons: [
                PelarButton {
                    objectName: "logbook-site-suggest-cancel"
                    visible: page.state.suggestAsk === "confirm"
                    variant: "text"
                    text: Copy.t("cancel")
                    onClicked: page.state.cancelSuggest()
                },
                PelarButton {
                    objectName: "logbook-site-suggest-yes"
                    visible: page.state.suggestAsk === "confirm"
                    variant: "filled"
                    focus: visible
                    text: Copy.t("suggest")
                    onClicked: page.state.confirmSuggest()
                },
                PelarButton {
                    objectName: "logbook-site-suggest-close"
                    visible: page.state.suggestAsk === "incomplete"
                    variant: "text"
                    text: Copy.t("close")
                    onClicked: page.state.cancelSuggest()
                },
                PelarButton {
                    objectName: "logbook-site-suggest-fill-in"
                    visible: page.state.suggestAsk === "incomplete"
                    variant: "filled"
                    focus: visible
                    text: Copy.t("fillIn")
                    onClicked: page.state.fillInSuggest()
                }
            ]
        }
    }
}
