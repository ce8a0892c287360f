/*
 * Holds the conditions of a dive as the texts and keys on screen, and turns them into metric
 * values when a draft is written. applyStored fills the fields from the service's copy and keeps
 * the stored numbers, levels and free texts beside them; writeDraft gives those back for what is
 * unchanged and parses or looks up the rest. unitsChanged rewrites the texts and moves the kept
 * texts along, so a switch of units is no edit. Air and surface temperatures can also come from
 * refreshAirTemp, which fills a field only while it is blank or still marked as suggested.
 */
#include "features/dive_edit/sections/conditions/conditionssection.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "api/records/placerecords.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "l10n/uicopy.h"
#include "widgets/editing/normedittext.h"

#include <QVariantMap>

namespace {

constexpr double kConditionsMetresPerFoot = 0.3048000000012192;
constexpr double kConditionsKgPerLb = 0.45359237;
// Used to show a weight, while kConditionsKgPerLb reads one back. Showing rounds to one decimal,
// so the way back is not exact: 6 kg shows as 13.2 lb, which reads as about 5.987 kg.
constexpr double kConditionsLbPerKg = 2.2046226218;

std::optional<double> conditionsWeightKg(const QString &text, bool imperial) {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return imperial ? *value * kConditionsKgPerLb : *value;
}

// The order matters at level 5, which two options share: firstKeyOfLevel takes the earlier one,
// "medium_to_strong", while matchConditionKey finds two and refuses a bare "5". "other" has no
// level, so choosing it sends none.
QList<ConditionOption> buildCurrentOptions() {
    return {{QStringLiteral("none"), QStringLiteral("Geen"), 0},
            {QStringLiteral("none_to_mild"), QStringLiteral("Geen tot licht"), 1},
            {QStringLiteral("mild"), QStringLiteral("Licht"), 2},
            {QStringLiteral("mild_to_medium"), QStringLiteral("Licht tot middelmatig"), 3},
            {QStringLiteral("medium"), QStringLiteral("Middelmatig"), 4},
            {QStringLiteral("medium_to_strong"), QStringLiteral("Middelmatig tot sterk"), 5},
            {QStringLiteral("strong"), QStringLiteral("Sterk"), 5},
            {QStringLiteral("other"), QStringLiteral("Anders…"), std::nullopt}};
}

// Each level belongs to one option here, so a level alone settles the key. Unlike in the current
// list, "other" has a level, and choosing it sends wave size 5.
QList<ConditionOption> buildSeaOptions() {
    return {
        {QStringLiteral("no_waves"), QStringLiteral("Geen golven (kalm)"), 0},
        {QStringLiteral("no_to_small"), QStringLiteral("Geen tot kleine golven (kalm tot matig)"), 1},
        {QStringLiteral("small_to_normal"), QStringLiteral("Kleine tot normale golven (matig)"), 2},
        {QStringLiteral("normal_to_big"), QStringLiteral("Normale tot grote golven (matig tot zwaar)"), 3},
        {QStringLiteral("big_waves"), QStringLiteral("Grote golven (zwaar)"), 4},
        {QStringLiteral("other"), QStringLiteral("Anders…"), 5}};
}

QList<ConditionOption> buildWeatherOptions() {
    const char *rows[][2] = {{"sunny", "Zonnig"},
                             {"partly_sun", "Deels zon"},
                             {"partly_clouds", "Deels bewolkt"},
                             {"cloudy", "Bewolkt"},
                             {"partly_rain", "Deels regen"},
                             {"rain", "Regen"},
                             {"heavy_rain", "Zware regen"},
                             {"storm", "Storm"},
                             {"stormy", "Stormachtig"},
                             {"snow", "Sneeuw"},
                             {"fog", "Mist"},
                             {"misty", "Nevelig"},
                             {"overcast", "Betrokken"},
                             {"night", "Nacht"},
                             {"other", "Anders…"}};
    QList<ConditionOption> out;
    for (const auto &row : rows)
        out.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), std::nullopt});
    return out;
}

