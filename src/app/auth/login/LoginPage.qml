import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The signed-out page: every way into an account. The state decides; this view shows the
// blocks whose condition holds, top to bottom, and forwards input.
FocusScope {
    id: page
    objectName: "login-page"

    required property LoginPageState state

    readonly property bool busy: state.busy

    readonly property string codeHelper: state.mailCodeHelperText

    // Which of the page's steps shows: each opens with the keyboard in its first field.
    readonly property string step: state.resetting ? "reset"
                                 : state.needsMfa ? "mfa"
                                 : state.verifying ? "verify"
                                 : state.magicSent ? "magic"
                                 : state.registering ? "register" : "signin"
    function focusStep() {
        const field = page.step === "reset" ? resetCodeField
                    : page.step === "mfa" ? mfaField
                    : page.step === "verify" ? verifyField
                    : page.step === "magic" ? magicField
                    : emailField.text.trim() === "" ? emailField : passwordField
        field.input.forceActiveFocus(Qt.OtherFocusReason)
    }
    // The page opens ready for typing the address.
    Component.onCompleted: page.focusStep()
    onStepChanged: page.focusStep()

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: page.state.externalPending
        context: Qt.WindowShortcut
        onActivated: page.state.cancelExternal()
    }

    // The window's backdrop shows through: the page draws none of its own.

    // The language and theme controls stay usable in every state.
    Item {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 40 + 2 * AppTheme.spaceS
        z: 2

        LoginLanguageMenu {
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.spaceM
            anchors.verticalCenter: parent.verticalCenter
        }
        ThemeToggle {
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceM
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    PelarFlickable {
        id: scroller
        objectName: "login-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: panel.y + panel.height + AppTheme.spaceXxl
        clip: true

        GlassPanel {
            id: panel
            objectName: "login-bevel"
            width: Math.min(400, page.width - 2 * AppTheme.spaceL)
            height: form.implicitHeight + 2 * inset
            x: (page.width - width) / 2
            y: topBar.height + AppTheme.spaceL
            inset: 28
            blur: 10
            color: AppTheme.denserPanel(AppTheme.surfaces.panelFill)

            ColumnLayout {
                id: form
                width: panel.width - 2 * panel.inset
                spacing: AppTheme.spaceM

                // 1
                BrandLockup {
                    Layout.alignment: Qt.AlignHCenter
                    wordmarkHeight: 44
                    Layout.preferredWidth: Math.min(implicitWidth, form.width)
                    Layout.preferredHeight: implicitHeight
                }

                // 2
                LoginSectionHeading {
                    objectName: "login-section-email"
                    title: Copy.t("loginAccountTitle")
                    subtitle: page.state.verifying ? Copy.t("signUpConfirmCode")
                            : page.state.registering ? Copy.t("signUpEmailPassword")
                            : Copy.t("loginEmailPassword")
                }

                // 3
                LoginTextField {
                    id: emailField
                    key: "email-field"
                    label: "E-mail"
                    text: page.state.email
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onEdited: (text) => page.state.email = text
                    onSubmitted: passwordField.input.forceActiveFocus()
                }

                // 4
                LoginTextField {
                    id: passwordField
                    key: "password-field"
                    visible: !page.state.resetting && !page.state.needsMfa
                    label: Copy.gen.loginPassword
                    helperText: page.state.registering ? Copy.gen.loginPasswordHint : " "
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: page.state.password
                    onEdited: (text) => page.state.password = text
                    onSubmitted: page.state.submit()
                }

                // 5
                LoginTextField {
                    id: resetCodeField
                    key: "login-reset-code"
                    visible: page.state.resetting
                    label: Copy.t("loginResetCode")
                    helperText: page.codeHelper
                    helperLines: 3
                    codeDigits: true
                    fieldEnabled: !page.busy
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: page.state.resetCode
                    onEdited: (text) => page.state.resetCode = text
                    onSubmitted: resetPasswordField.input.forceActiveFocus()
                }
                LoginTextField {
                    id: resetPasswordField
                    key: "login-reset-password"
                    visible: page.state.resetting
                    label: Copy.t("accountNewPassword")
                    helperText: Copy.gen.loginPasswordHint
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    text: page.state.newPassword
                    onEdited: (text) => page.state.newPassword = text
                    onSubmitted: resetConfirmField.input.forceActiveFocus()
                }
                LoginTextField {
                    id: resetConfirmField
                    key: "login-reset-confirm"
                    visible: page.state.resetting
                    label: Copy.t("confirmNewPassword")
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    text: page.state.confirmNewPassword
                    onEdited: (text) => page.state.confirmNewPassword = text
                    onSubmitted: page.state.confirmPasswordReset()
                }

                // 6
                LoginButton {
                    objectName: "login-forgot"
                    kind: "text"
                    visible: !page.state.registering && !page.state.verifying && !page.state.magicSent
                             && !page.state.needsMfa
                    text: page.state.resetting ? Copy.gen.loginResendCode : Copy.t("forgotPassword")
                    enabled: !page.busy
                    onClicked: page.state.requestPasswordReset()
                }

                // 7
                LoginTextField {
                    id: confirmField
                    key: "password-confirm-field"
                    visible: page.state.registering
                    label: Copy.gen.loginConfirmPassword
                    echoMode: TextInput.Password
                    text: page.state.confirmPassword
                    onEdited: (text) => page.state.confirmPassword = text
                }
                PelarCheckBox {
                    id: termsCheck
                    objectName: "register-terms-check"
                    visible: page.state.registering
                    enabled: !page.busy
                    checked: page.state.termsAccepted
                    text: Copy.gen.loginAcceptTerms
                    Layout.fillWidth: true
                    onToggled: page.state.termsAccepted = checked
                    Keys.onReturnPressed: toggle()
                }
                RowLayout {
                    visible: page.state.registering
                    spacing: AppTheme.spaceL
                    Layout.alignment: Qt.AlignHCenter
                    LoginButton {
                        objectName: "register-link-voorwaarden"
                        kind: "text"
                        text: Copy.gen.loginTerms
                        onClicked: page.state.openTerms()
                    }
                    LoginButton {
                        objectName: "register-link-privacy"
                        kind: "text"
                        text: Copy.gen.loginPrivacy
                        onClicked: page.state.openPrivacy()
                    }
                }

                // 8
                PelarText {
                    objectName: "login-error"
                    visible: page.state.errorText.length > 0
                    text: page.state.errorText
                    color: AppTheme.colors.error
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }

                // 9
                PelarText {
                    objectName: "login-info"
                    visible: page.state.info.length > 0
                    text: page.state.info
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                // 10
                LoginTextField {
                    id: magicField
                    key: "login-magic-field"
                    visible: page.state.magicSent
                    label: Copy.gen.loginMagicCode
                    helperText: page.codeHelper
                    helperLines: 3
                    codeDigits: true
                    fieldEnabled: !page.busy
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: page.state.magicCode
                    onEdited: (text) => page.state.magicCode = text
                    onSubmitted: page.state.consumeMagicLink()
                }
                LoginButton {
                    objectName: "login-magic-consume"
                    visible: page.state.magicSent
                    text: page.busy ? Copy.gen.busy : Copy.gen.loginWithCode
                    enabled: !page.busy
                    onClicked: page.state.consumeMagicLink()
                }

                // 11
                LoginTextField {
                    id: mfaField
                    key: "login-mfa-field"
                    visible: page.state.needsMfa
                    label: Copy.gen.loginMfaCode
                    authenticatorCode: true
                    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                    text: page.state.mfaCode
                    onEdited: (text) => page.state.mfaCode = text
                    onSubmitted: page.state.submit()
                }

                // 12
                LoginTextField {
                    id: verifyField
                    key: "login-verify-field"
                    visible: page.state.verifying
                    label: Copy.gen.loginVerifyCode
                    helperText: page.codeHelper
                    helperLines: 3
                    codeDigits: true
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: page.state.verifyCode
                    onEdited: (text) => page.state.verifyCode = text
                    onSubmitted: page.state.confirmVerify()
                }
                LoginButton {
                    objectName: "login-verify-button"
                    visible: page.state.verifying
                    text: page.busy ? Copy.gen.busy : Copy.gen.loginConfirmEmail
                    enabled: !page.busy
                    onClicked: page.state.confirmVerify()
                }
                LoginButton {
                    objectName: "login-verify-resend"
                    kind: "text"
                    visible: page.state.verifying
                    text: Copy.gen.loginResendCode
                    enabled: !page.busy
                    onClicked: page.state.resendVerify()
                }

                // 13
                LoginButton {
                    objectName: "login-reset-submit"
                    visible: page.state.resetting
                    text: page.busy ? Copy.gen.busy : Copy.t("loginResetSubmit")
                    enabled: !page.busy
                    onClicked: page.state.confirmPasswordReset()
                }
                LoginButton {
                    objectName: "login-reset-cancel"
                    kind: "text"
                    visible: page.state.resetting
                    text: Copy.gen.cancel
                    enabled: !page.busy
                    onClicked: page.state.cancelReset()
                }

                // 14
                LoginButton {
                    objectName: page.state.registering ? "register-button" : "login-button"
                    visible: !page.state.verifying && !page.state.magicSent && !page.state.resetting
                    text: page.busy && !page.state.externalPending ? Copy.gen.busy
                        : page.state.registering ? Copy.gen.loginCreateAccount : Copy.gen.login
                    enabled: !page.busy
                    onClicked: page.state.submit()
                }

                // 15
                LoginButton {
                    objectName: "login-cancel-external"
                    kind: "text"
                    visible: page.state.externalPending
                    text: Copy.gen.cancel
                    onClicked: page.state.cancelExternal()
                }

                // 16
                LoginButton {
                    objectName: "auth-mode-toggle"
                    kind: "text"
                    visible: !page.state.resetting
                    text: page.state.registering ? Copy.gen.loginHaveAccount : Copy.gen.loginNewHere
                    enabled: !page.busy
                    onClicked: page.state.toggleMode()
                }

                // 17
                ColumnLayout {
                    visible: page.state.showAlternatives
                    spacing: AppTheme.spaceM
                    Layout.fillWidth: true

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: AppTheme.spaceS
                        implicitHeight: 1
                        color: AppTheme.surfaces.textMuted
                        opacity: 0.35
                    }
                    LoginSectionHeading {
                        objectName: "login-section-alternatives"
                        title: Copy.gen.loginOtherMethods
                        subtitle: page.state.alternativesSubtitle
                    }
                    LoginButton {
                        objectName: "login-magic-request"
                        kind: "outlined"
                        visible: page.state.magicLinkOffered
                        text: page.state.magicSent ? Copy.gen.loginSendMagicLinkAgain : Copy.gen.loginSendMagicLink
                        enabled: !page.busy
                        mark: Component { MagicLinkMark { markSize: 18; width: 18; height: 18 } }
                        onClicked: page.state.requestMagicLink()
                    }
                    LoginButton {
                        objectName: "login-google"
                        kind: "outlined"
                        visible: page.state.googleOffered
                        text: Copy.gen.loginContinueGoogle
                        enabled: !page.busy
                        mark: Component { GoogleMark { markSize: 18; width: 18; height: 18 } }
                        onClicked: page.state.providerLogin("google")
                    }
                    LoginButton {
                        objectName: "login-microsoft"
                        kind: "outlined"
                        visible: page.state.microsoftOffered
                        text: Copy.gen.loginContinueMicrosoft
                        enabled: !page.busy
                        mark: Component { MicrosoftMark { markSize: 18; width: 18; height: 18 } }
                        onClicked: page.state.providerLogin("microsoft")
                    }
                    LoginButton {
                        objectName: "login-passkey"
                        kind: "outlined"
                        visible: page.state.passkeysAvailable
                        text: Copy.gen.loginPasskey
                        enabled: !page.busy && page.state.passkeysSupported
                        reason: page.state.passkeysSupported ? "" : Copy.t("passkeyUnsupportedHere")
                        mark: Component { PasskeyMark { markSize: 18; width: 18; height: 18 } }
                        onClicked: page.state.passkeyLogin()
                    }
                    PelarText {
                        objectName: "login-passkey-reason"
                        visible: page.state.passkeysAvailable && !page.state.passkeysSupported
                        text: Copy.t("passkeyUnsupportedHere")
                        role: "caption"
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        Layout.fillWidth: true
                    }
                }
                LoginButton {
                    objectName: "login-show-alternatives"
                    kind: "text"
                    visible: page.state.showUnfoldAlternatives
                    text: Copy.gen.loginShowOtherMethods
                    enabled: !page.busy
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: page.state.unfoldAlternatives()
                }

                // 18
                PelarText {
                    objectName: "login-brightness"
                    text: AppTheme.dark ? Copy.t("darkMode") : Copy.t("lightMode")
                    role: "caption"
                    // The theme toggle already says what it switches to; a second name for
                    // the same switch would be read as another control.
                    Accessible.ignored: true
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
            }
        }
    }

}
