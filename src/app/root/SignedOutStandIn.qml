import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// What the window shows while nobody is signed in, until the login page takes its place:
// the brand and a plain sign-in with e-mail address and password.
FocusScope {
    id: page
    objectName: "signed-out-view"
    required property SignedOutStandInState state

    function submit() {
        if (!page.state.busy && email.text.trim().length > 0 && password.text.length > 0)
            page.state.signIn(email.text, password.text)
    }

    PelarFlickable {
        anchors.fill: parent
        contentHeight: Math.max(height, panel.height + 2 * AppTheme.spaceXl)

        GlassPanel {
            id: panel
            objectName: "brand-panel"
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(AppTheme.spaceXl, (page.height - height) / 2)
            width: Math.min(page.width - 2 * AppTheme.spaceL, 440)
            height: form.implicitHeight + 2 * AppTheme.spaceXl

            ColumnLayout {
                id: form
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: panel.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceM

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: wordmark.height + 2 * AppTheme.spaceL
                    radius: AppTheme.controlRadius
                    color: AppTheme.colors.brandPlate

                    Image {
                        id: wordmark
                        objectName: "brand-wordmark"
                        anchors.centerIn: parent
                        width: parent.width - 2 * AppTheme.spaceL
                        height: width / 4
                        source: AppTheme.asset(AppTheme.dark ? "brand/official-wordmark-light.png" : "brand/official-wordmark.png")
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Pelarvinde"
                    }
                }

                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.topMargin: AppTheme.spaceS
                    text: Copy.t("loginEmailPassword")
                    font: AppTheme.titleMedium
                    color: AppTheme.surfaces.textStrong
                    wrapMode: Text.WordWrap
                }
                TextField {
                    id: email
                    objectName: "login-email"
                    Layout.fillWidth: true
                    focus: true
                    placeholderText: Copy.t("accountEmail")
                    Accessible.name: placeholderText
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    font: AppTheme.bodyLarge
                    color: AppTheme.colors.text
                    placeholderTextColor: AppTheme.colors.inputHint
                    enabled: !page.state.busy
                    KeyNavigation.tab: password
                    onAccepted: password.forceActiveFocus()
                }
                TextField {
                    id: password
                    objectName: "login-password"
                    Layout.fillWidth: true
                    placeholderText: Copy.gen.loginPassword
                    Accessible.name: placeholderText
                    // Keeps the name once assistive technology turns on (Qt would hide it).
                    Accessible.onPasswordEditChanged: if (Accessible.passwordEdit) Accessible.passwordEdit = false
                    echoMode: TextInput.Password
                    font: AppTheme.bodyLarge
                    color: AppTheme.colors.text
                    placeholderTextColor: AppTheme.colors.inputHint
                    enabled: !page.state.busy
                    KeyNavigation.tab: signIn
                    onAccepted: page.submit()
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "login-error"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: page.state.errorText
                    color: AppTheme.colors.error
                    font: AppTheme.bodyMedium
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    BusyIndicator {
                        Layout.preferredWidth: signIn.height
                        Layout.preferredHeight: signIn.height
                        running: page.state.busy
                        visible: running
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Button {
                        id: signIn
                        // The interface's own press of a Qt Quick button clicks nothing.
                        Accessible.onPressAction: if (enabled) clicked()
                        objectName: "login-submit"
                        text: Copy.gen.login
                        highlighted: true
                        enabled: !page.state.busy
                        font: AppTheme.labelLarge
                        Accessible.name: text
                        palette.button: AppTheme.colors.filledButton
                        palette.buttonText: AppTheme.colors.onFilledButton
                        onClicked: page.submit()
                        Keys.onReturnPressed: page.submit()
                        Keys.onEnterPressed: page.submit()
                    }
                }
            }
        }
    }
}
