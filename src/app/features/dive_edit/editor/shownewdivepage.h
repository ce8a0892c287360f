#pragma once

#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/editor/newdivepageoptions.h"

#include <qcoro/qcorotask.h>

// Opens the dive editor as a sheet on the application's navigator (inside a step host
// when the opener hands over the list it shows) and completes with whether a dive was
// saved.
struct ShowNewDivePageOptions {
    NewDivePageOptions page;
    std::optional<QList<DiveListItem>> stepDives;
    std::function<bool(const DiveListItem &)> stepReadOnly;
    std::function<void(const DiveListItem &)> onStepTo;
};
[[nodiscard]] QCoro::Task<bool> showNewDivePage(DiveEditorServices services, ShowNewDivePageOptions options);
