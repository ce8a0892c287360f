pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Finds the catalogue site an own site is tied to; closes with the chosen hit's id, or
// nothing when cancelled.
DialogFrame {
    id: dialog
    objectName: "link-catalog-dialog"
    property NavigatorRoute route: null
    required property SiteLinkCatalogDialogState state

    title: Copy.t("linkToCatalogSite")
    contentWidth: SitePageLook.linkDialogWidth - 2 * AppTheme.spaceXl
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: searchField.forceActiveFocus()

    PelarTextField {
        id: searchField
        objectName: "link-catalog-search"
        Layout.fillWidth: true
        label: Copy.t("searchDiveLocation")
        placeholderText: Copy.t("searchDiveLocation")
        onTextEdited: dialog.state.search(text)
        Keys.onDownPressed: if (hitList.count > 0) hitList.itemAtIndex(0).forceActiveFocus()
    }
    ProgressBar {
        objectName: "link-catalog-searching"
        visible: dialog.state.searching
        indeterminate: true
        Layout.fillWidth: true
    }
    ListView {
        id: hitList
        objectName: "link-catalog-hits"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, SitePageLook.linkHitsHeight)
        clip: true
        model: dialog.state.hits
        delegate: PelarItemDelegate {
            id: hitRow
            required property string key
            required property string name
            required property string subtitle
            objectName: "link-catalog-hit-" + key
            width: ListView.view.width
            text: name
            Accessible.name: subtitle !== "" ? name + ", " + subtitle : name
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Keys.onDownPressed: if (hitList.itemAtIndex(index + 1)) hitList.itemAtIndex(index + 1).forceActiveFocus()
            Keys.onUpPressed: index > 0 ? hitList.itemAtIndex(index - 1).forceActiveFocus() : searchField.forceActiveFocus()
            required property int index
            contentItem: Column {
                PelarText {
                    width: parent.width
                    text: hitRow.name
                    elide: Text.ElideRight
                }
                PelarText {
                    width: parent.width
                    visible: hitRow.subtitle !== ""
                    role: "muted"
                    text: hitRow.subtitle
                    elide: Text.ElideRight
                }
            }
            onClicked: dialog.route.close(hitRow.key)
        }
    }

    buttons: [
        PelarButton {
            objectName: "link-catalog-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        }
    ]
}
