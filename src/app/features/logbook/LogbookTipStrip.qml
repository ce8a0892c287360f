import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelarvinde

// Video tips for a new logbook: log a first dive, add a first site.
Item {
    id: strip
    required property LogbookPageState state

    implicitHeight: column.visible ? column.implicitHeight + 10 : 0
    visible: state.tips.length > 0

    Column {
        id: column
        objectName: "logbook-tip-strip"
        width: parent.width
        spacing: 8
        visible: strip.state.tips.length > 0
        Repeater {
            model: strip.state.tips
            delegate: GlassPanel {
                id: card
                required property var modelData
                objectName: "logbook-tip-card-" + modelData.id
                width: column.width
                height: 72
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Keys.onReturnPressed: strip.state.openTip(modelData.id)
                Keys.onSpacePressed: strip.state.openTip(modelData.id)
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: AppTheme.spaceM
                    Rectangle {
                        Layout.preferredWidth: 88
                        Layout.preferredHeight: 56
                        radius: 8
                        color: "#1b1f24"
                        clip: true
                        Image {
                            anchors.fill: parent
                            source: card.modelData.thumb_url
                            fillMode: Image.PreserveAspectCrop
                            visible: status === Image.Ready
                        }
                        Rectangle { anchors.fill: parent; color: "#000000"; opacity: 0.35 }
                        PelarIcon {
                            anchors.centerIn: parent
                            name: "video"
                            size: 28
                            color: AppTheme.surfaces.accent
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Text {
                            textFormat: Text.PlainText
                            objectName: "logbook-tip-title-" + card.modelData.id
                            Layout.fillWidth: true
                            text: card.modelData.title
                            font.weight: Font.Bold
                            font.pixelSize: 14
                            color: AppTheme.surfaces.textStrong
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: Copy.t("logbookTipWatch")
                            font.pixelSize: 12
                            color: AppTheme.surfaces.accent
                        }
                    }
                    LineIcon {
                        name: card.modelData.id === "first-dive" ? "watch" : "addPin"
                        size: 22
                        color: AppTheme.surfaces.accent
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: strip.state.openTip(card.modelData.id)
                }
            }
        }
    }

    Popup {
        id: videoDialog
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: strip.state.openTipId !== ""
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: strip.state.closeTip()
        padding: 0
        background: null
        width: Math.min(560, (parent ? parent.width : 560) - 32)
        DialogFrame {
            objectName: strip.state.openTipId !== "" ? "logbook-tip-video-" + strip.state.openTipId : ""
            width: parent.width
            contentWidth: parent.width - 2 * AppTheme.spaceXl
            title: strip.state.openTipTitle
            AppVideoPlayer {
                objectName: "logbook-tip-video-player"
                Layout.fillWidth: true
                Layout.preferredHeight: width * 9 / 16
                player: strip.state.tipPlayer
                posterUrl: strip.state.openTipThumb
                focus: true
            }
            buttons: [
                PelarButton {
                    objectName: "logbook-tip-video-external"
                    variant: "text"
                    text: Copy.t("spotlightWatchExternal")
                    onClicked: strip.state.openTipVideo(strip.state.openTipVideoUrl)
                },
                PelarButton {
                    objectName: "logbook-tip-video-close"
                    variant: "filled"
                    text: Copy.t("close")
                    Accessible.name: Copy.t("close")
                    onClicked: videoDialog.close()
                }
            ]
        }
    }
}
