import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The sheet in which one certification is added or edited: organisation, level, number
// and the photos of both card sides. Saving hands a draft to the personal page and closes
// once it was stored; while that runs the sheet takes no input and cannot be left.
Rectangle {
    id: sheet
    objectName: "personal-cert-editor-body"
    property NavigatorRoute route: null
    required property CertificationEditorState state

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL

    Connections {
        target: sheet.state
        function onCloseRequested() { if (sheet.route) sheet.route.close(true) }
    }
    Binding {
        target: sheet.route
        when: sheet.route !== null
        property: "dismissible"
        value: !sheet.state.saving
    }

    PelarFlickable {
        id: scroll
        objectName: "personal-cert-editor-scroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL
        clip: true
        followsFocus: true
        enabled: !sheet.state.saving

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: scroll.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                PelarText {
                    objectName: "personal-cert-editor-title"
                    Layout.fillWidth: true
                    role: "title"
                    text: sheet.state.isNew ? Copy.t("addCert") : Copy.t("editCert")
                }
                PelarSheetCloseButton {
                    objectName: "personal-cert-editor-close"
                    route: sheet.route
                    enabled: !sheet.state.saving
                }
            }
            SuggestField {
                Layout.fillWidth: true
                focus: true
                model: sheet.state.agencyField
                fieldKey: "personal-cert-agency"
                label: Copy.t("organisation")
                iconName: "store"
                inputText: model.text
            }
            SuggestField {
                Layout.fillWidth: true
                model: sheet.state.levelField
                fieldKey: "personal-cert-level"
                label: Copy.t("level")
                iconName: "search"
                inputText: model.text
            }
            PelarTextField {
                objectName: "personal-cert-number"
                Layout.fillWidth: true
                label: Copy.t("number")
                placeholderText: label
                text: sheet.state.number
                Accessible.name: label
                onTextEdited: sheet.state.number = text
            }
            PelarText {
                role: "strong"
                text: Copy.t("certPhotos")
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                text: Copy.t("frontBackFromLog")
                wrapMode: Text.Wrap
            }
            CertPhotoSlot {
                side: "front"
                label: Copy.t("front")
                photo: sheet.state.front
                picking: sheet.state.picking
                onFromLibrary: sheet.state.pickLibrary("front")
                onFromDisk: sheet.state.pickNew("front")
                onAdjust: sheet.state.adjust("front")
                onClear: sheet.state.clearSide("front")
                onView: sheet.state.openViewer("front")
            }
            CertPhotoSlot {
                side: "back"
                label: Copy.t("backSide")
                photo: sheet.state.back
                picking: sheet.state.picking
                onFromLibrary: sheet.state.pickLibrary("back")
                onFromDisk: sheet.state.pickNew("back")
                onAdjust: sheet.state.adjust("back")
                onClear: sheet.state.clearSide("back")
                onView: sheet.state.openViewer("back")
            }
            PelarButton {
                objectName: "personal-cert-save"
                Layout.fillWidth: true
                variant: "filled"
                text: sheet.state.saving ? Copy.t("busy") : Copy.t("save")
                enabled: !sheet.state.saving
                onClicked: sheet.state.save()
            }
        }
    }

    ProgressBar {
        objectName: "personal-cert-busy-bar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: sheet.state.saving
        indeterminate: true
    }
    BusyRing {
        objectName: "personal-cert-busy"
        anchors.centerIn: parent
        visible: sheet.state.saving
    }
}