// The result points into the list passed in, so that list must outlive it; the static lists behind
// currentOptions and seaStateOptions do. No key, or a key that is not in the list, gives null.
const ConditionOption *conditionOptionByKey(const QList<ConditionOption> &options,
                                            const std::optional<QString> &key) {
    if (!key) return nullptr;
    for (const auto &o : options)
        if (o.key == *key) return &o;
    return nullptr;
}

std::optional<QString> firstKeyOfLevel(const QList<ConditionOption> &options, qint64 level) {
    for (const auto &o : options)
        if (o.level && *o.level == level) return o.key;
    return std::nullopt;
}

QVariantList conditionChoices(const QList<ConditionOption> &options) {
    QVariantList out;
    for (const auto &o : options)
        out << QVariantMap{{QStringLiteral("key"), o.key}, {QStringLiteral("label"), UiCopy::t(o.copyKey())}};
    return out;
}

QString conditionsOrNull(const std::optional<QString> &value) {
    return value ? *value : QStringLiteral("null");
}

std::optional<double> parseCelsiusIn(const QString &text, bool fahrenheit) {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return fahrenheit ? (*value - 32.0) * 5.0 / 9.0 : *value;
}

} // namespace

const QList<ConditionOption> &currentOptions() {
    static const QList<ConditionOption> options = buildCurrentOptions();
    return options;
}

const QList<ConditionOption> &seaStateOptions() {
    static const QList<ConditionOption> options = buildSeaOptions();
    return options;
}

const QList<ConditionOption> &weatherOptions() {
    static const QList<ConditionOption> options = buildWeatherOptions();
    return options;
}

// Tries key and label first, and a level only when neither fits. For the current list " Licht "
// gives "mild", "3" gives "mild_to_medium", and "5" gives nothing because two options carry it.
std::optional<QString> matchConditionKey(const QList<ConditionOption> &options,
                                         const std::optional<QString> &value) {
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    // A text of "0" counts as nothing stored, so it never reaches the level search, where it would
    // name the option of level 0.
    if (trimmed.isEmpty() || trimmed == QLatin1String("0")) return std::nullopt;
    const QString lower = trimmed.toLower();
    for (const auto &o : options) {
        if (o.key == trimmed || o.defaultLabel.toLower() == lower) return o.key;
    }
    bool whole = false;
    const int level = trimmed.toInt(&whole);
    if (!whole) return std::nullopt;
    std::optional<QString> found;
    int count = 0;
    for (const auto &o : options) {
        if (o.level && *o.level == level) {
            ++count;
            found = o.key;
        }
    }
    return count == 1 ? found : std::nullopt;
}

DiveConditionsSection::DiveConditionsSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services)) {}

std::optional<double> DiveConditionsSection::parseMetersIn(const QString &text, bool imperial) const {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return imperial ? *value * kConditionsMetresPerFoot : *value;
}

