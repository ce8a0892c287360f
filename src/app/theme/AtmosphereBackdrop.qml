import QtQuick
import Pelarvinde

// The photographic backdrop behind the login page, the shell and full-screen pages, under a
// wash that follows the appearance. It takes no input.
Item {
    id: root
    objectName: "atmosphere-backdrop"
    enabled: false
    Accessible.ignored: true

    Image {
        id: picture
        objectName: "atmosphere-picture"
        anchors.fill: parent
        source: AppTheme.asset("shell/atmosphere.jpg")
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: false
        cache: true
        // Decoded beside the first frame, which shows the wash until the picture is there.
        asynchronous: true
    }

    Rectangle {
        objectName: "atmosphere-wash"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: AppTheme.colors.washTop }
            GradientStop { position: 0.5; color: AppTheme.colors.washMiddle }
            GradientStop { position: 1.0; color: AppTheme.colors.washBottom }
        }
    }

    Component.onCompleted: AppTheme.backdrop = root
    Component.onDestruction: if (AppTheme.backdrop === root) AppTheme.backdrop = null
}
