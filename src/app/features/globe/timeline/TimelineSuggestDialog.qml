import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// Proposes a news source for the timeline: an https feed address, a name and a country,
// all but the address optional.
Popup {
    id: popup
    required property GlobeTimelineState state
    property string problem: ""
    parent: Window.contentItem
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: null
    onOpened: {
        problem = ""
        url.text = ""
        name.text = ""
        country.text = ""
        url.forceActiveFocus()
    }

    function send() {
        problem = state.checkSourceUrl(url.text)
        if (problem !== "") return
        state.suggestSource(url.text, name.text, country.text)
        close()
    }

    DialogFrame {
        objectName: "timeline-suggest-dialog"
        title: Copy.t("proposeSource")
        contentWidth: AppTheme.dialogContentWidth

        PelarText {
            Layout.fillWidth: true
            text: Copy.t("timelineSuggestNote")
            color: AppTheme.surfaces.textMuted
            wrapMode: Text.Wrap
        }
        PelarTextField {
            id: url
            objectName: "timeline-suggest-url"
            Layout.fillWidth: true
            label: "RSS-URL"
            placeholderText: "https://…/feed"
            error: popup.problem !== ""
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
            onAccepted: popup.send()
        }
        PelarText {
            objectName: "timeline-suggest-problem"
            visible: popup.problem !== ""
            Layout.fillWidth: true
            text: popup.problem
            color: AppTheme.colors.error
            wrapMode: Text.Wrap
        }
        PelarTextField {
            id: name
            objectName: "timeline-suggest-name"
            Layout.fillWidth: true
            label: Copy.t("nameOptional")
            placeholderText: Copy.t("nameOptional")
            onAccepted: popup.send()
        }
        PelarTextField {
            id: country
            objectName: "timeline-suggest-country"
            Layout.fillWidth: true
            label: Copy.t("countryOptional")
            placeholderText: "NL"
            maximumLength: 2
            inputMethodHints: Qt.ImhUppercaseOnly
            onTextEdited: if (text !== text.toUpperCase()) text = text.toUpperCase()
            onAccepted: popup.send()
        }

        buttons: [
            PelarButton {
                objectName: "timeline-suggest-cancel"
                variant: "text"
                text: Copy.t("cancel")
                onClicked: popup.close()
            },
            PelarButton {
                objectName: "timeline-suggest-submit"
                text: Copy.t("send")
                onClicked: popup.send()
            }
        ]
    }
}
