import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The confirm sheet's content: the dive's facts, the signer's credentials when the role
// needs them, a remark, confirm and decline.
Rectangle {
    id: sheet
    objectName: "confirm-validation-sheet"
    property NavigatorRoute route: null
    required property ConfirmValidationSheetState confirmState

    color: AppTheme.colors.background
    Rectangle {
        // The sheet fill is translucent; the base keeps it readable over anything.
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Component.onDestruction: confirmState.closeSheet()
    Keys.onEscapePressed: if (route) route.dismiss()
    // A submission under way is not left behind unanswered.
    Binding {
        target: sheet.route
        property: "dismissible"
        value: !sheet.confirmState.busy
        when: sheet.route !== null
    }
    Connections {
        target: sheet.confirmState
        function onFinished(signedOrDeclined) { if (sheet.route) sheet.route.close(signedOrDeclined) }
    }

    PelarFlickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: scroller.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceM
                MediaPersonAvatar {
                    objectName: "confirm-validation-owner-avatar"
                    // At the row's top: centred, it kept the place a first, narrower pass
                    // gave it while the title still wrapped, and sat over the facts below.
                    Layout.alignment: Qt.AlignTop
                    radius: 20
                    name: confirmState.ownerName
                    mediaId: confirmState.ownerAvatarMediaId
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: confirmState.title
                    font: AppTheme.titleLarge
                    color: AppTheme.colors.text
                    wrapMode: Text.WordWrap
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: AppTheme.spaceL
                rowSpacing: AppTheme.spaceXs
                Repeater {
                    model: confirmState.factRows
                    delegate: Label {
                        textFormat: Text.PlainText
                        required property var modelData
                        text: modelData.label
                        font: AppTheme.labelMedium
                        color: AppTheme.surfaces.textMuted
                        Layout.row: index
                        Layout.column: 0
                        required property int index
                    }
                }
                Repeater {
                    model: confirmState.factRows
                    delegate: Label {
                        textFormat: Text.PlainText
                        required property var modelData
                        required property int index
                        objectName: "confirm-validation-fact-" + modelData.key
                        text: modelData.value
                        font: AppTheme.bodyMedium
                        color: AppTheme.colors.text
                        Layout.row: index
                        Layout.column: 1
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: confirmState.needsCredentials
                spacing: AppTheme.spaceS
                Label {
                    textFormat: Text.PlainText
                    text: Copy.t("proCreds")
                    font: AppTheme.titleSmall
                    color: AppTheme.colors.text
                }
                PelarComboBox {
                    objectName: "validation-credential-pick"
                    Layout.fillWidth: true
                    visible: confirmState.credentialChoices.length > 1
                    model: confirmState.credentialChoices
                    currentIndex: confirmState.chosenCredential
                    displayText: currentIndex < 0 ? Copy.t("pickMemberId") : currentText
                    Accessible.name: Copy.t("pickMemberId")
                    onActivated: index => confirmState.chooseCredential(index)
                }
                Label {
                    textFormat: Text.PlainText
                    text: Copy.t("organisation")
                    font: AppTheme.labelMedium
                    color: AppTheme.colors.inputLabel
                }
                ValidationTextField {
                    id: agency
                    objectName: "validation-agency"
                    Layout.fillWidth: true
                    Accessible.name: Copy.t("organisation")
                    text: confirmState.organisation
                    onTextEdited: confirmState.organisation = text
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs
                    visible: agency.activeFocus
                    Repeater {
                        model: confirmState.agencyHitRows
                        delegate: PelarButton {
                            id: agencyHit
                            required property string name
                            objectName: "validation-agency-hit-" + agencyHit.name
                            variant: "text"
                            text: agencyHit.name
                            onClicked: confirmState.organisation = agencyHit.name
                        }
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    text: Copy.t("memberId")
                    font: AppTheme.labelMedium
                    color: AppTheme.colors.inputLabel
                }
                ValidationTextField {
                    objectName: "validation-member-id"
                    Layout.fillWidth: true
                    Accessible.name: Copy.t("memberId")
                    text: confirmState.memberId
                    onTextEdited: confirmState.memberId = text
                }
            }

            Label {
                textFormat: Text.PlainText
                text: Copy.t("commentOptional")
                font: AppTheme.labelMedium
                color: AppTheme.colors.inputLabel
            }
            ValidationTextField {
                objectName: "validation-remark"
                Layout.fillWidth: true
                Accessible.name: Copy.t("commentOptional")
                maximumLength: 200
                text: confirmState.remark
                onTextEdited: confirmState.remark = text
            }

            Label {
                textFormat: Text.PlainText
                objectName: "confirm-validation-error"
                Layout.fillWidth: true
                visible: confirmState.errorText !== ""
                text: confirmState.errorText
                font: AppTheme.bodyMedium
                color: AppTheme.colors.error
                wrapMode: Text.WordWrap
            }

            PelarButton {
                objectName: "validation-confirm"
                Layout.fillWidth: true
                variant: "filled"
                enabled: !confirmState.busy
                text: confirmState.busy ? "" : Copy.t("confirmingVerb")
                BusyIndicator {
                    objectName: "confirm-validation-busy"
                    anchors.centerIn: parent
                    height: parent.height * 0.7
                    width: height
                    visible: confirmState.busy
                    running: visible
                }
                onClicked: confirmState.confirm()
            }
            PelarButton {
                objectName: "validation-decline"
                Layout.fillWidth: true
                variant: "text"
                enabled: !confirmState.busy
                text: Copy.t("decline")
                onClicked: confirmState.decline()
            }
        }
    }

    Rectangle {
        // Blocks input while a submission runs.
        anchors.fill: parent
        visible: confirmState.busy
        color: AppTheme.colors.background
        opacity: 0.7
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        Column {
            anchors.centerIn: parent
            spacing: AppTheme.spaceS
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Label {
                textFormat: Text.PlainText
                objectName: "confirm-validation-busy-label"
                text: Copy.t("confirming")
                font: AppTheme.bodyMedium
                color: AppTheme.colors.text
            }
        }
    }
}
