import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The rotate-and-crop page of one photo: the title, the stage with the crop frame, the
// turn and reset buttons, and cancel beside apply.
FocusScope {
    id: page
    required property ImageAdjustSheetState state
    property NavigatorRoute route: null

    objectName: "image-adjust-panel"
    focus: true
    // Busy while decoding too; only an apply under way shows on its button.
    readonly property bool applying: page.state.busy && page.state.decoded
    Keys.onEscapePressed: event => {
        if (!page.applying && page.route) page.route.close()
        event.accepted = true
    }

    Connections {
        target: page.state
        function onFinished() { if (page.route) page.route.close() }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: AppTheme.spaceL
        spacing: 0

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Copy.t("photoAdjust")
            font: AppTheme.titleLarge
            color: AppTheme.surfaces.textStrong
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Item {
            id: stage
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: AppTheme.spaceS
            Layout.bottomMargin: AppTheme.spaceS

            LineIcon {
                objectName: "image-adjust-loading"
                anchors.centerIn: parent
                visible: page.state.decoding
                name: "image"
                size: 36
                color: AppTheme.colors.primary
            }
            Text {
                textFormat: Text.PlainText
                objectName: "image-adjust-failed"
                anchors.centerIn: parent
                width: Math.min(parent.width, implicitWidth)
                visible: page.state.decodeFailed
                text: Copy.t("photoAdjustFail")
                color: AppTheme.surfaces.textMuted
                font: AppTheme.bodyLarge
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            ImageAdjustCanvas {
                id: canvas
                objectName: "image-adjust-canvas"
                anchors.fill: parent
                anchors.margins: -inset
                visible: page.state.decoded
                state: page.state
                ringColor: AppTheme.surfaces.textStrong
                Accessible.role: Accessible.Graphic
                Accessible.name: Copy.t("photoAdjust")

                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    onPressed: mouse => page.state.beginDrag(mouse.x - canvas.inset, mouse.y - canvas.inset)
                    onPositionChanged: mouse => page.state.dragTo(mouse.x - canvas.inset, mouse.y - canvas.inset)
                    onReleased: page.state.endDrag()
                    onCanceled: page.state.endDrag()
                }
            }
            Binding {
                target: page.state
                property: "stageSize"
                value: Qt.size(stage.width, stage.height)
            }
        }

        InlineError {
            objectName: "image-adjust-error"
            Layout.fillWidth: true
            Layout.bottomMargin: visible ? AppTheme.spaceS : 0
            // The unreadable photo says so on the stage already.
            text: page.state.decoded ? page.state.errorText : ""
        }

        Flow {
            id: turns
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            Layout.preferredWidth: Math.min(parent.width, rotateLeft.implicitWidth + rotateRight.implicitWidth
                                                          + reset.implicitWidth + 2 * spacing)
            Layout.bottomMargin: AppTheme.spaceS
            spacing: AppTheme.spaceS
            PelarButton {
                id: rotateLeft
                objectName: "image-adjust-rotate-left"
                variant: "outlined"
                lineIcon: "rotateLeft"
                text: Copy.t("rotateLeft")
                enabled: page.state.canTurn
                onClicked: page.state.rotateLeft()
            }
            PelarButton {
                id: rotateRight
                objectName: "image-adjust-rotate-right"
                variant: "outlined"
                lineIcon: "rotateRight"
                text: Copy.t("rotateRight")
                enabled: page.state.canTurn
                onClicked: page.state.rotateRight()
            }
            PelarButton {
                id: reset
                objectName: "image-adjust-reset"
                variant: "text"
                text: Copy.t("resetCrop")
                enabled: page.state.canTurn
                onClicked: page.state.resetCrop()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            PelarButton {
                objectName: "image-adjust-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outlined"
                text: Copy.t("cancel")
                enabled: !page.applying
                onClicked: if (page.route) page.route.close()
            }
            PelarButton {
                objectName: "image-adjust-apply"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                focus: true
                text: page.applying ? Copy.t("busy") : Copy.t("applyCrop")
                busy: page.applying
                enabled: page.state.canApply
                onClicked: page.state.apply()
            }
        }
    }
}
