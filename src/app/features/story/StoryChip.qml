import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A pill of a story card: the first species seen, the confirmation seal.
Rectangle {
    id: chip
    required property StoryCardFace face
    property string iconName: ""
    property string text: ""

    implicitWidth: row.implicitWidth + 2 * face.metrics.chip_pad_x
    implicitHeight: row.implicitHeight + 2 * face.metrics.chip_pad_y
    radius: height / 2
    color: Qt.alpha(face.colors.teal, 0.22)
    border.width: face.metrics.hairline
    border.color: face.colors.teal
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RowLayout {
        id: row
        x: chip.face.metrics.chip_pad_x
        width: chip.width - 2 * chip.face.metrics.chip_pad_x
        anchors.verticalCenter: parent.verticalCenter
        spacing: chip.face.metrics.chip_gap
        LineIcon {
            // Part of a card drawn three times its size off screen.
            layered: false
            name: chip.iconName
            size: chip.face.metrics.chip_icon_size
            color: chip.face.colors.white
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: chip.text
            color: chip.face.colors.white
            font.family: AppTheme.fontFamily
            font.pixelSize: chip.face.metrics.chip_text_size
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
