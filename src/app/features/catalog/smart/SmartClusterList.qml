pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The proposed clusters of a smart dialog, one check box each; the centred text when there
// are none.
Item {
    id: list
    required property SmartGroupingState state
    property string emptyText: Copy.t("smartTripNoClusters")

    PelarText {
        objectName: "smart-no-clusters"
        anchors.centerIn: parent
        width: parent.width
        visible: view.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        role: "muted"
        text: list.emptyText
    }
    PelarListView {
        id: view
        anchors.fill: parent
        clip: true
        spacing: AppTheme.spaceXs
        activeFocusOnTab: false
        model: list.state.clusterRows
        delegate: PelarCheckBox {
            id: row
            required property string key
            required property int position
            required property string title
            required property string preview
            required property bool ticked
            objectName: row.key
            width: ListView.view.width
            // The state decides: a click asks it, the tick follows what it says.
            checkable: false
            checked: row.ticked
            text: row.title
            Accessible.name: row.title + ", " + row.preview
            onClicked: list.state.toggleCluster(row.position)
            onActiveFocusChanged: if (activeFocus) ListView.view.positionViewAtIndex(row.position, ListView.Contain)
            contentItem: ColumnLayout {
                spacing: 0
                PelarText {
                    Layout.fillWidth: true
                    leftPadding: row.indicator.width + row.spacing
                    text: row.title
                    role: "strong"
                    elide: Text.ElideRight
                }
                PelarText {
                    Layout.fillWidth: true
                    leftPadding: row.indicator.width + row.spacing
                    text: row.preview
                    role: "caption"
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
            }
        }
    }
}
