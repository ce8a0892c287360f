import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Above the home view: writes waiting to be sent, no connection, or a refused send; with a
// refused operation a tap opens the outbox issues sheet.
Item {
    id: banner
    required property OfflineBannerModel model
    readonly property bool shown: model.shown

    visible: shown
    implicitHeight: shown ? strip.implicitHeight + 8 : 0

    AbstractButton {
        id: strip
        // The interface's own press of a Qt Quick button clicks nothing.
        Accessible.onPressAction: if (enabled) clicked()
        objectName: "offline-banner-open"
        width: parent.width
        enabled: banner.model.hasFailures
        focusPolicy: enabled ? Qt.StrongFocus : Qt.NoFocus
        hoverEnabled: enabled
        padding: 10
        leftPadding: 12
        rightPadding: 12
        Accessible.role: enabled ? Accessible.Button : Accessible.StaticText
        Accessible.name: label.text
        onClicked: banner.model.open()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            objectName: "offline-banner"
            radius: 12
            color: banner.model.offline ? ShellMetrics.bannerOfflineFill
                                                                 : ShellMetrics.bannerOnlineFill
            border.width: strip.visualFocus ? 2 : 0
            border.color: ShellMetrics.accent
        }
        contentItem: RowLayout {
            spacing: 8
            ShellIcon {
                Layout.alignment: Qt.AlignVCenter
                name: banner.model.offline ? "cloudOff" : "cloudUp"
                size: 16
                color: ShellMetrics.accent
            }
            Text {
                id: label
                textFormat: Text.PlainText
                objectName: "offline-banner-text"
                Layout.fillWidth: true
                text: banner.model.hasFailures ? banner.model.text + "\n" + Copy.t("outboxTapToFix")
                    : banner.model.text
                // The strip is dark or teal in either theme; its text is light in both.
                color: banner.model.offline ? ShellMetrics.bannerText
                                                                     : AppTheme.surfaces.textStrong
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            ShellIcon {
                visible: banner.model.hasFailures
                name: "chevronRight"
                size: 16
                color: label.color
            }
        }
    }
}