void DiveConditionsSection::applyStored(const nlohmann::ordered_json &dive,
                                        const DiveEditorContext &context) {
    setContext(context);
    // A field the diver edited on the offline copy keeps the diver's value; its stored
    // value still follows the service, so the patch compares against the right copy.
    const auto edited = [&context](const char *key) {
        return context.editedKeys.contains(QLatin1String(key));
    };
    const DiveDetail d = DiveDetail::fromJson(dive);
    if (!edited("rating")) m_rating = d.rating ? std::optional<int>(int(*d.rating)) : std::nullopt;
    const Json &extras = d.extras.get();
    if (!edited("diveType") && extras.is_object() && extras.contains("dive_type") &&
        extras["dive_type"].is_string())
        m_diveType = QString::fromStdString(extras["dive_type"].get<std::string>());
    if (d.tissueModel && !edited("tissue")) m_tissueModel = *d.tissueModel;

    const bool f = context.fahrenheit;
    const bool imperial = context.imperial;
    const auto number = [&edited](const char *key, QString &text, std::optional<KeptNumber> &kept,
                                  const std::optional<double> &value, const QString &shown) {
        // A value the service no longer holds leaves a field that showed the stored one.
        const bool showedStored = kept && kept->holds(text);
        // Must come after showedStored, which needs the old kept text to tell a stored value from
        // one typed or suggested.
        kept.reset();
        if (!value) {
            if (showedStored && !edited(key)) text.clear();
            return;
        }
        // Also set for an edited field: if the diver's text reads the same as the stored value
        // would, the save sends the stored number.
        kept = KeptNumber{shown, value};
        if (!edited(key)) text = shown;
    };
    const auto temp = [&](const char *key, QString &text, std::optional<KeptNumber> &kept,
                          const std::optional<double> &c) {
        number(key, text, kept, c, c ? formatTempValue(f, *c) : QString());
    };
    temp("text.water", m_water, m_keptWater, d.waterTempC);
    temp("text.air", m_air, m_keptAir, d.airTempC);
    temp("text.surface", m_surface, m_keptSurface, d.surfaceTempC);
    if (d.airTempC && !edited("text.air")) m_airSuggested = false;
    if (d.surfaceTempC && !edited("text.surface")) m_surfaceSuggested = false;
    const auto length = [&](const char *key, QString &text, std::optional<KeptNumber> &kept,
                            const std::optional<double> &m) {
        number(key, text, kept, m, m ? formatInputDecimal(metersToDisplay(imperial, *m), 1) : QString());
    };
    length("text.visHor", m_visHor, m_keptVisHor, d.visibilityHorM);
    length("text.visVer", m_visVer, m_keptVisVer, d.visibilityVerM);
    number("text.weight", m_weight, m_keptWeight, d.weightKg,
           d.weightKg ? formatInputDecimal(imperial ? *d.weightKg * kConditionsLbPerKg : *d.weightKg, 1)
                      : QString());

    // Two current options share a level; a key that already means the stored level stays.
    const bool currentEdited = edited("current");
    // For an edited choice the start is the key kept last time, so the diver's new key does not
    // pass for the stored one.
    std::optional<QString> current = currentEdited ? m_keptCurrentKey : m_current;
    m_keptCurrentLevel = d.current;
    if (d.current) {
        const auto *shown = conditionOptionByKey(currentOptions(), current);
        // With level 5 stored, "strong" stays "strong", but "mild" becomes "medium_to_strong", the
        // first of that level. A level no option has leaves the key as it was.
        if (!(shown && shown->level && *shown->level == *d.current)) {
            if (const auto key = firstKeyOfLevel(currentOptions(), *d.current)) current = key;
        }
    }
    m_keptCurrentKey = current;
    if (!currentEdited) m_current = current;

    const bool seaEdited = edited("sea");
    std::optional<QString> sea = seaEdited ? m_keptSeaKey : m_sea;
    m_keptWaveLevel = d.wavesize;
    // The level gives a first key and the text after it has the last word: wave size 2 with the
    // text "Grote golven (zwaar)" ends as "big_waves". A free text that names no option leaves the
    // key from the level.
    if (d.wavesize) {
        if (const auto key = firstKeyOfLevel(seaStateOptions(), *d.wavesize)) sea = key;
    }
    if (const auto key = matchConditionKey(seaStateOptions(), d.seaState)) sea = key;
    m_keptSeaKey = sea;
    if (!seaEdited) m_sea = sea;
    // Weather has no level to fall back on, so a stored free text that names no option leaves an
    // unedited choice empty; the text itself is kept below, and writeDraft sends it back while the
    // choice is unchanged.
    const auto weather = matchConditionKey(weatherOptions(), d.weather);
    if (!edited("weather")) m_weather = weather;
    m_storedSeaText = d.seaState;
    m_storedWeatherText = d.weather;
    m_keptWeatherKey = weather;
    Q_EMIT changed();
}

