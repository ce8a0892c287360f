import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The tile editors place beside their media while uploads run: progress, the file in a
// batch, and a warning when the upload is slow. It takes no room while nothing uploads.
Item {
    id: tile
    required property UploadTileState upload
    property real tileWidth: 136
    property real tileHeight: 100
    readonly property bool shown: upload.visible

    visible: shown
    implicitWidth: shown ? tileWidth + 8 : 0
    implicitHeight: shown ? tileHeight + 8 : 0

    Rectangle {
        objectName: "video-compress-progress"
        width: tile.tileWidth
        height: tile.tileHeight
        radius: 12
        color: MediaViews.uploadPanel

        Column {
            anchors.centerIn: parent
            width: parent.width - 20
            spacing: 0

            ProgressBar {
                width: parent.width
                from: 0
                to: 1
                value: tile.upload.hasPercent ? tile.upload.progress : 0
                indeterminate: !tile.upload.hasPercent
            }
            Item { width: 1; height: 6 }
            Text {
                textFormat: Text.PlainText
                objectName: "media-upload-label"
                width: parent.width
                text: tile.upload.label
                color: "white"
                font: AppTheme.bodySmall
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "media-upload-file-line"
                width: parent.width
                visible: tile.upload.fileLine !== ""
                text: tile.upload.fileLine
                color: Qt.rgba(1, 1, 1, 0.8)
                font.family: AppTheme.fontFamily
                font.pixelSize: 11
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "media-upload-slow"
                width: parent.width
                visible: tile.upload.slow
                text: tile.upload.slowText
                color: MediaViews.warning
                font.family: AppTheme.fontFamily
                font.pixelSize: 11
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
