import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The media library offered for adding to the dive: tick items, then add them.
Popup {
    id: popup
    required property DiveLibraryMediaSheet library

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    visible: library.open
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (library && library.open) library.dismiss()
    background: Item {}

    DialogFrame {
        objectName: "dive-library-media"
        title: Copy.t("fromLogbook")
        contentWidth: 420

        Label {
            textFormat: Text.PlainText
            visible: popup.library.count === 0
            text: Copy.t("noResults")
            color: AppTheme.surfaces.textMuted
            font: AppTheme.bodyMedium
        }
        ListView {
            id: list
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, (popup.parent ? popup.parent.height : 600) / 2)
            clip: true
            model: popup.library
            keyNavigationEnabled: true
            activeFocusOnTab: true
            focus: true
            delegate: CheckDelegate {
                id: row
                required property string entry
                required property string title
                required property string mime
                required property bool chosen
                objectName: "dive-library-media-" + entry
                width: list.width
                checked: chosen
                text: title
                onToggled: popup.library.toggle(entry)
                Keys.onSpacePressed: popup.library.toggle(entry)
                contentItem: RowLayout {
                    spacing: AppTheme.spaceS
                    LibraryMediaThumb {
                        mediaId: row.entry
                        contentType: row.mime
                        size: 44
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: row.title
                        color: AppTheme.surfaces.textStrong
                        font: AppTheme.bodyMedium
                        elide: Text.ElideRight
                    }
                }
            }
        }
        buttons: [
            PelarButton {
                objectName: "dive-library-media-add"
                variant: "filled"
                text: Copy.t("add")
                enabled: popup.library.canAdd
                onClicked: popup.library.add()
            }
        ]
    }
}
