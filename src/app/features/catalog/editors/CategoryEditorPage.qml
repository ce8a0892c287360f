import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Creates or renames a category and sets its four flags.
FocusScope {
    id: sheet
    objectName: state.frameKey
    property NavigatorRoute route: null
    required property CategoryEditorPageState state

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: nameField.forceActiveFocus()
    Connections {
        target: sheet.state
        function onCloseRequested(saved) { if (sheet.route) sheet.route.close(saved) }
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "category-editor-page"
        PelarFlickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
            ColumnLayout {
                id: column
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: scroller.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceS

                CatalogEditorHeader {
                    Layout.fillWidth: true
                    keyPrefix: "category-editor"
                    title: Copy.t(sheet.state.isNew ? "moreNewCategory" : "editCategory")
                    saving: sheet.state.saving
                    errorText: sheet.state.errorText
                    onCloseClicked: if (sheet.route) sheet.route.dismiss()
                    onSaveClicked: sheet.state.save()
                }
                PelarText { role: "fieldLabel"; text: Copy.t("diveName") }
                PelarTextField {
                    id: nameField
                    objectName: "category-editor-name"
                    Layout.fillWidth: true
                    Layout.bottomMargin: AppTheme.spaceM
                    dense: true
                    label: Copy.t("diveName")
                    maximumLength: 200
                    text: sheet.state.name
                    onTextEdited: sheet.state.name = text
                    Keys.onReturnPressed: sheet.state.save()
                    Keys.onEnterPressed: sheet.state.save()
                }
                // The subtitles name the group with the same word in every language.
                CatalogFlagRow {
                    Layout.fillWidth: true
                    key: "category-editor-locked"
                    title: Copy.t("lockCat")
                    subtitle: Copy.t("catLocked", { label: "categorie" })
                    checked: sheet.state.locked
                    onFlagToggled: on => sheet.state.locked = on
                }
                CatalogFlagRow {
                    Layout.fillWidth: true
                    key: "category-editor-printable"
                    title: Copy.t("allowPrintCat")
                    subtitle: Copy.t("catPrintable", { label: "categorie" })
                    checked: sheet.state.printable
                    onFlagToggled: on => sheet.state.printable = on
                }
                CatalogFlagRow {
                    Layout.fillWidth: true
                    key: "category-editor-displayed"
                    title: Copy.t("makeCatVisible")
                    subtitle: Copy.t("catVisibleGlobe", { label: "categorie" })
                    checked: sheet.state.displayed
                    onFlagToggled: on => sheet.state.displayed = on
                }
                CatalogFlagRow {
                    Layout.fillWidth: true
                    key: "category-editor-stats"
                    title: Copy.t("includeCatStats")
                    subtitle: Copy.t("catInStats", { label: "categorie" })
                    checked: sheet.state.calcStats
                    onFlagToggled: on => sheet.state.calcStats = on
                }
            }
        }
    }
}
