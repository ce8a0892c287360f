#pragma once

#include "api/records/diveprofile.h"

#include <QList>
#include <optional>
#include <utility>

// Summary values of a dive read off its profile points, for dumps and dives that lack them.
// The stop time and the mean depth pass over points beyond the limits of a real dive.

// Seconds spent between 2.4 and 6.5 m (by the mean of each step's two depths) after the
// last point deeper than 7 m; none below 30 s, or without such a point before the end.
std::optional<qint64> stopTimeFromPoints(const QList<DiveProfilePoint> &points);
// Time-weighted over the steps that move forward in time; none without any.
std::optional<double> meanDepthFromPoints(const QList<DiveProfilePoint> &points);
// The first and last tank pressure present; both none with fewer than two.
std::pair<std::optional<double>, std::optional<double>>
tankPressureFromPoints(const QList<DiveProfilePoint> &points);
