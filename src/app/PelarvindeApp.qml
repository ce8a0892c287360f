import QtQuick
import QtQuick.Window

Window {
    id: root
    objectName: "pelarvinde-root"
    title: "Pelarvinde"
    width: 1280
    height: 820
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: "#0B1C2C"

    Text {
        objectName: "brand-wordmark"
        anchors.centerIn: parent
        text: "Pelarvinde"
        color: "#F4F8FC"
        font.pixelSize: 44
        font.weight: Font.DemiBold
        Accessible.name: "Pelarvinde"
    }
}
