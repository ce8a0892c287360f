pragma ComponentBehavior: Bound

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
    // A soft dark shadow all round the text, for a text whose colour is the backdrop's own.
    property bool shadowed: false
    readonly property bool big: fontSize > face.metrics.icon_large_from

    spacing: face.metrics.icon_gap
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    LineIcon {
        // Part of a card drawn three times its size off screen.
        layered: false
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: fact.big ? fact.face.metrics.icon_large_top : fact.face.metrics.icon_small_top
        name: fact.iconName
        size: fact.big ? fact.face.metrics.icon_large : fact.face.metrics.icon_small
        color: fact.face.colors.teal
    }
    Item {
        Layout.fillWidth: fact.expand
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        // The shadow: the text itself in the shadow's colour, a little around and below it.
        Repeater {
            model: fact.shadowed ? fact.face.metrics.halo_offsets : []
            Text {
                required property var modelData
                textFormat: Text.PlainText
                x: modelData[0]
                y: modelData[1]
                width: label.width
                text: label.text
                color: Qt.alpha(fact.face.colors.shadow, fact.face.metrics.halo_alpha)
                font: label.font
                lineHeight: label.lineHeight
                maximumLineCount: label.maximumLineCount
                wrapMode: label.wrapMode
                elide: label.elide
                Accessible.ignored: true
            }
        }
        Text {
            id: label
            textFormat: Text.PlainText
            width: parent.width
            text: fact.text
            color: fact.tint
            font.family: AppTheme.fontFamily
            font.pixelSize: fact.fontSize
            font.weight: fact.weight
            lineHeight: fact.face.metrics.fact_line_height
            maximumLineCount: fact.maxLines
            wrapMode: fact.maxLines > 1 ? Text.Wrap : Text.NoWrap
            elide: Text.ElideRight
            style: fact.shadowed ? Text.Normal : Text.Raised
            styleColor: fact.face.colors.shadow
            Accessible.ignored: true
        }
    }
}