// Texts go in normalised by the same rule KeptNumber uses, so two spellings that rule treats as
// equal do not count as a difference.
void DiveConditionsSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    snapshot.insert(QStringLiteral("text.water"), normEditText(m_water));
    snapshot.insert(QStringLiteral("text.air"), normEditText(m_air));
    snapshot.insert(QStringLiteral("text.surface"), normEditText(m_surface));
    snapshot.insert(QStringLiteral("text.visHor"), normEditText(m_visHor));
    snapshot.insert(QStringLiteral("text.visVer"), normEditText(m_visVer));
    snapshot.insert(QStringLiteral("text.weight"), normEditText(m_weight));
    snapshot.insert(QStringLiteral("diveType"), m_diveType);
    snapshot.insert(QStringLiteral("rating"), m_rating ? QString::number(*m_rating) : QStringLiteral("null"));
    snapshot.insert(QStringLiteral("current"), conditionsOrNull(m_current));
    snapshot.insert(QStringLiteral("sea"), conditionsOrNull(m_sea));
    snapshot.insert(QStringLiteral("weather"), conditionsOrNull(m_weather));
    snapshot.insert(QStringLiteral("tissue"), m_tissueModel);
}

// Two gates decide what goes out. A new dive at "basic" gets none of the optional measurements; a
// stored one at "basic" still sends rating, temperatures, horizontal visibility and weight, and
// lists other fields as untouched. Dive type is always sent.
void DiveConditionsSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    const bool basic = context.logLevel == QLatin1String("basic");
    const bool newBasic = basic && context.isNew;
    const bool f = context.fahrenheit;
    const bool imperial = context.imperial;
    const auto celsius = [f](const QString &t) { return parseCelsiusIn(t, f); };
    const auto metres = [this, imperial](const QString &t) { return parseMetersIn(t, imperial); };

    draft.diveType = m_diveType;
    draft.rating = newBasic || !m_rating ? std::nullopt : std::optional<qint64>(*m_rating);
    // An untouched text gives the stored number back. A changed one is parsed in the units of the
    // context passed in, which must be the units the texts are shown in.
    draft.waterTempC = newBasic ? std::nullopt : keptOr(m_keptWater, m_water, celsius);
    draft.airTempC = newBasic ? std::nullopt : keptOr(m_keptAir, m_air, celsius);
    draft.surfaceTempC = newBasic ? std::nullopt : keptOr(m_keptSurface, m_surface, celsius);
    draft.visibilityHorM = newBasic ? std::nullopt : keptOr(m_keptVisHor, m_visHor, metres);
    draft.weightKg = newBasic ? std::nullopt : keptOr(m_keptWeight, m_weight, [imperial](const QString &t) {
        return conditionsWeightKg(t, imperial);
    });

    // Emptied first because the branch for "basic" does not fill them, and a draft handed in with
    // older values would otherwise carry those along.
    draft.current.reset();
    draft.weather.reset();
    draft.seaState.reset();
    draft.wavesize.reset();
    draft.visibilityVerM.reset();
    if (!basic) {
        // An unchanged choice sends the stored level itself, even one that no option names: a
        // stored 7 goes back as 7. A changed choice sends its option's level, so "strong" sends 5.
        if (context.stored && m_current == m_keptCurrentKey) {
            draft.current = m_keptCurrentLevel;
        } else if (const auto *o = conditionOptionByKey(currentOptions(), m_current); o && o->level) {
            draft.current = *o->level;
        }
        // An unchanged choice gives back what the service holds, also a free text no
        // option names.
        draft.weather = context.stored && m_weather == m_keptWeatherKey && m_storedWeatherText
                            ? m_storedWeatherText
                            : m_weather;
        // Text and level are kept separately: with an unchanged choice the stored level goes back
        // even when it is absent, while an absent text is replaced by the chosen key.
        const bool seaKept = context.stored && m_sea == m_keptSeaKey;
        draft.seaState = seaKept && m_storedSeaText ? m_storedSeaText : m_sea;
        if (seaKept) {
            draft.wavesize = m_keptWaveLevel;
        } else if (const auto *o = conditionOptionByKey(seaStateOptions(), m_sea); o && o->level) {
            draft.wavesize = *o->level;
        }
        draft.visibilityVerM = keptOr(m_keptVisVer, m_visVer, metres);
    } else if (context.stored) {
        // The names are in the service's spelling, with underscores. They mark the five values
        // emptied above as left alone rather than cleared by the diver.
        for (const char *key : {"current", "weather", "sea_state", "wavesize", "visibility_ver_m"})
            draft.untouchedKeys.insert(QString::fromLatin1(key));
    }

    const bool extended = !basic || m_importedProfile;
    draft.tissueModel = extended ? std::optional<QString>(m_tissueModel) : std::nullopt;
    // Outside "professional" the model of a stored dive is marked untouched even where the draft
    // carries one; an imported profile lifts that.
    if (context.stored && context.logLevel != QLatin1String("professional") && !m_importedProfile)
        draft.untouchedKeys.insert(QStringLiteral("tissue_model"));
}

