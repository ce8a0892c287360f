import QtQuick
import Pelarvinde

// People as overlapping small avatars, each later one over the right part of the one
// before; `people` holds {name, bytes}.
Item {
    id: stack
    objectName: "person-avatar-stack"
    property var people: []
    property string firstKey: ""

    implicitWidth: people.length === 0 ? 0 : (people.length - 1) * 19.8 + 27
    implicitHeight: people.length === 0 ? 0 : 27
    width: implicitWidth
    height: implicitHeight

    Repeater {
        model: stack.people
        Rectangle {
            required property var modelData
            required property int index
            x: index * 19.8
            width: 27
            height: 27
            radius: 13.5
            color: Qt.rgba(0, 0, 0, 0.45)
            PersonAvatar {
                objectName: index === 0 && stack.firstKey !== "" ? stack.firstKey : "person-avatar-stack-" + index
                anchors.centerIn: parent
                radius: 12
                name: modelData.name !== undefined ? modelData.name : ""
                bytes: modelData.bytes
            }
        }
    }
}
