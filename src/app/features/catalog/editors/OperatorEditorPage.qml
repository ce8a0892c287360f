pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// Creates or edits a dive operator: identity, address with its map, contact details,
// facilities, education, languages and notes.
FocusScope {
    id: sheet
    objectName: state.frameKey
    property NavigatorRoute route: null
    required property OperatorEditorPageState state

    implicitHeight: sheet.Window.window ? sheet.Window.window.height * 0.92 : column.implicitHeight
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: nameField.forceActiveFocus()
    Connections {
        target: sheet.state
        function onCloseRequested(saved) { if (sheet.route) sheet.route.close(saved) }
    }

    // A field reached by the keyboard scrolls into view.
    Connections {
        target: sheet.Window.window
        function onActiveFocusItemChanged() {
            const item = sheet.Window.activeFocusItem
            if (!item) return
            const content = scroller.contentItem
            let inside = false
            for (let p = item.parent; p; p = p.parent)
                if (p === content) { inside = true; break }
            if (!inside) return
            const top = item.mapToItem(content, 0, 0).y
            const margin = AppTheme.spaceL
            const maxY = Math.max(0, scroller.contentHeight - scroller.height)
            if (top - margin < scroller.contentY)
                scroller.contentY = Math.max(0, top - margin)
            else if (top + item.height + margin > scroller.contentY + scroller.height)
                scroller.contentY = Math.min(maxY, top + item.height + margin - scroller.height)
        }
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "operator-editor-page"

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceXl
            spacing: AppTheme.spaceS

            CatalogEditorHeader {
                Layout.fillWidth: true
                keyPrefix: "operator-editor"
                title: Copy.t(sheet.state.isNew ? "moreNewSchool" : "editSchool")
                saving: sheet.state.saving
                errorText: sheet.state.errorText
                onCloseClicked: if (sheet.route) sheet.route.dismiss()
                onSaveClicked: sheet.state.save()
            }

            PelarFlickable {
                id: scroller
                objectName: "operator-editor-scroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: column.implicitHeight + AppTheme.spaceXl

                ColumnLayout {
                    id: column
                    // Clear of the scroll bar.
                    width: scroller.width - AppTheme.spaceL
                    spacing: AppTheme.spaceS

                    PelarText { role: "subtitle"; text: Copy.t("identity") }
                    PelarTextField {
                        id: nameField
                        objectName: "operator-editor-name"
                        Layout.fillWidth: true
                        dense: true
                        label: Copy.t("diveName")
                        placeholderText: label
                        text: sheet.state.name
                        onTextEdited: sheet.state.name = text
                        Keys.onReturnPressed: sheet.state.save()
                        Keys.onEnterPressed: sheet.state.save()
                    }
                    PelarTextField {
                        objectName: "operator-editor-agency"
                        Layout.fillWidth: true
                        dense: true
                        label: Copy.t("orgNumberPadi")
                        placeholderText: label
                        text: sheet.state.agencyNumber
                        onTextEdited: sheet.state.agencyNumber = text
                    }
                    RowLayout {
                        objectName: "operator-editor-rating"
                        spacing: AppTheme.spaceXs
                        PelarText { role: "fieldLabel"; text: Copy.t("rating") }
                        Repeater {
                            model: 5
                            PelarButton {
                                id: star
                                required property int index
                                readonly property int stars: index + 1
                                objectName: "operator-editor-rating-" + star.stars
                                variant: "text"
                                implicitWidth: AppTheme.controlHeight
                                textPixelSize: AppTheme.iconLarge
                                text: sheet.state.rating >= star.stars ? "\u2605" : "\u2606"
                                Accessible.name: Copy.t("rating") + " " + star.stars
                                ToolTip.visible: hovered
                                ToolTip.text: String(star.stars)
                                onClicked: sheet.state.tapStar(star.stars)
                            }
                        }
                    }

                    PelarText { role: "subtitle"; text: Copy.t("address") }
                    OperatorTextArea {
                        objectName: "operator-editor-address"
                        label: Copy.t("address")
                        lines: 3
                        text: sheet.state.address
                        onEdited: t => sheet.state.address = t
                    }
                    PelarTextField {
                        objectName: "operator-editor-city"
                        Layout.fillWidth: true
                        dense: true
                        label: Copy.t("divePlace")
                        placeholderText: label
                        text: sheet.state.city
                        onTextEdited: sheet.state.city = text
                    }
                    SuggestField {
                        objectName: "operator-editor-country-field"
                        Layout.fillWidth: true
                        model: sheet.state.countryField
                        fieldKey: "operator-editor-country"
                        label: Copy.t("country")
                        iconName: "place"
                        inputText: model.text
                    }

                    ColumnLayout {
                        objectName: "operator-editor-map-card"
                        Layout.fillWidth: true
                        visible: sheet.state.mapShown
                        spacing: AppTheme.spaceS
                        PelarText { role: "subtitle"; text: Copy.t("map") }
                        ProgressBar {
                            objectName: "operator-editor-geocoding"
                            Layout.fillWidth: true
                            visible: sheet.state.lookingUp
                            indeterminate: true
                        }
                        Item {
                            objectName: "operator-editor-map"
                            Layout.fillWidth: true
                            visible: sheet.state.hasPosition
                            implicitHeight: AppTheme.spaceXl * 5.5
                            SiteMapPreview {
                                anchors.fill: parent
                                key: "site-detail-map"
                                latitude: sheet.state.latitude
                                longitude: sheet.state.longitude
                                initialZoom: 14
                                mapHeight: parent.height
                                interactive: false
                                showPin: true
                                followLocation: true
                            }
                        }
                        PelarText {
                            objectName: "operator-editor-map-label"
                            Layout.fillWidth: true
                            Layout.bottomMargin: AppTheme.spaceS
                            visible: sheet.state.hasPosition && sheet.state.placeLabel !== ""
                            role: "caption"
                            text: sheet.state.placeLabel
                            wrapMode: Text.Wrap
                        }
                        PelarButton {
                            objectName: "operator-editor-route"
                            variant: "outlined"
                            lineIcon: "location"
                            enabled: sheet.state.routeEnabled
                            text: Copy.t("showOnMap")
                            onClicked: sheet.state.openRoute()
                        }
                    }

                    PelarText { role: "subtitle"; text: Copy.t("contact") }
                    PelarTextField {
                        objectName: "operator-editor-phone"
                        Layout.fillWidth: true
                        dense: true
                        label: Copy.t("phone")
                        placeholderText: label
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        text: sheet.state.phone
                        onTextEdited: sheet.state.phone = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        PelarTextField {
                            objectName: "operator-editor-email"
                            Layout.fillWidth: true
                            dense: true
                            label: Copy.t("accountEmail")
                            placeholderText: label
                            inputMethodHints: Qt.ImhEmailCharactersOnly
                            text: sheet.state.email
                            onTextEdited: sheet.state.email = text
                        }
                        PelarButton {
                            objectName: "operator-editor-email-send"
                            visible: sheet.state.emailSendable
                            variant: "text"
                            lineIcon: "send"
                            text: ""
                            Accessible.name: Copy.t("sendEmail")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("sendEmail")
                            onClicked: sheet.state.sendEmail()
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        PelarTextField {
                            objectName: "operator-editor-website"
                            Layout.fillWidth: true
                            dense: true
                            label: Copy.t("website")
                            placeholderText: label
                            inputMethodHints: Qt.ImhUrlCharactersOnly
                            text: sheet.state.website
                            onTextEdited: sheet.state.website = text
                        }
                        PelarButton {
                            objectName: "operator-editor-website-open"
                            visible: sheet.state.websiteOpenable
                            variant: "text"
                            lineIcon: "explore"
                            text: ""
                            Accessible.name: Copy.t("openInBrowser")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("openInBrowser")
                            onClicked: sheet.state.openWebsite()
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        PelarTextField {
                            objectName: "operator-editor-shop-url"
                            Layout.fillWidth: true
                            dense: true
                            label: Copy.t("shopUrl")
                            placeholderText: label
                            inputMethodHints: Qt.ImhUrlCharactersOnly
                            text: sheet.state.shopUrl
                            onTextEdited: sheet.state.shopUrl = text
                        }
                        PelarButton {
                            objectName: "operator-editor-shop-open"
                            visible: sheet.state.shopOpenable
                            variant: "text"
                            lineIcon: "explore"
                            text: ""
                            Accessible.name: Copy.t("openInBrowser")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("openInBrowser")
                            onClicked: sheet.state.openShop()
                        }
                    }
                    TripadvisorTextButton {
                        objectName: "operator-editor-tripadvisor"
                        name: sheet.state.name
                        country: sheet.state.reviewCountry
                        city: sheet.state.city
                    }

                    PelarText { role: "subtitle"; text: Copy.t("facilities") }
                    GridLayout {
                        id: facilityGrid
                        Layout.fillWidth: true
                        columns: scroller.width >= AppTheme.narrowWidth ? 2 : 1
                        columnSpacing: AppTheme.spaceM
                        rowSpacing: AppTheme.spaceS
                        Repeater {
                            // By place, so a choice updates its box instead of making it anew.
                            model: sheet.state.facilityRows.length
                            OperatorScaleBox {
                                required property int index
                                Layout.fillWidth: true
                                Layout.preferredWidth: facilityGrid.width / facilityGrid.columns
                                row: sheet.state.facilityRows[index]
                                onChosen: (field, choice) => sheet.state.chooseOption(field, choice)
                            }
                        }
                    }
                    PelarText { role: "fieldLabel"; text: Copy.t("facilityEducation") }
                    SuggestField {
                        objectName: "operator-editor-education-field"
                        Layout.fillWidth: true
                        model: sheet.state.educationField
                        fieldKey: "operator-editor-education"
                        label: Copy.t("facilityEducation")
                        iconName: "search"
                        inputText: model.text
                    }
                    GridLayout {
                        id: languageGrid
                        Layout.fillWidth: true
                        columns: scroller.width >= AppTheme.narrowWidth ? 3 : 1
                        columnSpacing: AppTheme.spaceM
                        rowSpacing: AppTheme.spaceS
                        Repeater {
                            model: sheet.state.languageRows.length
                            OperatorScaleBox {
                                required property int index
                                Layout.fillWidth: true
                                Layout.preferredWidth: languageGrid.width / languageGrid.columns
                                row: sheet.state.languageRows[index]
                                onChosen: (field, choice) => sheet.state.chooseOption(field, choice)
                            }
                        }
                    }

                    PelarText { role: "subtitle"; text: Copy.t("notes") }
                    OperatorTextArea {
                        objectName: "operator-editor-notes"
                        label: Copy.t("notes")
                        lines: 5
                        text: sheet.state.notes
                        onEdited: t => sheet.state.notes = t
                    }
                }
            }
        }
    }
}
