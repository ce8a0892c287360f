#pragma once

#include "features/logbook/logbookpagestate.h"

#include <functional>

class GlobeFocus;

// The logbook toolbar's smart grouping dialogs; `session` is asked when one opens, the
// globe reloads after an undo.
void installLogbookSmartScreens(LogbookSmartScreens &screens, HttpPelarvindeApi *api,
                                std::function<Session()> session, GlobeFocus *globe);
