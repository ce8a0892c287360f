pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Finds a dive site for the horizon; closes with the chosen site's row key, or nothing
// when cancelled. Down moves from the field into the list.
DialogFrame {
    id: dialog
    objectName: "horizon-search-dialog"
    property NavigatorRoute route: null
    required property HorizonSiteSearchState state

    title: state.title
    contentWidth: HorizonLook.searchWidth
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: searchField.forceActiveFocus()

    function focusRow(index) {
        for (let i = index; i >= 0 && i < hitList.count; i++) {
            const item = hitList.itemAtIndex(i)
            if (item && item.enabled) {
                hitList.positionViewAtIndex(i, ListView.Contain)
                item.forceActiveFocus()
                return true
            }
        }
        return false
    }
    function focusRowBefore(index) {
        for (let i = index; i >= 0; i--) {
            const item = hitList.itemAtIndex(i)
            if (item && item.enabled) {
                hitList.positionViewAtIndex(i, ListView.Contain)
                item.forceActiveFocus()
                return
            }
        }
        searchField.forceActiveFocus()
    }

    PelarTextField {
        id: searchField
        objectName: "horizon-search-field"
        Layout.fillWidth: true
        label: Copy.t("siteCountryArea")
        placeholderText: Copy.t("siteCountryArea")
        onTextEdited: dialog.state.textChanged(text)
        Keys.onDownPressed: dialog.focusRow(0)
    }
    ProgressBar {
        objectName: "horizon-search-progress"
        Layout.fillWidth: true
        indeterminate: true
        visible: dialog.state.searching
    }
    PelarButton {
        objectName: "horizon-search-all"
        visible: dialog.state.placeOpen
        variant: "text"
        iconName: "back"
        text: Copy.t("allResults")
        onClicked: {
            dialog.state.allResults()
            searchField.forceActiveFocus()
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: HorizonLook.searchListHeight

        PelarText {
            objectName: "horizon-search-none"
            anchors.centerIn: parent
            visible: dialog.state.nothingFound
            color: AppTheme.surfaces.textMuted
            text: Copy.t("noSitesFound")
        }
        ListView {
            id: hitList
            objectName: "horizon-search-list"
            anchors.fill: parent
            clip: true
            model: dialog.state.rows
            ScrollBar.vertical: PelarScrollBar {}
            delegate: PelarItemDelegate {
                id: hitRow
                required property int index
                required property string key
                required property bool header
                required property string title
                required property string subtitle
                required property bool place
                required property bool nested
                objectName: key
                width: ListView.view.width
                enabled: !header
                leftPadding: header ? HorizonLook.rowInset : nested ? HorizonLook.nestedInset : HorizonLook.rowInset
                rightPadding: HorizonLook.rowInset
                Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onDownPressed: dialog.focusRow(index + 1)
                Keys.onUpPressed: dialog.focusRowBefore(index - 1)
                background: Rectangle {
                    color: hitRow.hovered || hitRow.activeFocus ? AppTheme.surfaces.chipFill : "transparent"
                    radius: AppTheme.controlRadius
                    border.width: hitRow.activeFocus ? AppTheme.focusRing : 0
                    border.color: HorizonLook.gold
                }
                contentItem: RowLayout {
                    spacing: AppTheme.spaceM
                    LineIcon {
                        visible: !hitRow.header
                        name: hitRow.place ? "globe" : "location"
                        size: AppTheme.iconMedium
                        color: hitRow.place ? HorizonLook.gold : AppTheme.surfaces.textStrong
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            visible: hitRow.header
                            text: hitRow.title
                            color: AppTheme.surfaces.textStrong
                            font.family: AppTheme.fontFamily
                            font.pixelSize: HorizonLook.headerText
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        PelarText {
                            Layout.fillWidth: true
                            visible: !hitRow.header
                            text: hitRow.title
                            elide: Text.ElideRight
                        }
                        PelarText {
                            Layout.fillWidth: true
                            visible: !hitRow.header && hitRow.subtitle !== ""
                            role: "caption"
                            color: AppTheme.surfaces.textMuted
                            text: hitRow.subtitle
                            elide: Text.ElideRight
                        }
                    }
                }
                onClicked: {
                    if (dialog.state.tap(key)) dialog.route.close(key)
                    else searchField.forceActiveFocus()
                }
            }
        }
    }

    buttons: [
        PelarButton {
            objectName: "horizon-search-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        }
    ]
}
