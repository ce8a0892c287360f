#pragma once

#include "api/records/dashboardrecords.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The four first steps of a new diver, in the order of the card's rows.
enum class GettingStartedStep { tour, dive, cert, buddy };

using GettingStartedSteps = QList<std::pair<GettingStartedStep, bool>>;

GettingStartedSteps gettingStartedSteps(const DashboardView &dashboard, bool tourDone);
QString gettingStartedStepName(GettingStartedStep step);

// The preference of the card, per account: "getting_started_hidden" with "_" and the
// trimmed user id when there is one.
QString gettingStartedHiddenKey(const std::optional<QString> &userId);
bool loadGettingStartedHidden(const std::optional<QString> &userId);
// Only ever writes true: the card does not come back once hidden.
void saveGettingStartedHidden(const std::optional<QString> &userId);
// Whether the diver finished the coach tour ("coach_tour_done", per account the same way).
bool loadCoachTourDone(const std::optional<QString> &userId);
