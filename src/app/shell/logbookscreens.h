#pragma once

#include "features/logbook/logbookpagestate.h"

#include <functional>

// Installs what the logbook needs of the shell and of other features: the globe band its
// scrolling folds, and the screens its rows open (the dive delete dialog, the profile viewer). `session` and `prefs` are asked when a screen opens.
void installLogbookScreens(LogbookPageState::Services &services, HttpPelarvindeApi *api,
                           std::function<Session()> session, std::function<LogbookPrefs *()> prefs);
