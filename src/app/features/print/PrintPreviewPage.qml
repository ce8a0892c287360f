import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The finished PDF: how many pages, a sketch of its cover and first dive in the design's
// colours, and the buttons that save it or open it in the desktop's viewer to print.
Rectangle {
    id: page
    objectName: "print-preview-page"
    property NavigatorRoute route: null
    required property PrintPreviewState state

    color: AppTheme.colors.background
    Component.onDestruction: state.closePage()
    Keys.onEscapePressed: if (route) route.dismiss()

    RowLayout {
        id: bar
        x: AppTheme.spaceL
        y: AppTheme.spaceM
        width: page.width - 2 * AppTheme.spaceL
        PelarText {
            Layout.fillWidth: true
            role: "title"
            text: Copy.t("preview")
            elide: Text.ElideRight
        }
        PelarSheetCloseButton {
            objectName: "print-preview-back"
            route: page.route
        }
    }

    PelarFlickable {
        id: scroll
        anchors.fill: parent
        anchors.topMargin: bar.y + bar.height + AppTheme.spaceS
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: column
            x: Math.max(AppTheme.spaceL, (scroll.width - AppTheme.fieldMaxWidth) / 2)
            width: Math.min(scroll.width - 2 * AppTheme.spaceL, AppTheme.fieldMaxWidth)
            spacing: AppTheme.spaceM

            PelarText {
                objectName: "print-preview-pages"
                Layout.fillWidth: true
                role: "muted"
                text: page.state.pageLine
            }

            Rectangle {
                objectName: "print-preview-page-1"
                Layout.fillWidth: true
                implicitHeight: cover.implicitHeight
                radius: AppTheme.mediumRadius
                color: page.state.paperColor
                border.width: AppTheme.hairline
                border.color: page.state.borderColor
                clip: true
                ColumnLayout {
                    id: cover
                    width: parent.width
                    spacing: AppTheme.spaceXs
                    Image {
                        Layout.fillWidth: true
                        Layout.preferredHeight: width * 9 / 16
                        source: page.state.coverImage
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.margins: AppTheme.spaceM
                        spacing: AppTheme.spaceXs
                        PelarText {
                            role: "captionStrong"
                            color: page.state.accentColor
                            text: page.state.designName
                        }
                        PelarText {
                            Layout.fillWidth: true
                            role: "title"
                            color: page.state.inkColor
                            wrapMode: Text.WordWrap
                            text: page.state.coverTitle
                        }
                        PelarText {
                            color: page.state.inkColor
                            text: page.state.diverName
                        }
                        PelarText {
                            role: "caption"
                            color: page.state.mutedColor
                            text: page.state.countsLine
                        }
                    }
                }
            }

            Rectangle {
                objectName: "print-preview-page-2"
                Layout.fillWidth: true
                implicitHeight: dive.implicitHeight + 2 * AppTheme.spaceM
                radius: AppTheme.mediumRadius
                color: page.state.paperColor
                border.width: AppTheme.hairline
                border.color: page.state.borderColor
                clip: true
                ColumnLayout {
                    id: dive
                    x: AppTheme.spaceM
                    y: AppTheme.spaceM
                    width: parent.width - 2 * AppTheme.spaceM
                    spacing: AppTheme.spaceXs
                    PelarText {
                        visible: !page.state.hasDive
                        color: page.state.mutedColor
                        text: Copy.t("printEmptySelection")
                    }
                    PelarText {
                        visible: page.state.hasDive
                        role: "strong"
                        color: page.state.accentColor
                        text: page.state.diveNumber
                    }
                    PelarText {
                        visible: page.state.hasDive
                        role: "strong"
                        color: page.state.inkColor
                        text: page.state.diveSite
                    }
                    PelarText {
                        visible: page.state.hasDive
                        role: "caption"
                        color: page.state.mutedColor
                        text: page.state.diveWhen
                    }
                    PelarText {
                        visible: page.state.hasDive
                        color: page.state.inkColor
                        text: page.state.diveFigures
                    }
                }
            }

            PelarButton {
                objectName: "print-preview-download"
                Layout.fillWidth: true
                focus: true
                enabled: !page.state.writing
                text: Copy.t("pdfDownload")
                onClicked: page.state.download()
            }
            PelarButton {
                objectName: "print-preview-print"
                Layout.fillWidth: true
                variant: "outlined"
                text: Copy.t("printDoPrint")
                onClicked: page.state.print()
            }
        }
    }
}
