#pragma once

#include "widgets/navigator/appnavigator.h"

#include <QObject>
#include <functional>
#include <qcoro/qcorotask.h>

class EditorStepHost;
class ScreenState;

// An editor sheet that may step through the list it was opened from.
struct SteppingEditor {
    // The first editor's view, its state the route's owned state.
    RouteSpec route;
    // Null when the editor does not step; the route owns it from the push.
    EditorStepHost *host = nullptr;
    // The editor for the record at the host's position, made as a child of the route and
    // not yet started.
    std::function<ScreenState *(int index, QObject *route)> editorAt;
    // Starts an editor once the view shows it.
    std::function<void(ScreenState *editor)> start;
};

// Pushes the editor on the navigator and starts it; each step puts a fresh editor into the
// view in place of the last one, which closes. Completes with whether anything was saved:
// the sheet closed with true, or a save came before a step.
[[nodiscard]] QCoro::Task<bool> showSteppingEditor(SteppingEditor editor);
