#pragma once

#include <QString>

struct NamedEntity;

// The trailing origin label of a suggestion row, by where the entry comes from.
QString suggestSourceLabel(const NamedEntity &entry);
// Whether the entry's subtitle already names its origin (so no trailing label is shown).
bool suggestSubtitleHasOrigin(const NamedEntity &entry);
