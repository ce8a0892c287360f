import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Pelarvinde

ApplicationWindow {
    id: root
    objectName: "pelarvinde-root"
    title: "Pelarvinde"
    width: 1280
    height: 820
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: AppTheme.colors.background
    font: AppTheme.bodyMedium

    // Closing the window with writes not yet sent (or refused) asks first, like the
    // window channel's close request; otherwise it closes at once.
    onClosing: close => {
        if (AppExit.closeNeedsConfirm()) {
            close.accepted = false
            AppExit.requestWindowClose()
        }
    }

    readonly property bool hasState: PelarvindeAppState !== null
    readonly property bool restoring: hasState && PelarvindeAppState.restoring
    readonly property bool signedIn: hasState && PelarvindeAppState.signedIn
    // Nothing but the barrier while the running build may no longer be used.
    readonly property bool barred: hasState && PelarvindeAppState.forcedUpdate

    AtmosphereBackdrop {
        anchors.fill: parent
    }

    // Screens and sheets open on the one navigator, above the page the session picks.
    NavigatorHost {
        anchors.fill: parent
        navigator: AppNavigator {}

        // What the window shows: the one place that picks the page for the session.
        Loader {
            id: page
            objectName: "root-page"
            anchors.fill: parent
            focus: true
            sourceComponent: root.restoring ? restoringPage : (root.signedIn ? signedInPage : signedOutPage)
            onLoaded: item.forceActiveFocus()
        }
    }

    Component {
        id: restoringPage
        Item {
            objectName: "restoring-view"
            BusyIndicator {
                objectName: "root-spinner"
                anchors.centerIn: parent
                running: true
            }
        }
    }
    Component {
        id: signedOutPage
        Loader {
            focus: true
            // The back action on the login page asks whether to leave the application.
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Back || (event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier)) {
                    AppExit.requestBack()
                    event.accepted = true
                }
            }
            readonly property QtObject loginState: root.hasState ? PelarvindeAppState.loginState : null
            sourceComponent: loginState ? loginPage : standIn
            onLoaded: item.forceActiveFocus()
            Component {
                id: loginPage
                LoginPage {
                    state: PelarvindeAppState.loginState
                }
            }
            // Without a root state (a view rendered alone) the plain sign-in stands in.
            Component {
                id: standIn
                SignedOutStandIn {
                    state: PelarvindeAppState !== null ? PelarvindeAppState.standIn : null
                }
            }
        }
    }
    // The signed-in shell, made for the session while somebody is signed in. Named by its
    // file, so the shell's views are compiled at the first sign-in rather than with the
    // window, which starts on the login page.
    Component {
        id: signedInPage
        Loader {
            focus: true
            source: "root/SignedInPage.qml"
        }
    }

    RootDialog {
        objectName: "session-expired-dialog"
        shown: root.hasState && PelarvindeAppState.expiryDialogOpen && !root.barred
        title: Copy.t("sessionExpiredTitle")
        body: Copy.t("sessionExpiredBody")
        primaryText: Copy.t("loginAgain")
        primaryKey: "session-expired-login"
        onPrimary: PelarvindeAppState.closeExpiryDialog()
    }

    RootDialog {
        objectName: "join-link-dialog"
        shown: root.hasState && PelarvindeAppState.joinOfferOpen && !root.barred
        title: Copy.t("joinLinkTitle")
        body: Copy.t("joinLinkBody")
        primaryText: Copy.t("accept")
        primaryKey: "join-link-accept"
        secondaryText: Copy.t("cancel")
        secondaryKey: "join-link-cancel"
        onPrimary: PelarvindeAppState.acceptJoinOffer()
        onSecondary: PelarvindeAppState.declineJoinOffer()
    }

    RootDialog {
        objectName: "reset-link-dialog"
        shown: root.hasState && PelarvindeAppState.resetOfferOpen && !root.barred
        title: Copy.t("resetLinkSignOutTitle")
        body: Copy.t("resetLinkSignOutBody")
        primaryText: Copy.t("signOut")
        primaryKey: "reset-link-sign-out"
        secondaryText: Copy.t("cancel")
        secondaryKey: "reset-link-cancel"
        onPrimary: PelarvindeAppState.confirmResetSignOut()
        onSecondary: PelarvindeAppState.declineReset()
    }

    RootDialog {
        objectName: "update-soft-dialog"
        shown: root.hasState && PelarvindeAppState.softUpdateOpen && !root.barred
        closesOutside: true
        title: Copy.t("updateSoftTitle")
        body: Copy.t("updateSoftBody", {version: root.hasState ? PelarvindeAppState.softUpdateVersion : "?"})
        primaryText: root.hasState && PelarvindeAppState.softUpdateCanDownload ? Copy.t("updateDownloadNow") : ""
        primaryKey: "update-download-now"
        secondaryText: Copy.t("updateLater")
        secondaryKey: "update-later"
        onPrimary: PelarvindeAppState.downloadSoftUpdate()
        onSecondary: PelarvindeAppState.closeSoftUpdate()
    }

    // A short message of the root state (join results), gone after a few seconds.
    Rectangle {
        id: notice
        objectName: "root-notice"
        readonly property string text: root.hasState ? PelarvindeAppState.notice : ""
        visible: text.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.spaceXl
        width: Math.min(parent.width - 2 * AppTheme.spaceL, noticeText.implicitWidth + 2 * AppTheme.spaceL)
        height: noticeText.implicitHeight + 2 * AppTheme.spaceM
        radius: AppTheme.controlRadius
        color: AppTheme.colors.onSurface
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text

        Label {
            id: noticeText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: parent.width - 2 * AppTheme.spaceL
            text: notice.text
            color: AppTheme.colors.surface
            font: AppTheme.bodyMedium
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Timer {
            running: notice.visible
            interval: 4000
            onTriggered: PelarvindeAppState.dismissNotice()
        }
    }

    Loader {
        objectName: "update-barrier"
        anchors.fill: parent
        z: 1000
        active: root.hasState && PelarvindeAppState.forcedUpdate
        sourceComponent: ClientUpdateForceBarrier {}
        onLoaded: item.forceActiveFocus()
    }
}
