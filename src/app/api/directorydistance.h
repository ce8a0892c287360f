#pragma once

#include <QString>

// A distance to a dive school for lists: whole metres below 1 km, else kilometres with
// one fraction digit below 10 km and none above, in the system's number locale.
QString formatDirectoryDistance(double metres);
