import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The save checks' dialog over the editor: missing fields, an overlap, or who dived along.
Item {
    id: overlay
    property NewDivePageState state: null
    readonly property string key: state ? state.dialogKey : ""
    visible: key !== ""

    onVisibleChanged: if (visible) firstButton.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: "#73000000"
        MouseArea {
            anchors.fill: parent
            onClicked: overlay.state.answerDialog("")
        }
    }
    Rectangle {
        objectName: overlay.key
        anchors.centerIn: parent
        width: Math.min(440, overlay.width - 2 * AppTheme.spaceL)
        implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
        height: implicitHeight
        radius: AppTheme.panelRadius
        color: AppTheme.colors.background
        border.width: 1
        border.color: AppTheme.surfaces.panelBorder
        Accessible.role: Accessible.Dialog
        Accessible.name: title.text
        Keys.onEscapePressed: (event) => { overlay.state.answerDialog(""); event.accepted = true }

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: parent.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM
            Text {
                id: title
                Layout.fillWidth: true
                text: overlay.key === "dive-missing-fields" ? Copy.t("incomplete")
                    : overlay.key === "dive-overlap" ? Copy.t("diveOverlapTitle")
                    : overlay.key === "dive-who-check" ? Copy.t("whoDoveTitle") : ""
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.titleMedium.pixelSize
                font.bold: true
                color: AppTheme.colors.text
                wrapMode: Text.Wrap
            }
            Text {
                objectName: overlay.key + "-body"
                Layout.fillWidth: true
                text: overlay.state ? overlay.state.dialogBody : ""
                font: AppTheme.bodyMedium
                color: AppTheme.colors.text
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: AppTheme.spaceS
                PelarButton {
                    objectName: "dive-who-add"
                    visible: overlay.key === "dive-who-check"
                    variant: "text"
                    text: Copy.t("whoDoveAddBuddy")
                    onClicked: overlay.state.answerDialog("add")
                }
                PelarButton {
                    id: firstButton
                    objectName: overlay.key === "dive-who-check" ? "dive-who-solo" : overlay.key + "-ok"
                    variant: "filled"
                    text: overlay.key === "dive-who-check" ? Copy.t("whoDoveSolo") : Copy.t("ok")
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: overlay.state.answerDialog(overlay.key === "dive-who-check" ? "solo" : "ok")
                }
            }
        }
    }
}