// Both contexts are needed: the texts are still in the old units and are read with from, then
// written with to. The kept numbers are metric and stay as they are.
void DiveConditionsSection::unitsChanged(const DiveEditorContext &from, const DiveEditorContext &to) {
    setContext(to);
    if (from.fahrenheit != to.fahrenheit) {
        const auto convert = [&](QString &text, std::optional<KeptNumber> &kept, bool &guard) {
            const auto c = parseCelsiusIn(text, from.fahrenheit);
            if (!c) return;
            const QString after = formatTempValue(to.fahrenheit, *c);
            // Must come before text is replaced, since follow compares the old text. A stored 10
            // °C shown as 10 becomes 50, the kept text becomes 50 too, and the save still sends
            // 10.
            if (kept) kept->follow(text, after);
            guard = true;
            text = after;
            guard = false;
        };
        // Water has no suggestions and so no flag of its own; convert only needs something to set.
        bool unused = false;
        convert(m_water, m_keptWater, unused);
        convert(m_air, m_keptAir, m_settingAir);
        convert(m_surface, m_keptSurface, m_settingSurface);
    }
    if (from.imperial != to.imperial) {
        const auto convert = [&](QString &text, std::optional<KeptNumber> &kept) {
            const auto m = parseMetersIn(text, from.imperial);
            if (!m) return;
            const QString after = formatInputDecimal(to.imperial ? *m * kFeetPerMetre : *m, 1);
            if (kept) kept->follow(text, after);
            text = after;
        };
        convert(m_visHor, m_keptVisHor);
        convert(m_visVer, m_keptVisVer);
        // The same steps as for the lengths, with kilograms in between; the kept text has to
        // follow before m_weight is overwritten.
        if (const auto kg = conditionsWeightKg(m_weight, from.imperial)) {
            const QString after = formatInputDecimal(to.imperial ? *kg * kConditionsLbPerKg : *kg, 1);
            if (m_keptWeight) m_keptWeight->follow(m_weight, after);
            m_weight = after;
        }
    }
    Q_EMIT changed();
}

void DiveConditionsSection::levelChanged(const DiveEditorContext &context) {
    setContext(context);
    Q_EMIT changed();
}

void DiveConditionsSection::contextChanged() {
    Q_EMIT changed();
}

void DiveConditionsSection::setImportedProfile(bool imported) {
    // No property shows this; writeDraft reads it, so it must be set before the draft is written.
    m_importedProfile = imported;
}

void DiveConditionsSection::setSitePosition(std::optional<double> latitude, std::optional<double> longitude) {
    // The pair is only stored; a new suggestion needs a call to refreshAirTemp. Passing no
    // position makes that call end without a request.
    m_lat = latitude;
    m_lon = longitude;
}

void DiveConditionsSection::setStartedAt(Instant startedAt) {
    m_startedAt = startedAt;
}

