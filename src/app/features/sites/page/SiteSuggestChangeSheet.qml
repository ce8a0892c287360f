import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Proposes a correction of a site the user may not change: only what differs is sent.
FocusScope {
    id: sheet
    objectName: "site-suggest-sheet"
    property NavigatorRoute route: null
    required property SiteSuggestChangeSheetState state

    Keys.onEscapePressed: if (route && !state.sending) route.dismiss()
    Component.onCompleted: nameField.forceActiveFocus()
    Connections {
        target: sheet.state
        function onSent() { if (sheet.route) sheet.route.close(true) }
    }

    // Scrolls to the end once the layout took the message in.
    Timer {
        id: toEnd
        interval: 0
        onTriggered: scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "site-suggest-panel"
        PelarFlickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
            ColumnLayout {
                id: column
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: scroller.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceM

                PelarText { Layout.fillWidth: true; text: Copy.t("siteSuggestChange"); role: "display"; wrapMode: Text.Wrap }
                PelarText { Layout.fillWidth: true; text: Copy.t("siteSuggestIntro"); role: "muted"; wrapMode: Text.Wrap }
                PelarText { role: "fieldLabel"; text: Copy.t("siteFieldName") }
                PelarTextField {
                    id: nameField
                    objectName: "site-suggest-name"
                    Layout.fillWidth: true
                    label: Copy.t("siteFieldName")
                    Accessible.name: label
                    maximumLength: 200
                    text: sheet.state.name
                    onTextEdited: sheet.state.name = text
                }
                PelarText { role: "fieldLabel"; text: Copy.t("region") }
                PelarTextField {
                    objectName: "site-suggest-region"
                    Layout.fillWidth: true
                    label: Copy.t("region")
                    Accessible.name: label
                    maximumLength: 120
                    text: sheet.state.region
                    onTextEdited: sheet.state.region = text
                }
                PelarText { role: "fieldLabel"; text: Copy.t("siteFieldCountryCode") }
                PelarTextField {
                    objectName: "site-suggest-country"
                    Layout.fillWidth: true
                    label: Copy.t("siteFieldCountryCode")
                    Accessible.name: label
                    maximumLength: 2
                    inputMethodHints: Qt.ImhUppercaseOnly
                    text: sheet.state.country
                    onTextEdited: sheet.state.country = text
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceM
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        PelarText { role: "fieldLabel"; text: Copy.t("diveLat") }
                        PelarTextField {
                            objectName: "site-suggest-lat"
                            Layout.fillWidth: true
                            label: Copy.t("diveLat")
                            Accessible.name: label
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            text: sheet.state.latText
                            onTextEdited: sheet.state.latText = text
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        PelarText { role: "fieldLabel"; text: Copy.t("diveLon") }
                        PelarTextField {
                            objectName: "site-suggest-lon"
                            Layout.fillWidth: true
                            label: Copy.t("diveLon")
                            Accessible.name: label
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            text: sheet.state.lonText
                            onTextEdited: sheet.state.lonText = text
                        }
                    }
                }
                SiteMapPreview {
                    visible: sheet.state.hasTypedPin
                    Layout.fillWidth: true
                    implicitHeight: AppTheme.thumbHeight * 2
                    mapHeight: AppTheme.thumbHeight * 2
                    key: "site-suggest-map"
                    latitude: sheet.state.pinLatitude
                    longitude: sheet.state.pinLongitude
                    initialZoom: 14
                    showPin: true
                    interactive: false
                    tappable: true
                    onTapped: (lat, lon) => sheet.state.setPin(lat, lon)
                }
                PelarButton {
                    objectName: "site-suggest-pick-map"
                    variant: "outlined"
                    lineIcon: "pin"
                    enabled: !sheet.state.sending
                    text: Copy.t("sitePinPickOnMap")
                    onClicked: sheet.state.pickOnMap()
                }
                PelarText { role: "fieldLabel"; text: Copy.t("siteSuggestNote") }
                // A note of a few lines; Enter starts the next one.
                PelarTextArea {
                    objectName: "site-suggest-note"
                    Layout.fillWidth: true
                    // As tall as the fields above while it holds a line.
                    Layout.minimumHeight: AppTheme.fieldHeight
                    label: Copy.t("siteSuggestNote")
                    floatingLabel: false
                    maximumLength: 280
                    text: sheet.state.note
                    onEdited: text => sheet.state.note = text
                }
                PelarText {
                    objectName: "site-suggest-error"
                    visible: sheet.state.message !== ""
                    Layout.fillWidth: true
                    text: sheet.state.message
                    color: AppTheme.colors.error
                    wrapMode: Text.Wrap
                    // The message sits by the buttons at the end: scrolled into view when it changes.
                    onTextChanged: if (text !== "") toEnd.restart()
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: AppTheme.spaceS
                    PelarButton {
                        objectName: "site-suggest-cancel"
                        variant: "text"
                        enabled: !sheet.state.sending
                        text: Copy.t("cancel")
                        onClicked: if (sheet.route) sheet.route.close(false)
                    }
                    PelarButton {
                        objectName: "site-suggest-send"
                        enabled: !sheet.state.sending
                        busy: sheet.state.sending
                        text: Copy.t("send")
                        onClicked: sheet.state.send()
                    }
                }
            }
        }
    }
}
