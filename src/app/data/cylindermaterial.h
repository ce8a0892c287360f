#pragma once

#include <QString>

// The stored material of a cylinder ("steel", "aluminium", "carbon", "other") for what a
// user typed in any of the five languages; any other text comes back trimmed.
QString normalizeCylinderMaterial(const QString &text);
