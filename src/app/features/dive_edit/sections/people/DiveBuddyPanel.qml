import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The main buddy: a buddy card or a linked account from the suggestions, or a typed new
// person with optional details and photo, or one read from a contact card. The details of
// a new buddy stand above the field, the buddy's signing row under the photo button.
ColumnLayout {
    id: view
    objectName: "dive-buddy-view"
    required property DiveBuddySection buddy
    required property DiveSigningSection signing
    spacing: AppTheme.spaceS
    Layout.fillWidth: true
    readonly property bool photoEnabled: !view.buddy.picking && !view.buddy.saving

    // The who-dived question's "add a buddy": the field takes the keyboard.
    function focusField() { buddyField.focusInput() }

    // Whether the keyboard focus is inside an item (moving into the suggestions is no
    // leaving of the field).
    function focusWithin(item) {
        for (let f = view.Window.activeFocusItem; f; f = f.parent)
            if (f === item) return true
        return false
    }

    Label {
        textFormat: Text.PlainText
        objectName: "dive-validation-hint"
        visible: view.signing.shown
        Layout.fillWidth: true
        text: Copy.t("tapAskSign")
        wrapMode: Text.Wrap
        font: AppTheme.bodySmall
        color: AppTheme.surfaces.textMuted
    }
    DiveEditorExtraPanel {
        id: extraPanel
        objectName: "extra-buddy-fields"
        visible: view.buddy.creatingBuddy
        Layout.fillWidth: true
        title: Copy.t("newBuddyExtra")
        explanation: Copy.t("extraBecauseBuddy")
        PelarButton {
            objectName: "dive-buddy-icard-import"
            visible: view.buddy.offersContactCard
            variant: "text"
            lineIcon: "download"
            enabled: view.photoEnabled
            text: Copy.t("icardImport")
            onClicked: view.buddy.importContactCard()
        }
        DivePlaceField {
            key: "dive-buddy-name"
            label: Copy.t("diveBuddyName")
            text: view.buddy.buddyName
            onEdited: (text) => view.buddy.onExtraBuddyName(text)
        }
        DivePlaceField {
            key: "dive-buddy-email"
            label: Copy.t("accountEmail")
            text: view.buddy.buddyEmail
            hints: Qt.ImhEmailCharactersOnly
            onEdited: (text) => view.buddy.setBuddyEmail(text)
        }
        DivePlaceField {
            key: "dive-buddy-city"
            label: Copy.t("divePlace")
            text: view.buddy.buddyCity
            onEdited: (text) => view.buddy.setBuddyCity(text)
        }
        DivePlaceField {
            id: buddyCountry
            key: "dive-buddy-country"
            label: Copy.t("country")
            text: view.buddy.buddyCountry
            onEdited: (text) => { buddyCountries.closedByChoice = false; view.buddy.setBuddyCountryText(text) }
        }
        DivePlaceChoices {
            id: buddyCountries
            returnFocus: buddyCountry
            visible: (buddyCountry.editing || focusInside) && view.buddy.buddyCountry.length > 0 && !closedByChoice
            rows: view.buddy.countryChoiceRows
            keyPrefix: "dive-buddy-country-"
            onChosen: (index) => view.buddy.chooseCountry(index)
        }
        DivePlaceField {
            id: buddyCert
            key: "dive-buddy-cert"
            label: Copy.t("certification")
            text: view.buddy.buddyCert
            onEdited: (text) => { buddyCerts.closedByChoice = false; view.buddy.setBuddyCert(text) }
        }
        DivePlaceChoices {
            id: buddyCerts
            returnFocus: buddyCert
            visible: (buddyCert.editing || focusInside) && view.buddy.buddyCert.length > 0 && !closedByChoice
            rows: view.buddy.certChoiceRows
            keyPrefix: "dive-buddy-cert-"
            onChosen: (index) => view.buddy.chooseCert(index)
        }
    }
    RowLayout {
        id: fieldRow
        Layout.fillWidth: true
        spacing: AppTheme.spaceS
        DivePlaceField {
            id: buddyField
            key: "dive-buddy"
            label: Copy.t("buddy")
            text: view.buddy.buddyQuery
            onEdited: (text) => view.buddy.onBuddyText(text)
            onSubmitted: if (!view.buddy.buddyChosen) view.buddy.confirmNewBuddy()
            onFinished: Qt.callLater(() => { if (view && view.buddy && !view.buddy.buddyChosen && !view.buddy.creatingBuddy && text.trim().length > 0 && !view.focusWithin(hitList)) view.buddy.confirmNewBuddy() })
        }
        PersonAvatar {
            objectName: "dive-buddy-avatar"
            visible: view.buddy.buddyQuery.trim().length > 0 || view.buddy.photoPicked
            Layout.alignment: Qt.AlignBottom
            radius: AppTheme.chipHeight / 2
            name: view.buddy.buddyQuery.trim().length > 0 ? view.buddy.buddyQuery.trim() : Copy.t("buddy")
            bytes: view.buddy.avatarBytes
        }
        PelarButton {
            objectName: "dive-buddy-photo"
            visible: !view.buddy.buddyQuery.trim().length && !view.buddy.photoPicked
            Layout.alignment: Qt.AlignBottom
            variant: "text"
            lineIcon: "camera"
            text: ""
            enabled: view.photoEnabled
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("buddyPhoto")
            // The pointer's short way to the labelled button below, which does the same: the
            // keyboard and a screen reader meet that one only, not the same name twice.
            focusPolicy: Qt.NoFocus
            Accessible.ignored: true
            onClicked: view.buddy.pickPhoto()
        }
    }
    DivePlaceChoices {
        id: hitList
        visible: !view.buddy.buddyChosen && !view.buddy.creatingBuddy && view.buddy.buddyQuery.trim().length > 0
        rows: view.buddy.hitRows
        keyPrefix: "dive-buddy-hit-"
        createLabel: Copy.t("diveNewBuddy")
        createKey: "dive-buddy-create"
        returnFocus: buddyField
        onChosen: (index) => view.buddy.chooseHit(index)
        onCreateRequested: view.buddy.confirmNewBuddy()
    }
    PelarButton {
        objectName: "dive-buddy-photo-pick"
        variant: "text"
        enabled: view.photoEnabled
        text: view.buddy.photoPicked ? Copy.t("photoChosen") : Copy.t("buddyPhoto")
        onClicked: view.buddy.pickPhoto()
    }
    DiveSigningRow {
        signing: view.signing
        row: 0
    }
    PersonFieldAnchor {
        field: fieldRow
        block: view
        panel: extraPanel
    }
}
