#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace platform {
class Preferences;
}

// The globe's choices kept on this device, and which account's they are.
namespace globeprefs {

inline const QString kLayers = QStringLiteral("globe_layers");
inline const QString kOwner = QStringLiteral("globe_layers_owner");
inline const QString kExplicit = QStringLiteral("globe_layers_explicit");
inline const QString kPending = QStringLiteral("globe_layers_pending");
inline const QString kHorizon = QStringLiteral("globe_horizon");
inline const QString kHorizonPending = QStringLiteral("globe_horizon_pending");
inline const QString kSpin = QStringLiteral("globe_spin");
inline const QString kDensity = QStringLiteral("globe_density");
inline const QString kOwnBundle = QStringLiteral("globe_own_bundle");
inline const QString kOtherBundle = QStringLiteral("globe_other_bundle");
inline const QString kTimeline = QStringLiteral("globe_timeline");
inline const QString kSearchRecent = QStringLiteral("globe_search_recent");

// The switchable layers of the list, or none when it names none.
std::optional<QSet<QString>> globeLayersFromPref(const std::optional<QStringList> &list);
QSet<QString> globeDefaultLayers();
// The layers to start with, for the account, from what the device holds.
QSet<QString> resolveGlobeLayers(const std::optional<QString> &accountKey, const std::optional<QString> &launchAccount,
                                 const std::optional<QString> &owner, const platform::Preferences &stored,
                                 const std::optional<QStringList> &list);
double nearestDensity(double value);
int clampBundle(double value);
QStringList sortedLayers(const QSet<QString> &layers);

// A stored value read with its kind checked; none when absent or of another kind.
std::optional<QStringList> listOf(const platform::Preferences &prefs, const QString &key);
std::optional<QString> textOf(const platform::Preferences &prefs, const QString &key);
std::optional<bool> flagOf(const platform::Preferences &prefs, const QString &key);
std::optional<double> numberOf(const platform::Preferences &prefs, const QString &key);

} // namespace globeprefs
