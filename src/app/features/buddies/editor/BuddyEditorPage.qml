import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The buddy editor: name, contact details, certification, address, birthday, sex and a
// portrait; a contact card in and out.
Rectangle {
    id: page
    objectName: "buddy-editor-page"
    property NavigatorRoute route: null
    required property BuddyEditorState state

    color: AppTheme.colors.background
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    implicitHeight: header.implicitHeight + body.implicitHeight + 3 * AppTheme.spaceL
    Component.onDestruction: state.closePage()
    Keys.onEscapePressed: if (route) route.dismiss()
    Connections {
        target: page.state
        function onSaved() { if (page.route) page.route.close(true) }
    }

    ColumnLayout {
        id: header
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: page.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceS
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            PelarSheetCloseButton {
                objectName: "buddy-editor-close"
                route: page.route
            }
            PelarText {
                objectName: "buddy-editor-title"
                Layout.fillWidth: true
                text: page.state.isNew ? Copy.t("diveNewBuddy") : Copy.t("editBuddy")
                role: "display"
                color: AppTheme.surfaces.textStrong
                elide: Text.ElideRight
            }
            PelarButton {
                objectName: "buddy-editor-icard-import"
                variant: "text"
                lineIcon: "download"
                text: ""
                enabled: !page.state.busy
                Accessible.name: Copy.t("icardImport")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("icardImport")
                onClicked: page.state.importCard()
            }
            PelarButton {
                objectName: "buddy-editor-icard-export"
                variant: "text"
                lineIcon: "upload"
                text: ""
                enabled: !page.state.busy
                Accessible.name: Copy.t("icardExport")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("icardExport")
                onClicked: page.state.exportCard()
            }
            PelarButton {
                objectName: "buddy-editor-save"
                text: page.state.saveLabel
                enabled: !page.state.busy
                onClicked: page.state.save()
            }
        }
        PelarText {
            objectName: "buddy-editor-error"
            Layout.fillWidth: true
            visible: text !== ""
            text: page.state.errorText
            color: AppTheme.colors.error
            wrapMode: Text.Wrap
        }
    }

    PelarFlickable {
        id: list
        objectName: "buddy-editor-list"
        followsFocus: true
        x: AppTheme.spaceL
        y: header.y + header.height + AppTheme.spaceM
        width: page.width - 2 * AppTheme.spaceL
        height: page.height - y - AppTheme.spaceL
        contentWidth: width
        contentHeight: body.implicitHeight

        ColumnLayout {
            id: body
            // Clear of the scroll bar, which stands over the list's right edge.
            width: list.width - AppTheme.scrollBarThickness - AppTheme.spaceXs
            spacing: AppTheme.spaceM

            RowLayout {
                spacing: AppTheme.spaceM
                TappablePersonAvatar {
                    objectName: "buddy-editor-avatar"
                    name: page.state.name.trim()
                    bytes: page.state.portrait
                    mediaId: page.state.portraitMediaId
                    radius: AppTheme.rowHeight / 2
                }
                PelarButton {
                    objectName: "buddy-editor-avatar-pick"
                    variant: "tonal"
                    lineIcon: "camera"
                    text: Copy.t("photo")
                    enabled: !page.state.busy
                    onClicked: page.state.pickPortrait()
                }
            }
            BuddyEditorField {
                key: "buddy-editor-name"
                label: Copy.t("diveName")
                text: page.state.name
                focus: true
                onEdited: text => page.state.name = text
            }
            BuddyEditorField {
                key: "buddy-editor-email"
                label: Copy.t("accountEmail")
                text: page.state.email
                inputMethodHints: Qt.ImhEmailCharactersOnly
                onEdited: text => page.state.email = text
            }
            BuddyEditorField {
                key: "buddy-editor-phone"
                label: Copy.t("phone")
                text: page.state.phone
                inputMethodHints: Qt.ImhDialableCharactersOnly
                onEdited: text => page.state.phone = text
            }
            BuddyEditorField {
                key: "buddy-editor-phone-work"
                label: Copy.t("workPhone")
                text: page.state.phoneWork
                inputMethodHints: Qt.ImhDialableCharactersOnly
                onEdited: text => page.state.phoneWork = text
            }
            BuddyEditorField {
                key: "buddy-editor-cert"
                label: Copy.t("certification")
                text: page.state.certification
                onEdited: text => page.state.certification = text
            }
            Repeater {
                model: page.state.certRows
                PelarButton {
                    id: certButton
                    required property string key
                    required property string title
                    objectName: key
                    Layout.fillWidth: true
                    variant: "text"
                    text: title
                    onClicked: () => page.state.pickCertification(certButton.title)
                }
            }
            BuddyEditorField {
                key: "buddy-editor-cert-number"
                label: Copy.t("certNumber")
                text: page.state.certNumber
                onEdited: text => page.state.certNumber = text
            }
            BuddyEditorField {
                key: "buddy-editor-professional-agency"
                label: Copy.t("proOrg")
                text: page.state.professionalAgency
                onEdited: text => page.state.professionalAgency = text
            }
            BuddyEditorField {
                key: "buddy-editor-address"
                label: Copy.t("address")
                text: page.state.address
                onEdited: text => page.state.address = text
            }
            BuddyEditorField {
                key: "buddy-editor-city"
                label: Copy.t("divePlace")
                text: page.state.city
                onEdited: text => page.state.city = text
            }
            BuddyEditorField {
                key: "buddy-editor-country"
                label: Copy.t("country")
                text: page.state.countryText
                onEdited: text => page.state.countryText = text
            }
            Repeater {
                model: page.state.countryRows
                PelarButton {
                    id: countryButton
                    required property string key
                    required property string itemId
                    required property string title
                    objectName: key
                    Layout.fillWidth: true
                    variant: "text"
                    text: title + "  " + itemId
                    Accessible.name: title
                    onClicked: () => page.state.pickCountry(countryButton.itemId)
                }
            }
            PelarButton {
                objectName: "buddy-editor-route"
                visible: page.state.canRoute
                variant: "tonal"
                lineIcon: "directions"
                text: Copy.t("directions")
                onClicked: page.state.openRoute()
            }
            RowLayout {
                Layout.fillWidth: true
                BuddyEditorField {
                    key: "buddy-editor-website"
                    label: Copy.t("website")
                    text: page.state.website
                    inputMethodHints: Qt.ImhUrlCharactersOnly
                    onEdited: text => page.state.website = text
                }
                PelarButton {
                    objectName: "buddy-editor-website-open"
                    Layout.alignment: Qt.AlignBottom
                    visible: page.state.websiteOpens
                    variant: "text"
                    lineIcon: "explore"
                    text: ""
                    Accessible.name: Copy.t("openInBrowser")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("openInBrowser")
                    onClicked: page.state.openWebsite()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                PickerRowTile {
                    objectName: "buddy-editor-birthday"
                    Layout.fillWidth: true
                    label: Copy.t("birthday")
                    value: page.state.birthdayLabel
                    onClicked: page.state.pickBirthday()
                }
                PelarButton {
                    objectName: "buddy-editor-birthday-clear"
                    Layout.alignment: Qt.AlignVCenter
                    visible: page.state.hasBirthday
                    variant: "text"
                    lineIcon: "close"
                    text: ""
                    Accessible.name: Copy.t("clear")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("clear")
                    onClicked: page.state.clearBirthday()
                }
            }
            ColumnLayout {
                spacing: AppTheme.spaceXs / 2
                PelarText {
                    text: Copy.t("sex")
                    role: "fieldLabel"
                }
                PelarComboBox {
                    objectName: "buddy-editor-sex"
                    Layout.preferredWidth: AppTheme.fieldMinWidth * 0.75
                    label: Copy.t("sex")
                    Accessible.name: Copy.t("sex")
                    model: page.state.sexLabels
                    currentIndex: page.state.sexIndex
                    onActivated: index => page.state.sexIndex = index
                }
            }
        }
    }
}