QCoro::Task<> DiveConditionsSection::refreshAirTemp() {
    const Session session = m_services.session ? m_services.session() : Session{};
    if (!session.accessToken || session.accessToken->isEmpty() || !m_lat || !m_lon || !m_services.api)
        co_return;
    auto suggest = m_services.api->suggestAirTemp(*session.accessToken, m_startedAt, m_lat, m_lon);
    std::function<void(std::optional<AirTempSuggestion>)> take =
        [this](const std::optional<AirTempSuggestion> &suggestion) {
            // takeAirSuggestion reads the suggestion without testing it, so an empty answer has to
            // stop here.
            if (suggestion) takeAirSuggestion(suggestion);
        };
    // No suggestion is no message: the fields stay as they are.
    co_await load(m_airTempLane, std::move(suggest), std::move(take));
}

void DiveConditionsSection::takeAirSuggestion(const std::optional<AirTempSuggestion> &suggestion) {
    // refreshAirTemp asks only with a position, so this is for a direct call or a position cleared
    // while the request ran. A latitude already set is not replaced.
    if (!m_lat && suggestion->latitude && suggestion->longitude) {
        m_lat = suggestion->latitude;
        m_lon = suggestion->longitude;
        Q_EMIT positionSuggested(*m_lat, *m_lon);
    }
    // A suggestion is no edit of the diver's.
    asLoad([&] {
        // Blank or still a suggestion means free to fill. A typed air value stays, but the surface
        // field is judged on its own and may still take its part.
        if (!m_air.trimmed().isEmpty() && !m_airSuggested) {
            fillSurfaceSuggestion(*suggestion);
            Q_EMIT changed();
            return;
        }
        m_settingAir = true;
        m_air = formatTempValue(context().fahrenheit, suggestion->celsius);
        // A suggestion is no stored number, so the kept one goes; the save then sends what the new
        // text reads as.
        m_keptAir.reset();
        m_settingAir = false;
        fillSurfaceSuggestion(*suggestion);
        m_airSuggested = true;
        m_airLabel = suggestion->label;
        // Needed even after fillSurfaceSuggestion has signalled, since the air mark and label are
        // set later than that.
        Q_EMIT changed();
    });
}

void DiveConditionsSection::fillSurfaceSuggestion(const AirTempSuggestion &suggestion) {
    if (!m_surface.trimmed().isEmpty() && !m_surfaceSuggested) return;
    const double value = suggestion.surfaceCelsius.value_or(suggestion.celsius);
    m_settingSurface = true;
    m_surface = formatTempValue(context().fahrenheit, value);
    m_keptSurface.reset();
    m_settingSurface = false;
    m_surfaceSuggested = true;
    // The tip follows where the value came from: the surface's own label first, then the note for
    // a value taken from the air, and otherwise the label of the air suggestion.
    if (suggestion.surfaceLabel)
        m_surfaceLabel = suggestion.surfaceLabel;
    else if (suggestion.surfaceSource == QLatin1String("air-fallback"))
        m_surfaceLabel = l10n::t("airTempNoSea");
    else
        m_surfaceLabel = suggestion.label;
    Q_EMIT changed();
}

void DiveConditionsSection::applySiteCurrentLevel(int level) {
    // Level 5 picks "medium_to_strong"; a level no option has changes nothing. Going through
    // setCurrent makes it an ordinary choice, signalled only if it differs.
    if (const auto key = firstKeyOfLevel(currentOptions(), level)) setCurrent(*key);
}

QString DiveConditionsSection::airSuggestionTip() const {
    return m_airLabel && !m_airLabel->isEmpty() ? *m_airLabel : l10n::t("fromMeteoHist");
}

QString DiveConditionsSection::surfaceSuggestionTip() const {
    return m_surfaceLabel && !m_surfaceLabel->isEmpty() ? *m_surfaceLabel : l10n::t("fromMeteo");
}

void DiveConditionsSection::setDiveType(const QString &type) {
    if (type == m_diveType) return;
    m_diveType = type;
    Q_EMIT changed();
}

void DiveConditionsSection::setRatingValue(int rating) {
    // Anything outside 1 to 5 means no rating, so the view can clear it by writing 0, the same
    // value ratingValue gives for none.
    const std::optional<int> next = rating >= 1 && rating <= 5 ? std::optional<int>(rating) : std::nullopt;
    if (next == m_rating) return;
    m_rating = next;
    Q_EMIT changed();
}

