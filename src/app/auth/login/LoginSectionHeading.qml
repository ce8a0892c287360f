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

    PelarText {
        text: parent.title
        role: "heading"
        color: AppTheme.surfaces.textStrong
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    PelarText {
        text: parent.subtitle
        visible: text.length > 0
        role: "caption"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
}
