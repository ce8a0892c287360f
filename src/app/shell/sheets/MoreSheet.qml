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
            RowLayout {
                objectName: "more-theme"
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceM
                Layout.rightMargin: AppTheme.spaceM
                Layout.topMargin: AppTheme.spaceXs
                spacing: AppTheme.spaceM
                SheetGlyph { name: "contrast" }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Copy.t("theme")
                    color: AppTheme.colors.text
                    font: AppTheme.bodyLarge
                }
                ThemeToggle {}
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
