#pragma once

#include <QList>
#include <QStringList>

namespace localservice {

// The schema as a list of steps; step N takes a file of version N to N + 1. Steps are
// only ever appended, so every older file can be brought up to date.
const QList<QStringList> &schemaSteps();

} // namespace localservice
