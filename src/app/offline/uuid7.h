#pragma once

#include <QString>

// A new UUID of version 7 in its 36-character lower-case text form: the clock's
// milliseconds first, so identifiers made later sort later, then 74 random bits from
// the system's secure source. Names every queued write, local dive, local buddy and blob.
QString uuid7();