namespace {
// Tells the setter whether to signal. An empty key means no choice, matching current, sea and
// weather, which return an empty text for none; writing that empty text back is therefore no
// change.
bool setConditionKey(std::optional<QString> &field, const QString &key) {
    const std::optional<QString> next = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    if (next == field) return false;
    field = next;
    return true;
}
} // namespace

void DiveConditionsSection::setCurrent(const QString &key) {
    if (setConditionKey(m_current, key)) Q_EMIT changed();
}

void DiveConditionsSection::setSea(const QString &key) {
    if (setConditionKey(m_sea, key)) Q_EMIT changed();
}

void DiveConditionsSection::setWeather(const QString &key) {
    if (setConditionKey(m_weather, key)) Q_EMIT changed();
}

void DiveConditionsSection::setTissueModel(const QString &model) {
    if (model == m_tissueModel) return;
    m_tissueModel = model;
    Q_EMIT changed();
}

void DiveConditionsSection::setWaterText(const QString &text) {
    if (text == m_water) return;
    m_water = text;
    Q_EMIT changed();
}

void DiveConditionsSection::setAirText(const QString &text) {
    if (text == m_air) return;
    m_air = text;
    // The diver's typing ends the suggestion, after which takeAirSuggestion no longer overwrites
    // the field unless it is blank.
    if (!m_settingAir && m_airSuggested) m_airSuggested = false;
    Q_EMIT changed();
}

void DiveConditionsSection::setSurfaceText(const QString &text) {
    if (text == m_surface) return;
    m_surface = text;
    if (!m_settingSurface && m_surfaceSuggested) m_surfaceSuggested = false;
    Q_EMIT changed();
}

void DiveConditionsSection::setVisHorText(const QString &text) {
    if (text == m_visHor) return;
    m_visHor = text;
    Q_EMIT changed();
}

void DiveConditionsSection::setVisVerText(const QString &text) {
    if (text == m_visVer) return;
    m_visVer = text;
    Q_EMIT changed();
}

QVariantList DiveConditionsSection::diveTypeChoices() const {
    const char *rows[][2] = {{"shore", "shoreEntry"},
                             {"boat", "boat"},
                             {"pool", "poolEntry"},
                             {"indoor", "indoorEntry"},
                             {"other", "otherEntry"}};
    QVariantList out;
    for (const auto &row : rows)
        out << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(row[0])},
                           {QStringLiteral("label"), UiCopy::t(QString::fromLatin1(row[1]))}};
    return out;
}

QVariantList DiveConditionsSection::currentChoices() const {
    return conditionChoices(currentOptions());
}

QVariantList DiveConditionsSection::seaChoices() const {
    return conditionChoices(seaStateOptions());
}

QVariantList DiveConditionsSection::weatherChoices() const {
    return conditionChoices(weatherOptions());
}

// The first column must match what m_tissueModel holds, whose default is "ZH-L16A"; a stored model
// outside these three stays in the field but has no row here.
QVariantList DiveConditionsSection::tissueChoices() const {
    const char *rows[][2] = {
        {"ZH-L16C", "tissueZhL16C"}, {"ZH-L16A", "tissueZhL16A"}, {"ZH-L16B", "tissueZhL16B"}};
    QVariantList out;
    for (const auto &row : rows)
        out << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(row[0])},
                           {QStringLiteral("label"), UiCopy::t(QString::fromLatin1(row[1]))}};
    return out;
}

void DiveConditionsSection::setWeightText(const QString &text) {
    if (text == m_weight) return;
    m_weight = text;
    Q_EMIT changed();
}

QString DiveConditionsSection::weightLabel() const {
    return context().imperial ? l10n::t("weightsLb") : l10n::t("weightsKg");
}

QString DiveConditionsSection::tempUnit() const {
    // The leading :: is needed: inside the class the plain name finds this method, which takes no
    // argument.
    return ::tempUnit(context().fahrenheit);
}

QString DiveConditionsSection::lengthUnit() const {
    return depthUnit(context().imperial);
}
