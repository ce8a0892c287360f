pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The library's photos a card side may take; the photo the other side already uses is
// shown but cannot be chosen.
Rectangle {
    id: sheet
    objectName: "cert-library-picker"
    property NavigatorRoute route: null
    required property CertLibraryPickerState state

    color: AppTheme.colors.background

    Connections {
        target: sheet.state
        function onCloseRequested() { if (sheet.route) sheet.route.close(true) }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: AppTheme.spaceL
        spacing: AppTheme.spaceM
        RowLayout {
            Layout.fillWidth: true
            PelarText {
                Layout.fillWidth: true
                role: "title"
                text: Copy.t("pickFromLog")
            }
            PelarSheetCloseButton {
                objectName: "cert-library-close"
                route: sheet.route
            }
        }
        PelarText {
            objectName: "cert-library-empty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.state.rows.length === 0
            role: "muted"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: Copy.t("noPhotosInLog")
        }
        PelarFlickable {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.state.rows.length > 0
            contentHeight: rows.implicitHeight
            clip: true
            ColumnLayout {
                id: rows
                width: list.width
                spacing: AppTheme.spaceXs
                Repeater {
                    model: sheet.state.rows
                    delegate: RowLayout {
                        id: row
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceM
                        // The other side's photo shows, but dimmed: it cannot be chosen.
                        opacity: row.modelData.marked ? AppTheme.disabledOpacity : 1
                        LibraryMediaThumb {
                            objectName: "cert-library-thumb-" + row.modelData.mediaId
                            mediaId: row.modelData.mediaId
                            contentType: row.modelData.contentType
                            size: AppTheme.touchTarget
                            activeFocusOnTab: true
                            Accessible.role: Accessible.Button
                            Accessible.name: Copy.t("view")
                            Accessible.onPressAction: sheet.state.view(row.modelData.mediaId)
                            Keys.onReturnPressed: sheet.state.view(row.modelData.mediaId)
                            TapHandler { onTapped: sheet.state.view(row.modelData.mediaId) }
                        }
                        DossierListRow {
                            Layout.fillWidth: true
                            rowKey: "cert-library-" + row.modelData.mediaId
                            heading: row.modelData.title
                            detail: row.modelData.subtitle
                            tappable: !row.modelData.marked
                            actionShown: false
                            onTapped: sheet.state.choose(row.modelData.mediaId)
                        }
                    }
                }
            }
        }
    }
}
