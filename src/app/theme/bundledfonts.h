#pragma once

#include <QStringList>

// Makes the bundled font files known to the font database, so views and printed pages can
// name their families. Missing or unreadable files are reported on the debug output.
// Returns the families that were added.
QStringList loadBundledFonts();
