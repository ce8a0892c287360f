import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The shell's menu of secondary features, the theme and the version line.
Rectangle {
    id: sheet
    objectName: "more-sheet"
    property NavigatorRoute route: null
    required property MoreSheetState state

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }

    PelarFlickable {
        id: scroll
        objectName: "more-sheet-scroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceM
        clip: true

        // Tab may reach a row scrolled out of sight: the sheet scrolls it into view.
        Connections {
            target: scroll.Window.window
            function onActiveFocusItemChanged() {
                const item = scroll.Window.activeFocusItem
                let at = item
                while (at && at !== column) at = at.parent
                if (!at) return
                const top = item.mapToItem(scroll.contentItem, 0, 0).y - AppTheme.spaceS
                const bottom = top + item.height + 2 * AppTheme.spaceS
                const most = Math.max(0, scroll.contentHeight - scroll.height)
                if (top < scroll.contentY) scroll.contentY = Math.max(0, top)
                else if (bottom > scroll.contentY + scroll.height) scroll.contentY = Math.min(most, bottom - scroll.height)
            }
        }

        ColumnLayout {
            id: column
            x: AppTheme.spaceS
            y: AppTheme.spaceM
            width: scroll.width - 2 * AppTheme.spaceS
            spacing: 0

            PelarSheetCloseButton {
                objectName: "more-close"
                Layout.alignment: Qt.AlignRight
                route: sheet.route
            }
            Repeater {
                model: sheet.state.rows
                SheetChoiceRow {
                    required property var modelData
                    required property int index
                    objectName: modelData.key
                    focus: index === 0
                    glyph: modelData.glyph
                    glyphColor: modelData.accent === "accent" ? AppTheme.surfaces.accent
                              : modelData.accent !== "" ? modelData.accent : AppTheme.surfaces.textStrong
                    title: Copy.t(modelData.title)
                    subtitle: modelData.subtitle !== "" ? Copy.t(modelData.subtitle) : ""
                    inert: modelData.inert
                    opacity: inert ? 0.6 : 1
                    onChosen: sheet.route.close(modelData.key)
                    // Tabbing through the rows keeps the focused one in view.
                    onActiveFocusChanged: {
                        if (!activeFocus) return
                        const top = mapToItem(column, 0, 0).y + column.y
                        if (top < scroll.contentY) scroll.contentY = top
                        else if (top + height > scroll.contentY + scroll.height)
                            scroll.contentY = Math.min(top + height - scroll.height, scroll.contentHeight - scroll.height)
                    }
                }
            }
            // The whole row switches the theme; it says which one is in effect, its
            // toggle what a press does.
            PelarItemDelegate {
                id: themeRow
                objectName: "more-theme"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                focusPolicy: Qt.StrongFocus
                leftPadding: AppTheme.spaceM
                rightPadding: AppTheme.spaceM
                topPadding: AppTheme.spaceXs
                bottomPadding: AppTheme.spaceXs
                Accessible.name: Copy.t("theme")
                Accessible.description: AppTheme.dark ? Copy.t("themeSwitchToLight") : Copy.t("themeSwitchToDark")
                onClicked: AppTheme.controller.toggle()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    radius: AppTheme.controlRadius
                    color: themeRow.down ? AppTheme.surfaces.panelFill
                         : themeRow.hovered || themeRow.visualFocus ? AppTheme.surfaces.chipFill : AppTheme.colors.background
                    opacity: themeRow.hovered || themeRow.visualFocus || themeRow.down ? 1 : 0
                    border.width: themeRow.visualFocus ? AppTheme.hairline : 0
                    border.color: AppTheme.surfaces.accent
                }
                contentItem: RowLayout {
                    spacing: AppTheme.spaceM
                    SheetGlyph { name: "contrast" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs / 2
                        PelarText {
                            Layout.fillWidth: true
                            role: "bodyLarge"
                            text: Copy.t("theme")
                            Accessible.ignored: true
                        }
                        PelarText {
                            objectName: "more-theme-now"
                            Layout.fillWidth: true
                            role: "caption"
                            text: AppTheme.dark ? Copy.t("darkMode") : Copy.t("lightMode")
                            Accessible.ignored: true
                        }
                    }
                    ThemeToggle {
                        // The row takes the keyboard; the button answers the mouse.
                        focusPolicy: Qt.NoFocus
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "more-app-version"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceM
                visible: text !== ""
                text: sheet.state.versionLabel
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.surfaces.textMuted
                font: AppTheme.bodySmall
            }
        }
    }
}
