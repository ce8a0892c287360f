#pragma once

#include "api/records/diveprofile.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The profile side of a dump in the format "pelarvinde.libdc/1": filling the summary
// values a download lacks and reading one dive's profile for display.

// Every dive with samples gets, from them: the maximum depth, duration and mean depth
// when it has none; the stop time whenever the samples show one; a cylinder with the
// first and last sample pressures when no cylinder holds both. Other keys keep their
// order: the filled dump is the dump's own text with those values written in. Bytes that are not such a dump, or hold a wrongly typed value or more samples
// than a profile holds, come back as they are: never partly filled. A sample or event
// whose time lies beyond any real dive counts as one without a time (data/inputlimits.h).
QByteArray enrichLibdcDump(const QByteArray &bytes);
// The same in one parse for bytes that may not be a dump: none unless they are one (a
// JSON object whose "format" is the format's tag).
std::optional<QByteArray> enrichIfLibdcDump(const QByteArray &bytes);

// The profile of the dive at `index`, labelled with `label` or else the dump's model.
// More than 800 points are thinned to 800 evenly spread ones, keeping the first and last;
// the sample count still tells how many there were. None for a dive without points or
// bytes that are not a well-typed dump.
std::optional<DiveProfile> profileFromLibdcDump(const QByteArray &bytes, qint64 index,
                                                const std::optional<QString> &label = std::nullopt);

inline constexpr qsizetype kPendingProfileMaxPoints = 800;
