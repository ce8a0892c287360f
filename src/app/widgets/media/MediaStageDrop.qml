import QtQuick
import Pelarvinde

// The drop area around an editor's media stage: photos and videos dropped from the
// desktop go through the pick's compression and come back as `filesDropped` (a list of
// PickedImageFile values), the pick's notice as `noticeShown`. The content is shown as it
// is; while files hover over an accepting stage it is outlined.
Item {
    id: stage
    // The editor turns drops off while the record is read-only or busy.
    property bool acceptsDrops: true
    default property alias content: holder.data
    readonly property bool dragging: dropArea.containsDrag && stage.acceptsDrops
    readonly property bool reading: reader.busy
    signal filesDropped(var files)
    signal noticeShown(var notice)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    MediaDropReader {
        id: reader
        onFilesRead: (files) => stage.filesDropped(files)
        onNoticeShown: (notice) => stage.noticeShown(notice)
    }

    DropArea {
        id: dropArea
        objectName: stage.objectName !== "" ? stage.objectName + "-drop" : "media-stage-drop"
        anchors.fill: parent
        onEntered: (drag) => {
            if (!stage.acceptsDrops || !drag.hasUrls || !reader.acceptsUrls(drag.urls)) drag.accepted = false
        }
        onDropped: (drop) => {
            if (!stage.acceptsDrops || !drop.hasUrls) return
            reader.read(drop.urls)
            drop.acceptProposedAction()
        }
    }

    Rectangle {
        objectName: dropArea.objectName + "-hint"
        anchors.fill: parent
        visible: stage.dragging
        radius: AppTheme.controlRadius
        color: Qt.alpha(AppTheme.surfaces.accent, 0.10)
        border.width: 2
        border.color: AppTheme.surfaces.accent
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: parent.width - 2 * AppTheme.spaceM
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Copy.t("mediaDropHere")
            color: AppTheme.surfaces.textStrong
            font: AppTheme.bodyMedium
        }
    }
}
