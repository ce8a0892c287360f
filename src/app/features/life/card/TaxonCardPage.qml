import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One species: its names, kingdom, photo, a short encyclopaedia text and the links to the
// full article and to the register of marine species.
FocusScope {
    id: page
    objectName: "taxon-card-page"
    property NavigatorRoute route: null
    required property TaxonCardState state
    focus: true

    Component.onDestruction: state.closePage()
    Component.onCompleted: back.forceActiveFocus()
    Keys.onEscapePressed: if (route) route.dismiss()

    OverlayGlass {
        anchors.fill: parent
        panelKey: "taxon-card-bevel"
        color: SheetLayout.overlayPageFill(AppTheme.dark)

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: LifeLook.band
                clip: true
                Rectangle {
                    anchors.fill: parent
                    color: AppTheme.surfaces.panelFill
                    LineIcon {
                        anchors.centerIn: parent
                        visible: page.state.photo === "" || hero.status !== Image.Ready
                        name: "smile"
                        size: LifeLook.bandIcon
                        color: AppTheme.surfaces.textMuted
                    }
                }
                Image {
                    id: hero
                    objectName: "taxon-card-hero"
                    anchors.fill: parent
                    visible: page.state.photo !== ""
                    source: page.state.photo
                    fillMode: Image.PreserveAspectCrop
                    Accessible.role: Accessible.Button
                    Accessible.name: page.state.displayName
                    Accessible.onPressAction: page.state.openPhoto()
                    TapHandler { onTapped: page.state.openPhoto() }
                }
                PelarButton {
                    id: back
                    objectName: "taxon-card-back"
                    x: AppTheme.spaceS
                    y: AppTheme.spaceS
                    variant: "text"
                    iconName: "back"
                    ink: AppTheme.onMedia
                    text: ""
                    Accessible.name: Copy.t("back")
                    ToolTip.text: Copy.t("back")
                    ToolTip.visible: hovered
                    background: Rectangle { radius: height / 2; color: LifeLook.backPlate }
                    onClicked: if (page.route) page.route.close()
                }
                BusyRing {
                    objectName: "taxon-card-busy"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: AppTheme.spaceM
                    running: page.state.loading
                    visible: page.state.loading
                    size: LifeLook.spinner
                }
            }

            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: list.implicitHeight + AppTheme.spaceXl + AppTheme.spaceL
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ColumnLayout {
                    id: list
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: parent.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceS
                    PelarText {
                        objectName: "taxon-card-name"
                        Layout.fillWidth: true
                        role: "display"
                        weight: Font.ExtraBold
                        wrapMode: Text.WordWrap
                        text: page.state.displayName
                    }
                    PelarText {
                        Layout.fillWidth: true
                        role: "bodyLarge"
                        italic: true
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.WordWrap
                        text: page.state.scientificName
                    }
                    Rectangle {
                        objectName: "taxon-card-kingdom"
                        implicitWidth: kingdom.implicitWidth + 2 * AppTheme.spaceM
                        implicitHeight: kingdom.implicitHeight + AppTheme.spaceM
                        radius: height / 2
                        color: AppTheme.surfaces.panelFill
                        border.width: AppTheme.hairline
                        border.color: AppTheme.surfaces.panelBorder
                        PelarText {
                            id: kingdom
                            anchors.centerIn: parent
                            role: "caption"
                            color: AppTheme.colors.text
                            text: page.state.kingdomLabel
                        }
                    }
                    PelarText {
                        visible: page.state.photo !== ""
                        Layout.topMargin: AppTheme.spaceM
                        role: "heading"
                        text: page.state.photoHeading
                    }
                    Image {
                        objectName: "taxon-photo-0"
                        visible: page.state.photo !== ""
                        Layout.preferredWidth: AppTheme.thumbWidth
                        Layout.preferredHeight: AppTheme.thumbHeight
                        source: page.state.photo
                        fillMode: Image.PreserveAspectCrop
                        Accessible.role: Accessible.Button
                        Accessible.name: page.state.photoHeading
                        Accessible.onPressAction: page.state.openPhoto()
                        TapHandler { onTapped: page.state.openPhoto() }
                    }
                    PelarText {
                        Layout.topMargin: AppTheme.spaceM
                        role: "heading"
                        text: Copy.t("speciesCard")
                    }
                    PelarText {
                        visible: page.state.loading && page.state.aboutExtract === ""
                        role: "muted"
                        text: Copy.t("articleLoading")
                    }
                    Rectangle {
                        objectName: "taxon-card-about"
                        visible: page.state.aboutExtract !== ""
                        Layout.fillWidth: true
                        Layout.preferredHeight: about.implicitHeight + 2 * AppTheme.spaceM
                        radius: LifeLook.boxRadius
                        color: AppTheme.surfaces.chipFill
                        ColumnLayout {
                            id: about
                            anchors.fill: parent
                            anchors.margins: AppTheme.spaceM
                            spacing: AppTheme.spaceXs
                            PelarText {
                                visible: page.state.aboutTitle !== ""
                                Layout.fillWidth: true
                                role: "strong"
                                wrapMode: Text.WordWrap
                                text: page.state.aboutTitle
                            }
                            PelarText {
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                lineHeight: LifeLook.bodyLines
                                text: page.state.aboutExtract
                            }
                            PelarButton {
                                objectName: "taxon-card-about-link"
                                visible: page.state.hasArticleLink
                                variant: "text"
                                ink: LifeLook.teal
                                text: "Wikipedia"
                                onClicked: page.state.openArticle()
                            }
                        }
                    }
                    PelarText {
                        objectName: "taxon-card-no-article"
                        visible: !page.state.loading && page.state.aboutExtract === ""
                        role: "muted"
                        text: Copy.t("noWikipediaArticle")
                    }
                    PelarButton {
                        objectName: "taxon-card-worms-link"
                        visible: page.state.hasRegisterLink
                        variant: "text"
                        ink: LifeLook.teal
                        text: page.state.registerText
                        onClicked: page.state.openRegister()
                    }
                    PelarText {
                        Layout.fillWidth: true
                        role: "caption"
                        wrapMode: Text.WordWrap
                        text: Copy.t("taxonSources")
                    }
                    PelarButton {
                        objectName: "taxon-card-back-footer"
                        Layout.topMargin: AppTheme.spaceM
                        variant: "outlined"
                        text: Copy.t("back")
                        onClicked: if (page.route) page.route.close()
                    }
                }
            }
        }
    }
}
