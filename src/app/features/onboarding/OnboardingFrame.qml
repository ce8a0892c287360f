import QtQuick
import Pelarvinde

// The frame of the first-run screens: a glass panel centred over the application, at most
// 480 wide and 0.92 of the window's height, with an image backdrop under a wash.
Item {
    id: frame
    property real contentHeight: 0
    property bool washed: true
    property string washKey: ""
    property alias washImages: images.data
    default property alias content: body.data
    readonly property bool compact: width < OnboardingLook.compactBelow
    readonly property real margin: compact ? OnboardingLook.compactSideMargin : OnboardingLook.sideMargin

    GlassPanel {
        id: panel
        objectName: "onboarding-panel"
        width: Math.min(OnboardingLook.panelMaxWidth, frame.width - 2 * frame.margin)
        height: Math.min(frame.height * OnboardingLook.panelHeightShare, frame.contentHeight + 2 * AppTheme.spaceXl)
        anchors.centerIn: parent
        borderRadius: OnboardingLook.panelRadius
        blur: OnboardingLook.panelBlur
        color: AppTheme.dark ? OnboardingLook.panelDark : AppTheme.surfaces.panelFill

        Item {
            objectName: frame.washKey
            anchors.fill: parent
            visible: frame.washed
            clip: true
            Item {
                id: images
                anchors.fill: parent
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: AppTheme.dark ? OnboardingLook.washDark : OnboardingLook.washLight }
                    GradientStop { position: 0.42; color: Qt.alpha(AppTheme.dark ? OnboardingLook.washDark : OnboardingLook.washLight, 0.08) }
                    GradientStop { position: 1; color: AppTheme.dark ? OnboardingLook.washDark : OnboardingLook.washLight }
                }
            }
        }
        Item {
            id: body
            anchors.fill: parent
            anchors.margins: AppTheme.spaceXl
        }
    }
}
