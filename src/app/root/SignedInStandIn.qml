import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// What the window shows while somebody is signed in, until the shell takes its place.
FocusScope {
    id: page
    objectName: "signed-in-view"

    GlassPanel {
        anchors.centerIn: parent
        width: Math.min(page.width - 2 * AppTheme.spaceL, 440)
        height: column.implicitHeight + 2 * AppTheme.spaceXl

        ColumnLayout {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: parent.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceM

            Label {
                objectName: "account-name"
                Layout.fillWidth: true
                text: PelarvindeAppState.accountName
                font: AppTheme.headlineSmall
                color: AppTheme.surfaces.textStrong
                elide: Text.ElideRight
            }
            Label {
                objectName: "account-offline"
                Layout.fillWidth: true
                visible: PelarvindeAppState.sessionFromCache
                text: Copy.gen.offlineDisconnected
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "sign-out"
                    text: Copy.t("signOut")
                    focus: true
                    font: AppTheme.labelLarge
                    Accessible.name: text
                    onClicked: PelarvindeAppState.signOut()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }
            }
        }
    }
}
