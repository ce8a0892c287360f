/*
 * Works out which first steps a diver has finished and keeps the small yes-or-no choices around
 * them in the platform preferences. The steps are derived from the dashboard figures on each call
 * and only the flags are stored, under keys made by perAccount() so that reading and writing
 * agree.
 */
#include "features/dashboard/overview/gettingstarted.h"

#include "platform/platformservices.h"
#include "platform/preferences.h"

namespace {

// With the id " 42 " the base gets "_42" added; a missing or blank id leaves the bare key, which
// all sessions without an id share.
QString perAccount(const char *base, const std::optional<QString> &userId) {
    const QString id = userId.value_or(QString()).trimmed();
    const QString key = QString::fromLatin1(base);
    return id.isEmpty() ? key : key + QLatin1Char('_') + id;
}

// No preferences, a missing key and a stored false all read as false.
bool storedTrue(const QString &key) {
    platform::Preferences *prefs = platform::services().preferences;
    return prefs && prefs->contains(key) && prefs->value(key).toBool();
}

} // namespace

// The dive step accepts either a count or a last dive, so one of the two is enough. The list order
// is the order of the rows.
GettingStartedSteps gettingStartedSteps(const DashboardView &d, bool tourDone) {
    return {{GettingStartedStep::tour, tourDone},
            {GettingStartedStep::dive, d.stats.diveCount >= 1 || d.lastDive.has_value()},
            {GettingStartedStep::cert, d.latestCertification.has_value()},
            {GettingStartedStep::buddy, d.buddyAccepted > 0}};
}

QString gettingStartedStepName(GettingStartedStep step) {
    switch (step) {
    case GettingStartedStep::tour:
        return QStringLiteral("tour");
    case GettingStartedStep::dive:
        return QStringLiteral("dive");
    case GettingStartedStep::cert:
        return QStringLiteral("cert");
    case GettingStartedStep::buddy:
        return QStringLiteral("buddy");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString gettingStartedHiddenKey(const std::optional<QString> &userId) {
    return perAccount("getting_started_hidden", userId);
}

bool loadGettingStartedHidden(const std::optional<QString> &userId) {
    return storedTrue(gettingStartedHiddenKey(userId));
}

// Does nothing when the platform has no preferences.
void saveGettingStartedHidden(const std::optional<QString> &userId) {
    if (platform::Preferences *prefs = platform::services().preferences)
        prefs->setValue(gettingStartedHiddenKey(userId), true);
}

bool loadCoachTourDone(const std::optional<QString> &userId) {
    return storedTrue(perAccount("coach_tour_done", userId));
}
