import QtQuick
import Pelarvinde

// The pinned foot of an editor: its error, the save button (a ring and "busy" while it
// saves), who can see the record, and the step buttons.
Column {
    id: footer
    objectName: "editor-footer"
    property bool busy: false
    property string error: ""
    property bool canSave: true
    property string saveKey: "editor-save"
    property bool showSave: true
    property string hint: ""
    property Item stepButtons: null
    signal save()

    leftPadding: AppTheme.spaceL
    rightPadding: AppTheme.spaceL
    topPadding: AppTheme.spaceS
    bottomPadding: AppTheme.spaceL
    spacing: AppTheme.spaceS

    readonly property real innerWidth: width - leftPadding - rightPadding

    PelarText {
        objectName: footer.saveKey + "-error"
        visible: footer.error !== ""
        width: footer.innerWidth
        text: footer.error
        color: AppTheme.colors.error
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    PelarButton {
        objectName: footer.saveKey
        visible: footer.showSave
        width: footer.innerWidth
        height: AppTheme.barHeight
        variant: "filled"
        busy: footer.busy
        iconName: "check"
        text: footer.busy ? Copy.t("busy") : Copy.t("save")
        enabled: footer.canSave && !footer.busy
        onClicked: footer.save()
    }
    PelarText {
        objectName: footer.saveKey + "-hint"
        visible: footer.hint !== ""
        width: footer.innerWidth
        text: footer.hint
        role: "caption"
        wrapMode: Text.Wrap
    }
    Item {
        id: stepPlace
        width: footer.innerWidth
        height: footer.stepButtons ? footer.stepButtons.implicitHeight : 0
        visible: footer.stepButtons !== null
        data: footer.stepButtons ? [footer.stepButtons] : []
        onWidthChanged: if (footer.stepButtons) footer.stepButtons.width = width
        Component.onCompleted: if (footer.stepButtons) footer.stepButtons.width = width
    }
}
