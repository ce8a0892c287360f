#pragma once

#include "api/records/equipment.h"

#include <QDate>
#include <QString>
#include <optional>

// The equipment screens' shared vocabulary: category names, the one-line summary of an
// item, its service state, and how sizes, pressures and oxygen shares are shown and read.

// The copy key of a category value; anything unknown is "other".
QString equipmentCategoryCopyKey(const std::optional<QString> &category);
// The copy key of a suit type; anything unknown reads as semi-dry.
QString equipmentSuitCopyKey(const QString &suitType);
// A number as shown and prefilled: a whole number without decimals, any other in its
// shortest form that reads back as the same number, with a point whatever the locale;
// none is empty.
QString formatEquipmentNumber(std::optional<double> value);
// A typed number: a comma reads as the decimal point; empty or unreadable is none.
std::optional<double> parseEquipmentNumber(const QString &text);
// An oxygen fraction as a percentage rounded to one decimal, half away from zero.
double oxygenPercent(double fraction);
QString equipmentSummary(const EquipmentItem &item);
// The service state on an item's tile; none when retired, reminders off or nothing known.
std::optional<QString> equipmentServiceLabel(const EquipmentItem &item);
// The line under a due item in a gear card.
QString dashboardGearDueLabel(const std::optional<QString> &reason, const std::optional<QDate> &nextServiceOn,
                              qint64 divesSinceService);
// Whether a purchase and a service day fit: always for second-hand gear or a missing
// date, else the purchase may not come after the service (the same day is fine).
bool equipmentDatesOk(const std::optional<QDate> &purchase, const std::optional<QDate> &service,
                      bool secondHand);
// The medium form of a date (yMMMd) in the interface language.
QString equipmentDate(const QDate &day);
// The calendar day an instant falls on where it was given.
std::optional<QDate> equipmentDay(const std::optional<Instant> &instant);
// A typed date: the ISO form or the locale's short and medium forms; none when unreadable.
std::optional<QDate> parseEquipmentDate(const QString &text);
