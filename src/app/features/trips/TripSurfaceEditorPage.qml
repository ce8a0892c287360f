pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// A moment at the surface of a trip: when, where, a title, a text and up to six photos.
FocusScope {
    id: page
    objectName: "trip-surface-editor"
    property NavigatorRoute route: null
    required property TripSurfaceEditorState state

    Component.onDestruction: state.closePage()
    Component.onCompleted: titleField.forceActiveFocus()
    Keys.onEscapePressed: {
        if (coords.visible) coords.close()
        else if (route) route.dismiss()
    }

    OverlayGlass {
        id: glass
        anchors.fill: parent
        panelKey: "trip-surface-column"
        color: SheetLayout.overlayPageFill(AppTheme.dark)

        ColumnLayout {
            width: glass.area.width
            height: glass.area.height
            spacing: 0

            TripPageTopBar {
                Layout.fillWidth: true
                title: Copy.t("tripAddSurface")
                route: page.route
            }

            PelarFlickable {
                id: scroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: body.implicitHeight + 2 * AppTheme.spaceL
                clip: true

                ColumnLayout {
                    id: body
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: scroll.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceM

                    PelarText {
                        objectName: "trip-surface-error"
                        visible: page.state.errorText !== ""
                        Layout.fillWidth: true
                        text: page.state.errorText
                        color: AppTheme.colors.error
                        wrapMode: Text.Wrap
                    }

                    PelarText { text: Copy.t("tripMomentTitle"); role: "fieldLabel" }
                    PelarTextField {
                        id: titleField
                        objectName: "trip-surface-title"
                        Layout.fillWidth: true
                        label: Copy.t("tripMomentTitle")
                        text: page.state.title
                        onTextEdited: page.state.title = text
                    }

                    PelarText { text: Copy.t("tripMomentWhen"); role: "fieldLabel" }
                    PelarButton {
                        objectName: "trip-surface-when"
                        variant: "outlined"
                        lineIcon: "clock"
                        text: page.state.whenText
                        onClicked: page.state.pickWhen()
                    }

                    ColumnLayout {
                        objectName: "trip-surface-position"
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        PelarText { text: Copy.t("tripMomentPosition"); role: "fieldLabel" }
                        PelarText {
                            objectName: "trip-surface-position-value"
                            Layout.fillWidth: true
                            text: page.state.positionText
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: AppTheme.spaceS
                            PelarButton {
                                objectName: "trip-surface-use-gps"
                                variant: "outlined"
                                lineIcon: "location"
                                busy: page.state.locating
                                text: Copy.t("tripMomentUseGps")
                                enabled: !page.state.locating && !page.state.saving
                                onClicked: page.state.useGps()
                            }
                            PelarButton {
                                objectName: "trip-surface-pick-map"
                                variant: "outlined"
                                lineIcon: "pin"
                                text: Copy.t("tripMomentPickOnMap")
                                enabled: !page.state.saving
                                onClicked: page.state.pickOnMap()
                            }
                            PelarButton {
                                objectName: "trip-surface-enter-coords"
                                variant: "outlined"
                                lineIcon: "edit"
                                text: Copy.t("tripMomentEnterCoords")
                                enabled: !page.state.saving
                                onClicked: coords.openWith(page.state.coordsFieldText)
                            }
                            PelarButton {
                                objectName: "trip-surface-clear-position"
                                visible: page.state.hasPosition
                                variant: "text"
                                lineIcon: "close"
                                text: Copy.t("tripMomentClearPosition")
                                enabled: !page.state.saving
                                onClicked: page.state.clearPosition()
                            }
                        }
                        PelarText {
                            objectName: "trip-surface-gps-error"
                            visible: text !== ""
                            Layout.fillWidth: true
                            text: page.state.gpsError
                            color: AppTheme.colors.error
                        }
                    }

                    PelarText { text: Copy.t("tripMomentBody"); role: "fieldLabel" }
                    TextArea {
                        id: bodyField
                        textFormat: TextEdit.PlainText
                        objectName: "trip-surface-body"
                        Layout.fillWidth: true
                        Layout.minimumHeight: 4 * font.pixelSize * 1.5
                        Layout.maximumHeight: 8 * font.pixelSize * 1.5
                        font: AppTheme.bodyMedium
                        color: AppTheme.colors.text
                        wrapMode: TextEdit.Wrap
                        text: page.state.body
                        Accessible.name: Copy.t("tripMomentBody")
                        KeyNavigation.priority: KeyNavigation.BeforeItem
                        KeyNavigation.tab: addPhoto
                        onTextChanged: if (text !== page.state.body) page.state.body = text
                        background: Rectangle {
                            radius: AppTheme.smallRadius
                            color: AppTheme.surfaces.chipFill
                            border.width: bodyField.activeFocus ? AppTheme.focusRing : AppTheme.hairline
                            border.color: bodyField.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
                        }
                    }

                    Flow {
                        objectName: "trip-surface-photos"
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        Repeater {
                            model: page.state.existing
                            delegate: Item {
                                id: existingTile
                                required property string mediaId
                                required property string contentType
                                required property var bytes
                                objectName: "trip-surface-existing-" + mediaId
                                width: TripLook.thumb
                                height: TripLook.thumb
                                LibraryMediaThumb {
                                    anchors.fill: parent
                                    mediaId: existingTile.mediaId
                                    contentType: existingTile.contentType
                                    carriedBytes: existingTile.bytes
                                    variant: "thumb"
                                    size: TripLook.thumb
                                }
                                PelarButton {
                                    objectName: "trip-surface-existing-remove-" + existingTile.mediaId
                                    anchors.top: parent.top
                                    anchors.right: parent.right
                                    variant: "text"
                                    lineIcon: "close"
                                    ink: AppTheme.onMedia
                                    enabled: !page.state.saving
                                    Accessible.name: Copy.t("delete")
                                    onClicked: page.state.removeExisting(existingTile.mediaId)
                                }
                            }
                        }
                        Repeater {
                            model: page.state.fresh
                            delegate: Item {
                                id: freshTile
                                required property int index
                                required property var bytes
                                required property bool uploading
                                required property bool failed
                                objectName: "trip-surface-thumb-" + index
                                width: TripLook.thumb
                                height: TripLook.thumb
                                BytesThumb {
                                    anchors.fill: parent
                                    bytes: freshTile.bytes
                                    size: TripLook.thumb
                                    radius: AppTheme.mediumRadius
                                }
                                Rectangle {
                                    objectName: "trip-surface-thumb-uploading-" + freshTile.index
                                    visible: freshTile.uploading
                                    anchors.fill: parent
                                    radius: AppTheme.mediumRadius
                                    color: TripLook.uploadVeil
                                    BusyRing { anchors.centerIn: parent; color: AppTheme.onMedia }
                                }
                                Rectangle {
                                    objectName: "trip-surface-thumb-failed-" + freshTile.index
                                    visible: freshTile.failed && !freshTile.uploading
                                    anchors.fill: parent
                                    radius: AppTheme.mediumRadius
                                    color: TripLook.failedVeil
                                    border.width: TripLook.selectedBorder
                                    border.color: AppTheme.colors.error
                                    LineIcon {
                                        anchors.centerIn: parent
                                        name: "errorOutline"
                                        size: AppTheme.iconMedium
                                        color: AppTheme.colors.error
                                    }
                                }
                                PelarButton {
                                    objectName: "trip-surface-thumb-remove-" + freshTile.index
                                    anchors.top: parent.top
                                    anchors.right: parent.right
                                    variant: "text"
                                    lineIcon: "close"
                                    ink: AppTheme.onMedia
                                    enabled: !page.state.saving
                                    Accessible.name: Copy.t("delete")
                                    onClicked: page.state.removeFresh(freshTile.index)
                                }
                            }
                        }
                        SatelliteChip {
                            id: addPhoto
                            objectName: "trip-surface-add-photo"
                            iconName: "addphoto"
                            selected: true
                            label: page.state.photoCountLabel
                            enabled: page.state.canAddPhoto
                            onTapped: page.state.pickPhotos()
                        }
                    }

                    Repeater {
                        model: page.state.fresh
                        delegate: PelarText {
                            required property int index
                            required property string errorLine
                            objectName: "trip-surface-upload-error-" + index
                            visible: errorLine !== ""
                            Layout.fillWidth: true
                            text: errorLine
                            role: "caption"
                            color: AppTheme.colors.error
                            wrapMode: Text.Wrap
                        }
                    }

                    PelarButton {
                        objectName: "trip-surface-save"
                        text: Copy.t("save")
                        busy: page.state.saving
                        enabled: !page.state.saving
                        onClicked: page.state.save()
                    }
                }
            }
        }
    }

    // Typed coordinates: decimal marks of either kind, map links, degrees and minutes.
    Popup {
        id: coords
        objectName: "trip-surface-coords-dialog"
        property string error: ""
        function openWith(text) {
            field.text = text
            error = ""
            open()
            field.forceActiveFocus()
        }
        function submit() {
            error = page.state.submitCoordinates(field.text)
            if (error === "") close()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        background: Item {}
        DialogFrame {
            title: Copy.t("tripMomentEnterCoords")
            PelarTextField {
                id: field
                objectName: "trip-surface-coords-field"
                Layout.fillWidth: true
                label: Copy.t("tripMomentEnterCoords")
                // The dialog's title names it.
                floatingLabel: false
                placeholderText: "27.25812, 33.84012"
                error: coords.error !== ""
                onAccepted: coords.submit()
            }
            PelarText {
                Layout.fillWidth: true
                text: Copy.t("tripMomentCoordsHint")
                role: "caption"
                wrapMode: Text.Wrap
                maximumLineCount: 3
            }
            PelarText {
                objectName: "trip-surface-coords-error"
                visible: coords.error !== ""
                Layout.fillWidth: true
                text: coords.error
                color: AppTheme.colors.error
            }
            buttons: [
                PelarButton {
                    objectName: "trip-surface-coords-cancel"
                    variant: "text"
                    text: Copy.t("cancel")
                    onClicked: coords.close()
                },
                PelarButton {
                    objectName: "trip-surface-coords-save"
                    text: Copy.t("ok")
                    onClicked: coords.submit()
                }
            ]
        }
    }
}
