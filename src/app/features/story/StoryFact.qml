import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One fact of a story card: a teal icon and its text.
RowLayout {
    id: fact
    required property StoryCardFace face
    property string iconName: ""
    property string text: ""
    property color tint: face.colors.white
    property real fontSize: face.metrics.name_size
    property int maxLines: 1
    property int weight: Font.Medium
    property bool expand: true
    readonly property bool big: fontSize > face.metrics.icon_large_from

    spacing: face.metrics.icon_gap
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    LineIcon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: fact.big ? fact.face.metrics.icon_large_top : fact.face.metrics.icon_small_top
        name: fact.iconName
        size: fact.big ? fact.face.metrics.icon_large : fact.face.metrics.icon_small
        color: fact.face.colors.teal
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: fact.expand
        text: fact.text
        color: fact.tint
        font.family: AppTheme.fontFamily
        font.pixelSize: fact.fontSize
        font.weight: fact.weight
        lineHeight: fact.face.metrics.fact_line_height
        maximumLineCount: fact.maxLines
        wrapMode: fact.maxLines > 1 ? Text.Wrap : Text.NoWrap
        elide: Text.ElideRight
        style: Text.Raised
        styleColor: fact.face.colors.shadow
        Accessible.ignored: true
    }
}
