pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The current terms and privacy statement to accept before the application can be used;
// the back action does not close it.
FocusScope {
    id: page
    objectName: "terms-page"
    required property TermsPageState state
    property NavigatorRoute route: null
    focus: true

    Connections {
        target: page.state
        function onCloseRequested(accepted) { if (page.route) page.route.close(accepted) }
    }
    Component.onCompleted: {
        if (route) route.dismissible = false
        agree.forceActiveFocus()
    }

    OnboardingFrame {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        washKey: "terms-wash"
        washImages: Image {
            anchors.fill: parent
            source: AppTheme.asset("spotlight/privacy.jpg")
            fillMode: Image.PreserveAspectCrop
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 0

            BrandLockup {
                Layout.alignment: Qt.AlignHCenter
                wordmarkHeight: OnboardingLook.brandHeight
            }
            PelarText {
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceM
                role: "captionStrong"
                color: AppTheme.surfaces.textMuted
                letterSpacing: AppTheme.hairline
                horizontalAlignment: Text.AlignHCenter
                text: page.state.kicker
            }
            PelarText {
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                role: "title"
                bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.state.title
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: AppTheme.spaceL
                Layout.minimumHeight: AppTheme.rowHeight
                Layout.preferredHeight: bulletColumn.implicitHeight + 2 * AppTheme.spaceL
                radius: OnboardingLook.boxRadius
                color: AppTheme.dark ? OnboardingLook.boxDark : OnboardingLook.boxLight
                Flickable {
                    anchors.fill: parent
                    anchors.margins: AppTheme.spaceL
                    contentHeight: bulletColumn.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ColumnLayout {
                        id: bulletColumn
                        width: parent.width
                        spacing: AppTheme.spaceM
                        Repeater {
                            model: page.state.bullets
                            RowLayout {
                                id: bulletRow
                                required property string modelData
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceM
                                Rectangle {
                                    Layout.alignment: Qt.AlignTop
                                    Layout.topMargin: AppTheme.spaceS
                                    width: OnboardingLook.bullet
                                    height: OnboardingLook.bullet
                                    radius: width / 2
                                    color: OnboardingLook.teal
                                }
                                PelarText {
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    lineHeight: OnboardingLook.bodyLines
                                    text: bulletRow.modelData
                                }
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: AppTheme.spaceS
                            PelarButton {
                                objectName: "terms-link-voorwaarden"
                                variant: "text"
                                text: Copy.t("terms")
                                onClicked: page.state.openTerms()
                            }
                            PelarButton {
                                objectName: "terms-link-privacy"
                                variant: "text"
                                text: Copy.t("privacy")
                                onClicked: page.state.openPrivacy()
                            }
                        }
                    }
                }
            }
            PelarCheckBox {
                id: agree
                objectName: "terms-accept-terms"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceM
                text: Copy.t("termsAgree")
                checked: page.state.termsAgreed
                enabled: !page.state.busy
                onToggled: page.state.termsAgreed = checked
            }
            PelarCheckBox {
                objectName: "terms-accept-privacy"
                Layout.fillWidth: true
                text: Copy.t("termsPrivacyRead")
                checked: page.state.privacyRead
                enabled: !page.state.busy
                onToggled: page.state.privacyRead = checked
            }
            PelarText {
                objectName: "terms-error"
                visible: page.state.errorText !== ""
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceS
                role: "caption"
                color: AppTheme.colors.error
                wrapMode: Text.WordWrap
                text: page.state.errorText
            }
            PelarButton {
                objectName: "terms-accept"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceL
                ink: OnboardingLook.navy
                busy: page.state.busy
                enabled: page.state.canAccept
                text: Copy.t(page.state.busy ? "busy" : "termsContinue")
                onClicked: page.state.accept()
            }
            PelarButton {
                objectName: "terms-logout"
                Layout.fillWidth: true
                variant: "text"
                ink: AppTheme.surfaces.textMuted
                enabled: !page.state.busy
                text: Copy.t("signOut")
                onClicked: page.state.logout()
            }
        }
    }
}
