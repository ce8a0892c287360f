import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A centred heading of the form: the title, and the subtitle 4 px below it.
ColumnLayout {
    property string title
    property string subtitle
    spacing: AppTheme.spaceXs
    Layout.fillWidth: true
    Accessible.role: Accessible.Heading
    Accessible.name: title

    Label {
        text: parent.title
        font.family: AppTheme.fontFamily
        font.pixelSize: 15
        font.bold: true
        color: AppTheme.surfaces.textStrong
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    Label {
        text: parent.subtitle
        visible: text.length > 0
        font: AppTheme.bodySmall
        color: AppTheme.surfaces.textMuted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
}
