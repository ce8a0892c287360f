/*
 * Turns the globe's stored choices into checked values and decides which marker layers an account
 * starts with. The readers at the end fetch one preference each and give none for an absent key or
 * a wrong kind. A list read that way can go on to resolveGlobeLayers, which weighs whose list it
 * is and filters it through globeLayersFromPref. Nothing here writes to the preferences.
 */
#include "features/globe/globeprefs.h"

#include "platform/preferences.h"

#include <algorithm>
#include <cmath>

namespace globeprefs {

namespace {

const QStringList switchable{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};

} // namespace

std::optional<QSet<QString>> globeLayersFromPref(const std::optional<QStringList> &list) {
    if (!list) return std::nullopt;
    QSet<QString> out;
    for (const QString &layer : *list)
        if (switchable.contains(layer)) out.insert(layer);
    // A list with no known layer counts as no choice, not as all layers off.
    if (out.isEmpty()) return std::nullopt;
    return out;
}

QSet<QString> globeDefaultLayers() {
    return {QStringLiteral("own"), QStringLiteral("other")};
}

QSet<QString> resolveGlobeLayers(const std::optional<QString> &key, const std::optional<QString> &launch,
                                 const std::optional<QString> &owner, const platform::Preferences &stored,
                                 const std::optional<QStringList> &list) {
    const auto fromList = globeLayersFromPref(list);
    // A list with a stored owner serves that account alone: owner a with key b gives the defaults.
    // Without an owner it goes to the account present at launch.
    if (owner && !owner->isEmpty()) {
        if (owner == key && fromList) return *fromList;
    } else if (key && key == launch) {
        if (fromList) return *fromList;
        // A device that used the globe before layers were kept per account.
        static const QStringList earlier{kSpin, kTimeline, kDensity, kOwnBundle, kOtherBundle, kHorizon, kSearchRecent};
        const bool usedBefore = std::any_of(earlier.begin(), earlier.end(),
                                            [&](const QString &k) { return stored.contains(k); });
        if (!stored.contains(kLayers) && usedBefore)
            return {QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
    }
    return globeDefaultLayers();
}

double nearestDensity(double value) {
    static const double steps[] = {0.25, 0.5, 0.75, 1.0, 1.25};
    double best = steps[0];
    // The strict comparison keeps the lower step on a tie: 0.625 is 0.125 from both 0.5 and 0.75
    // and gives 0.5.
    for (const double step : steps)
        if (std::abs(value - step) < std::abs(value - best)) best = step;
    return best;
}

int clampBundle(double value) {
    // Must come before the cast, as converting NaN to int is undefined. Finite values round first,
    // then clamp: 2.5 gives 3 and 7 gives 5.
    if (!std::isfinite(value)) return 0;
    return int(std::clamp(std::round(value), 0.0, 5.0));
}

QStringList sortedLayers(const QSet<QString> &layers) {
    // A set's order can differ between runs; sorting makes equal sets give equal lists.
    QStringList out(layers.begin(), layers.end());
    out.sort();
    return out;
}

std::optional<QStringList> listOf(const platform::Preferences &prefs, const QString &key) {
    if (!prefs.contains(key)) return std::nullopt;
    const QVariant v = prefs.value(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) return v.toStringList();
    // A settings file gives a list of one back as its one text.
    if (v.typeId() == QMetaType::QString) return v.toString().isEmpty() ? QStringList() : QStringList{v.toString()};
    return std::nullopt;
}

std::optional<QString> textOf(const platform::Preferences &prefs, const QString &key) {
    if (!prefs.contains(key)) return std::nullopt;
    const QVariant v = prefs.value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<bool> flagOf(const platform::Preferences &prefs, const QString &key) {
    if (!prefs.contains(key)) return std::nullopt;
    const QVariant v = prefs.value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s == QLatin1String("true")) return true;
        if (s == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<double> numberOf(const platform::Preferences &prefs, const QString &key) {
    if (!prefs.contains(key)) return std::nullopt;
    bool ok = false;
    const double d = prefs.value(key).toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

} // namespace globeprefs
