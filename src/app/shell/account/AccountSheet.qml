import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The account sheet: profile, language, preferences, storage, address, notifications,
// privacy, sign-in methods, password, two-factor sign-in and deletion, top to bottom.
// Its own snack bars show above it.
FocusScope {
    id: sheet
    required property AccountSheetState state
    property NavigatorRoute route: null
    readonly property bool busy: state.busy
    readonly property color teal: AppTheme.surfaces.accent

    objectName: "account-sheet"
    implicitWidth: 640
    implicitHeight: content.implicitHeight + AppTheme.spaceXl
    focus: true
    Keys.onEscapePressed: state.dismiss()

    Connections {
        target: sheet.state
        function onCloseRequested() { if (sheet.route) sheet.route.close() }
    }

    // Keyboard focus moving to a control out of view scrolls it into view.
    Connections {
        target: sheet.Window.window
        function onActiveFocusItemChanged() { sheet.reveal(sheet.Window.activeFocusItem) }
    }
    function reveal(item) {
        let inside = item
        while (inside && inside !== content)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(content, 0, 0).y
        const bottom = top + item.height
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top - 16)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(bottom - flick.height + 16, Math.max(0, flick.contentHeight - flick.height))
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.surface
    }

    PelarFlickable {
        id: flick
        objectName: "account-scroll"
        anchors.fill: parent
        contentHeight: content.implicitHeight + AppTheme.spaceXl
        clip: true

        ColumnLayout {
            id: content
            x: AppTheme.spaceS
            width: flick.width - 2 * AppTheme.spaceS
            spacing: 0

            // Close
            PelarSheetCloseButton {
                objectName: "account-close"
                Layout.alignment: Qt.AlignRight
                handled: true
                onPressedClose: sheet.state.dismiss()
            }

            // Header
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceL
                Layout.bottomMargin: AppTheme.spaceM
                spacing: AppTheme.spaceXs / 2
                Text {
                    textFormat: Text.PlainText
                    text: Copy.gen.account
                    font: AppTheme.titleLarge
                    color: AppTheme.surfaces.textStrong
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "account-email-header"
                    text: sheet.state.email
                    font: AppTheme.bodyMedium
                    color: AppTheme.surfaces.textMuted
                }
            }

            AccountSection {
                visible: sheet.state.milestonesShown
                title: Copy.t("msShelf")
                icon: "trophy"
                PelarButton {
                    objectName: "account-milestones"
                    variant: "outlined"
                    text: Copy.t("msShelf")
                    onClicked: sheet.state.openMilestones()
                }
            }

            // Help
            PelarItemDelegate {
                objectName: "account-help"
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceM
                Layout.rightMargin: AppTheme.spaceM
                Layout.bottomMargin: AppTheme.spaceM
                enabled: !sheet.busy
                focusPolicy: Qt.StrongFocus
                Accessible.name: Copy.t("help")
                onClicked: sheet.state.openHelp()
                Keys.onReturnPressed: clicked()
                contentItem: RowLayout {
                    spacing: AppTheme.spaceM
                    LineIcon { name: "help"; size: 22; color: AppTheme.surfaces.textStrong }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs / 2
                        Text { textFormat: Text.PlainText; text: Copy.t("help"); font: AppTheme.bodyLarge; color: AppTheme.surfaces.textStrong }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: Copy.t("moreHelpSub"); font: AppTheme.bodySmall
                            color: AppTheme.surfaces.textMuted; wrapMode: Text.Wrap
                        }
                    }
                }
                background: Rectangle {
                    radius: AppTheme.largeRadius
                    color: parent.visualFocus || parent.hovered ? AppTheme.surfaces.chipFill : "transparent"
                }
            }

            AccountSection {
                title: Copy.gen.language
                icon: "language"
                LanguagePicker {
                    Layout.fillWidth: true
                    onLanguagePicked: (code) => sheet.state.saveAccountLanguage(code)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "account-language-hint"
                    Layout.fillWidth: true
                    text: Copy.t("accountLanguageAlsoNotices")
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                    wrapMode: Text.Wrap
                }
            }

            AccountSection {
                title: Copy.t("accountNamePhoto")
                icon: "badge"
                RowLayout {
                    Layout.fillWidth: true
                    Layout.maximumWidth: AppTheme.fieldMaxWidth
                    spacing: AppTheme.spaceM
                    PersonAvatar {
                        objectName: "account-avatar"
                        radius: 28
                        name: sheet.state.avatarName
                        bytes: sheet.state.avatarBytes
                        Accessible.role: Accessible.Graphic
                        Accessible.name: sheet.state.avatarName
                    }
                    PelarButton {
                        objectName: "account-avatar-pick"
                        Layout.fillWidth: true
                        variant: "outlined"
                        lineIcon: "camera"
                        text: Copy.t("accountAvatar")
                        enabled: !sheet.busy
                        onClicked: sheet.state.pickAvatar()
                    }
                }
                PelarButton {
                    objectName: "account-avatar-remove"
                    visible: sheet.state.hasAvatar
                    Layout.alignment: Qt.AlignRight
                    variant: "text"
                    lineIcon: "delete"
                    text: Copy.t("accountAvatarRemove")
                    enabled: !sheet.busy
                    onClicked: sheet.state.removeAvatar()
                }
                AccountField {
                    key: "account-first-name"
                    label: Copy.t("firstName")
                    text: sheet.state.firstName
                    onEdited: (t) => sheet.state.firstName = t
                    onSubmitted: sheet.state.saveProfile()
                }
                AccountField {
                    key: "account-last-name"
                    label: Copy.t("lastName")
                    text: sheet.state.lastName
                    onEdited: (t) => sheet.state.lastName = t
                    onSubmitted: sheet.state.saveProfile()
                }
                AccountSwitchTile {
                    key: "account-profile-public"
                    title: Copy.t("accountPublic")
                    subtitle: Copy.t("accountPublicSub")
                    checked: sheet.state.profilePublic
                    switchEnabled: !sheet.busy
                    onToggledByUser: (on) => sheet.state.togglePublic(on)
                }
                PelarButton {
                    objectName: "account-profile-save"
                    text: Copy.t("accountSaveProfile")
                    enabled: !sheet.busy
                    onClicked: sheet.state.saveProfile()
                }
            }

            PelarButton {
                objectName: "more-sign-out"
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceM
                Layout.rightMargin: AppTheme.spaceM
                Layout.bottomMargin: AppTheme.spaceM
                implicitHeight: AppTheme.touchTarget
                variant: "outlined"
                lineIcon: "logout"
                ink: AppTheme.surfaces.textStrong
                text: Copy.t("signOut")
                onClicked: sheet.state.signOut()
            }

            AccountSection {
                title: Copy.t("intentPrefs")
                icon: "tune"
                AccountSwitchTile {
                    key: "account-ask-send-dive"
                    title: Copy.t("askSendDiveAfterSave")
                    subtitle: Copy.t("askSendDiveAfterSaveSub")
                    checked: sheet.state.askSendAfterSave
                    switchEnabled: !sheet.busy
                    onToggledByUser: (on) => sheet.state.setAskSendAfterSave(on)
                }
                PelarButton {
                    objectName: "account-intent-wizard"
                    visible: sheet.state.intentWizardShown
                    variant: "outlined"
                    text: Copy.t("intentPrefs")
                    onClicked: sheet.state.openIntentWizard()
                }
            }

            AccountSection {
                title: Copy.t("accountStorage")
                icon: "cloud"
                Text {
                    textFormat: Text.PlainText
                    objectName: "account-storage"
                    visible: !sheet.state.storageKnown
                    text: Copy.t("storageLoading")
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                }
                ColumnLayout {
                    objectName: "account-storage"
                    visible: sheet.state.storageKnown
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    Text {
                        textFormat: Text.PlainText
                        objectName: "account-storage-usage"
                        text: sheet.state.storageUsage
                        font: AppTheme.bodyMedium
                        color: AppTheme.surfaces.textStrong
                    }
                    Rectangle {
                        objectName: "account-storage-bar"
                        Layout.fillWidth: true
                        height: AppTheme.spaceS
                        radius: height / 2
                        color: Qt.rgba(AppTheme.surfaces.textMuted.r, AppTheme.surfaces.textMuted.g,
                                       AppTheme.surfaces.textMuted.b, 0.2)
                        Rectangle {
                            objectName: "account-storage-fill"
                            width: parent.width * sheet.state.storageFraction
                            height: parent.height
                            radius: height / 2
                            color: sheet.state.storageWarn ? sheet.state.warnColor : sheet.teal
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "account-storage-breakdown"
                        visible: sheet.state.storageBreakdown.length > 0
                        text: sheet.state.storageBreakdown
                        font: AppTheme.bodySmall
                        color: AppTheme.surfaces.textMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Copy.t("storageHint")
                        font: AppTheme.bodySmall
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "account-storage-warn"
                        Layout.fillWidth: true
                        visible: sheet.state.storageWarn
                        text: Copy.t("storageWarn")
                        font: AppTheme.bodySmall
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.Wrap
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Copy.t("clearCacheHint")
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                    wrapMode: Text.Wrap
                }
                PelarButton {
                    objectName: "account-clear-cache"
                    variant: "outlined"
                    lineIcon: "cleaning"
                    text: Copy.t("clearCache")
                    busy: sheet.state.clearingCache
                    enabled: !sheet.state.clearingCache
                    onClicked: sheet.state.clearCache()
                }
            }

            AccountSection {
                title: Copy.t("accountEmail")
                icon: "at"
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: sheet.state.hasPendingEmail
                          ? Copy.t("accountEmailPending", {email: sheet.state.pendingEmail})
                          : Copy.t("accountEmailCurrent", {email: sheet.state.email})
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                    wrapMode: Text.Wrap
                }
                AccountField {
                    key: "account-email-new"
                    label: Copy.t("accountNewEmail")
                    text: sheet.state.newEmail
                    onEdited: (t) => sheet.state.newEmail = t
                }
                AccountField {
                    key: "account-email-password"
                    visible: sheet.state.hasPassword
                    label: Copy.t("accountCurrentPassword")
                    obscured: true
                    text: sheet.state.emailPassword
                    onEdited: (t) => sheet.state.emailPassword = t
                    onSubmitted: sheet.state.changeEmail()
                }
                PelarButton {
                    objectName: "account-email-save"
                    text: Copy.t("accountChangeEmail")
                    enabled: !sheet.busy
                    onClicked: sheet.state.changeEmail()
                }
                AccountField {
                    key: "account-email-confirm-token"
                    visible: sheet.state.hasPendingEmail
                    label: Copy.t("confirmCode")
                    helperText: Copy.t("sixDigitMailCode") + "\n" + Copy.t("mailCodeSpamTip")
                    digits: true
                    text: sheet.state.emailCode
                    onEdited: (t) => sheet.state.emailCode = t
                    onSubmitted: sheet.state.confirmVerify()
                }
                PelarButton {
                    objectName: "account-email-confirm"
                    visible: sheet.state.hasPendingEmail
                    text: Copy.t("accountConfirmNewEmail")
                    enabled: !sheet.busy
                    onClicked: sheet.state.confirmVerify()
                }
            }

            AccountSection {
                visible: !sheet.state.emailVerified
                title: Copy.t("accountVerifyEmail")
                icon: "mailUnread"
                ColumnLayout {
                    objectName: "more-verify"
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs / 2
                    Text { textFormat: Text.PlainText; text: Copy.t("accountVerifyEmailTitle"); font: AppTheme.bodyLarge; color: AppTheme.surfaces.textStrong }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Copy.t("accountVerifyEmailSub"); font: AppTheme.bodySmall
                        color: AppTheme.surfaces.textMuted; wrapMode: Text.Wrap
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    AccountField {
                        key: "more-verify-token"
                        label: Copy.t("confirmCode")
                        helperText: Copy.t("sixDigitMailCode") + "\n" + Copy.t("mailCodeSpamTip")
                        digits: true
                        text: sheet.state.emailCode
                        onEdited: (t) => sheet.state.emailCode = t
                        onSubmitted: sheet.state.confirmVerify()
                    }
                    PelarButton {
                        objectName: "more-verify-confirm"
                        variant: "text"
                        text: Copy.t("confirm")
                        enabled: !sheet.busy
                        onClicked: sheet.state.confirmVerify()
                    }
                }
                PelarButton {
                    objectName: "more-verify-resend"
                    variant: "text"
                    text: Copy.t("accountResendCode")
                    enabled: !sheet.busy
                    onClicked: sheet.state.resendVerify()
                }
            }

            AccountSection {
                title: Copy.t("accountNotifications")
                icon: "bell"
                ColumnLayout {
                    objectName: "account-push-status"
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs / 2
                    Text { textFormat: Text.PlainText; text: Copy.t("accountPushDesktop"); font: AppTheme.bodyLarge; color: AppTheme.surfaces.textStrong }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Copy.t("accountPushDesktopSub"); font: AppTheme.bodySmall
                        color: AppTheme.surfaces.textMuted; wrapMode: Text.Wrap
                    }
                }
            }

            AccountSection {
                title: Copy.t("privacy")
                icon: "privacy"
                AccountSwitchTile {
                    key: "account-product-analytics"
                    title: Copy.t("productAnalytics")
                    subtitle: Copy.t("productAnalyticsSub")
                    checked: sheet.state.productAnalytics
                    switchEnabled: sheet.state.analyticsEnabled
                    onToggledByUser: (on) => sheet.state.setProductAnalytics(on)
                }
            }

            AccountSection {
                title: Copy.t("accountMethods")
                icon: "key"
                Text {
                    textFormat: Text.PlainText
                    objectName: "account-methods-summary"
                    text: sheet.state.hasPassword ? Copy.t("accountPasswordOn") : Copy.t("accountNoPassword")
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                }
                Repeater {
                    model: sheet.state.identities
                    delegate: AccountMethodRow {
                        required property var modelData
                        objectName: "account-oidc-" + modelData.provider
                        title: modelData.title
                        subtitle: Copy.t("accountLinked")
                        actionKey: "account-oidc-unlink-" + modelData.provider
                        actionLabel: Copy.t("unlink")
                        actionEnabled: !sheet.busy
                        onTriggered: sheet.state.unlinkIdentity(modelData.provider)
                    }
                }
                Repeater {
                    model: sheet.state.passkeys
                    delegate: AccountMethodRow {
                        required property var modelData
                        objectName: "account-passkey-" + modelData.id
                        title: modelData.name
                        subtitle: "Passkey"
                        actionKey: "account-passkey-delete-" + modelData.id
                        actionLabel: Copy.t("delete")
                        actionEnabled: !sheet.busy
                        onTriggered: sheet.state.deletePasskey(modelData.id)
                    }
                }
                // A row left without buttons would keep their height.
                Flow {
                    Layout.fillWidth: true
                    visible: sheet.state.googleOffered || sheet.state.microsoftOffered
                             || sheet.state.passkeysOffered
                    spacing: AppTheme.spaceS
                    PelarButton {
                        objectName: "account-link-google"
                        visible: sheet.state.googleOffered
                        variant: "outlined"
                        text: Copy.t("accountLinkGoogle")
                        enabled: !sheet.busy
                        onClicked: sheet.state.linkProvider("google")
                    }
                    PelarButton {
                        objectName: "account-link-microsoft"
                        visible: sheet.state.microsoftOffered
                        variant: "outlined"
                        text: Copy.t("accountLinkMicrosoft")
                        enabled: !sheet.busy
                        onClicked: sheet.state.linkProvider("microsoft")
                    }
                    PelarButton {
                        objectName: "account-add-passkey"
                        visible: sheet.state.passkeysOffered
                        variant: "outlined"
                        text: Copy.t("accountAddPasskey")
                        enabled: !sheet.busy
                        onClicked: sheet.state.addPasskey()
                    }
                }
            }

            AccountSection {
                title: sheet.state.hasPassword ? Copy.t("accountChangePassword") : Copy.t("accountSetPassword")
                icon: "lock"
                AccountField {
                    key: "account-password-current"
                    visible: sheet.state.hasPassword && !sheet.state.resetMode
                    label: Copy.t("accountCurrentPassword")
                    obscured: true
                    text: sheet.state.currentPassword
                    onEdited: (t) => sheet.state.currentPassword = t
                }
                PelarButton {
                    objectName: "account-password-forgot"
                    visible: sheet.state.hasPassword
                    implicitHeight: AppTheme.denseFieldHeight
                    variant: "text"
                    text: sheet.state.resetMode ? Copy.t("accountResendCode") : Copy.t("forgotPassword")
                    enabled: !sheet.busy
                    onClicked: sheet.state.requestPasswordReset()
                }
                AccountField {
                    key: "account-password-reset-code"
                    visible: sheet.state.resetMode
                    label: Copy.t("loginResetCode")
                    helperText: Copy.t("sixDigitMailCode") + "\n" + Copy.t("mailCodeSpamTip")
                    digits: true
                    text: sheet.state.resetCode
                    onEdited: (t) => sheet.state.resetCode = t
                }
                AccountField {
                    key: "account-password-new"
                    label: Copy.t("accountNewPassword")
                    obscured: true
                    text: sheet.state.newPassword
                    onEdited: (t) => sheet.state.newPassword = t
                }
                AccountField {
                    key: "account-password-confirm"
                    label: Copy.t("confirmNewPassword")
                    obscured: true
                    text: sheet.state.confirmPassword
                    onEdited: (t) => sheet.state.confirmPassword = t
                    onSubmitted: sheet.state.passwordAction()
                }
                AccountField {
                    key: "account-password-reset-mfa"
                    visible: sheet.state.resetNeedsMfa
                    label: Copy.gen.loginMfaCode
                    text: sheet.state.resetMfaCode
                    onEdited: (t) => sheet.state.resetMfaCode = t
                    onSubmitted: sheet.state.passwordAction()
                }
                PelarButton {
                    objectName: "account-password-save"
                    text: sheet.state.resetNeedsMfa ? Copy.gen.login
                          : sheet.state.resetMode ? Copy.t("loginResetSubmit") : Copy.t("accountSavePassword")
                    enabled: !sheet.busy
                    onClicked: sheet.state.passwordAction()
                }
            }

            AccountSection {
                title: Copy.t("accountMfa")
                icon: "phoneLock"
                AccountSwitchTile {
                    key: "account-mfa"
                    title: Copy.t("mfaShort")
                    subtitle: sheet.state.mfaEnabled ? Copy.t("accountMfaOnSub") : Copy.t("accountMfaOffSub")
                    checked: sheet.state.mfaEnabled
                    switchEnabled: !sheet.busy
                    onToggledByUser: (on) => sheet.state.setMfa(on)
                }
                // Turning it off from any sheet: the code, and the password where there is one.
                Text {
                    textFormat: Text.PlainText
                    visible: sheet.state.mfaEnabled
                    Layout.fillWidth: true
                    text: Copy.t("accountMfaOffHint")
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                    wrapMode: Text.Wrap
                }
                AccountField {
                    key: "account-mfa-off-code"
                    visible: sheet.state.mfaEnabled
                    label: Copy.gen.loginMfaCode
                    digits: true
                    text: sheet.state.mfaCode
                    onEdited: (t) => sheet.state.mfaCode = t
                }
                AccountField {
                    key: "account-mfa-off-password"
                    visible: sheet.state.mfaEnabled && sheet.state.hasPassword
                    label: Copy.t("accountCurrentPassword")
                    obscured: true
                    text: sheet.state.currentPassword
                    onEdited: (t) => sheet.state.currentPassword = t
                }
                MfaQrPanel {
                    objectName: "account-mfa-qr"
                    visible: sheet.state.mfaSetupShown
                    active: sheet.state.mfaSetupShown
                    Layout.fillWidth: true
                    qrPng: sheet.state.mfaQrPng
                    otpauthUrl: sheet.state.mfaOtpauthUrl
                    secret: sheet.state.mfaSecret
                }
                AccountField {
                    key: "account-mfa-code"
                    visible: sheet.state.mfaSetupShown
                    label: Copy.t("confirmCode")
                    helperText: Copy.t("mfaCodesHelper")
                    digits: true
                    text: sheet.state.mfaCode
                    onEdited: (t) => sheet.state.mfaCode = t
                    onSubmitted: sheet.state.confirmMfa()
                }
                PelarButton {
                    objectName: "account-mfa-confirm"
                    visible: sheet.state.mfaSetupShown
                    text: Copy.t("accountMfaConfirm")
                    enabled: !sheet.busy
                    onClicked: sheet.state.confirmMfa()
                }
                TextEdit {
                    textFormat: TextEdit.PlainText
                    objectName: "account-mfa-recovery"
                    visible: sheet.state.recoveryCodes.length > 0
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    text: Copy.t("recoveryCodesOnce") + "\n" + sheet.state.recoveryCodes.join("\n")
                    font.family: "IBM Plex Mono"
                    font.pixelSize: 13
                    color: AppTheme.surfaces.textStrong
                    wrapMode: TextEdit.Wrap
                }
            }

            Item { implicitHeight: 28 }

            AccountSection {
                title: Copy.t("accountDanger")
                icon: "warning"
                accent: sheet.state.dangerColor
                Text {
                    textFormat: Text.PlainText
                    text: Copy.t("accountDelete")
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: sheet.state.dangerColor
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Copy.t("accountDeleteBody")
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                    wrapMode: Text.Wrap
                }
                AccountField {
                    key: "account-delete-password"
                    visible: sheet.state.hasPassword
                    label: Copy.t("password")
                    obscured: true
                    text: sheet.state.deletePassword
                    onEdited: (t) => sheet.state.deletePassword = t
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "account-delete-no-password"
                    visible: !sheet.state.hasPassword
                    Layout.fillWidth: true
                    text: Copy.t("accountDeleteNoPassword")
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textStrong
                    wrapMode: Text.Wrap
                }
                PelarButton {
                    objectName: "account-delete-send-code"
                    visible: !sheet.state.hasPassword
                    variant: "outlined"
                    lineIcon: "mailUnread"
                    text: sheet.state.deleteCodeRequested ? Copy.t("accountDeleteResendCode") : Copy.t("accountDeleteSendCode")
                    enabled: !sheet.busy && !sheet.state.sendingDeleteCode
                    onClicked: sheet.state.sendDeleteCode()
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "account-delete-code-sent"
                    visible: !sheet.state.hasPassword && sheet.state.deleteCodeRequested
                    Layout.fillWidth: true
                    text: Copy.t("accountDeleteCodeSent", {email: sheet.state.deleteCodeSentTo})
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                    wrapMode: Text.Wrap
                }
                AccountField {
                    key: "account-delete-code"
                    visible: !sheet.state.hasPassword && sheet.state.deleteCodeRequested
                    label: Copy.t("accountDeleteCodeLabel")
                    digits: true
                    text: sheet.state.deleteCode
                    onEdited: (t) => sheet.state.deleteCode = t
                }
                AccountField {
                    key: "account-delete-mfa-code"
                    visible: sheet.state.mfaEnabled
                    label: Copy.gen.loginMfaCode
                    digits: true
                    text: sheet.state.mfaCode
                    onEdited: (t) => sheet.state.mfaCode = t
                }
                AccountField {
                    key: "account-delete-confirm"
                    label: Copy.t("accountTypeDelete")
                    text: sheet.state.deleteConfirm
                    onEdited: (t) => sheet.state.deleteConfirm = t
                    onSubmitted: sheet.state.deleteAccount()
                }
                PelarButton {
                    id: deleteButton
                    objectName: "account-delete"
                    Layout.fillWidth: true
                    implicitHeight: AppTheme.touchTarget
                    lineIcon: "delete"
                    text: Copy.t("accountDelete")
                    enabled: !sheet.busy
                    background: Rectangle {
                        radius: AppTheme.controlRadius
                        color: sheet.state.dangerColor
                        opacity: deleteButton.enabled ? (deleteButton.down ? 0.8 : 1) : 0.5
                        border.width: deleteButton.visualFocus ? AppTheme.focusRing : 0
                        border.color: AppTheme.surfaces.textStrong
                    }
                    onClicked: sheet.state.deleteAccount()
                }
            }
        }
    }

    // The sheet's own snack bars, above its content; clicks pass through.
    SnackBarHost {
        objectName: "sheet-messenger-scaffold"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        snackBars: sheet.state.messenger
    }
}
