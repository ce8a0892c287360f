#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The coded scales of the Marlofeen dive-site catalogue, whose labels are shown as the
// catalogue writes them; the few titles it wrote in Dutch read in the interface's language.

// Site scales ("visibility", "current", …): the label of a code; the code itself when
// the scale or code is unknown.
QString marlofeenScaleLabel(const QString &scale, int code);
// The scale's title: "Experience", "Current"; the scale itself when unknown.
QString marlofeenChipTitle(const QString &scale);
// "Current: Low ( < 2 knots)".
QString marlofeenChipText(const QString &scale, int code);
// The label tidied for tight places: "10 m/33 ft", "Low (< 2 knots)".
QString marlofeenScaleLabelCompact(const QString &scale, int code);

// School scales ("tank_filling", "education", "days", …).
QStringList marlofeenSchoolChoices(const QString &scale);
QStringList marlofeenSchoolMatching(const QString &query);
// The text to show for a stored school value: a code becomes its text, an earlier
// education label its current one; blanks and "not selected" give none.
std::optional<QString> marlofeenSchoolStoredValue(const QString &scale, const std::optional<QString> &value);
