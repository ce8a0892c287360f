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
        // Loaded once the screen is known, so no full-size copy is decoded first.
        source: Screen.width > 0 ? "image://backdrop/shell/atmosphere.jpg" : ""
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: false
        // Shared by every backdrop of the window (the root's, full pages'); its pixels live only in the
        // texture once it is drawn.
        cache: true
        // Decoded beside the first frame, which shows the wash until the picture is there.
        asynchronous: true
        // Decoded no larger than the screen can show, so the picture never holds more pixels
        // than the window can cover; it changes only when the window moves to another screen.
        sourceSize: Qt.size(Screen.width, Screen.height)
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

    Component.onCompleted: AppTheme.holdBackdrop(root)
    Component.onDestruction: AppTheme.releaseBackdrop(root)
}
