#pragma once

#include <QString>
#include <optional>

// Warnings on the oxygen partial pressure of a breathing gas: above 1.40 bar is above the
// recommended limit, above 1.60 bar above the absolute one.
enum class Ppo2Warning { none, aboveRecommended, aboveLimit };

QString toString(Ppo2Warning warning); // "Ppo2Warning.aboveLimit"

// Compared on the value rounded to two decimals: 1.60 is still only above recommended.
Ppo2Warning ppo2WarningFor(std::optional<double> ppo2Bar);
// The warning for a gas of that oxygen percentage at that depth.
Ppo2Warning modWarningFor(std::optional<double> o2Percent, std::optional<double> depthM);
