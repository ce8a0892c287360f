#pragma once

#include "../widgets/viewtask.h"
#include "equipmentfixture.h"
#include "features/equipment/equipmenteditorstate.h"
#include "qmlharness.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <optional>

namespace testing {

// The editor of a new item as its opener shows it, with the pickers it opens over it, in
// the light or the dark appearance.
struct ShownEditor {
    explicit ShownEditor(EquipmentFixture &f, bool dark = false)
        : harness(QSize(900, 1400), dark) {
        if (!harness.hostNavigator(&navigator)) return;
        shown = startViewTask(showEquipmentEditor(f.services(), std::nullopt));
        if (!harness.waitForShown(QStringLiteral("personal-equipment-serviced-input"))) return;
        editor = navigator.top()->item()->property("state").value<EquipmentEditorState *>();
    }
    ~ShownEditor() {
        navigator.closeAll();
        harness.waitFor([this] { return *shown.done; });
    }
    QmlHarness harness;
    AppNavigator navigator;
    PendingView<std::optional<EquipmentDraft>> shown;
    EquipmentEditorState *editor = nullptr;
};

} // namespace testing
