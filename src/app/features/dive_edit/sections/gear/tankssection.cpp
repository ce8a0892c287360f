/*
 * Turns the three tank drafts into stored cylinders and back, and works out the figures on their
 * cards. Texts are kept in the entry units, while litres and bar are used for calculation and
 * storage, so the helpers at the top convert at each crossing. Exact stored numbers travel beside
 * their texts, which keeps rounding for display from altering an untouched value. An edit reaches
 * tankEdited(), which updates the ppO2 where needed and then signals; the derived lines are
 * computed afresh when read. Depths and duration arrive through setDiveFigures(), units and level
 * through the context, which must be set before anything reads or writes a text.
 */
#include "features/dive_edit/sections/gear/tankssection.h"

#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "data/cylindermaterial.h"
#include "data/gaswarnings.h"
#include "data/numberformat.h"
#include "data/oxygenformat.h"
#include "data/units.h"
#include "l10n/uicopy.h"
#include "widgets/editing/normedittext.h"

#include <cmath>

namespace {

constexpr double kTankPsiPerBar = 14.5037738;
constexpr double kTankCubicFeetPerLiter = 0.0353146667;

std::optional<double> tankPressureIn(const QString &text, bool imperial) {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return imperial ? *value / kTankPsiPerBar : *value;
}

// Shown without decimals, so the text is coarser than the stored bar: 200 bar is 2900.75 psi, and
// a shown 2901 psi reads back as about 200.02 bar. The kept numbers exist to avoid that drift.
QString tankPressureText(double bar, bool imperial) {
    return formatInputDecimal(imperial ? bar * kTankPsiPerBar : bar, 0);
}

// While the size text is still the one written by the program, the exact litres behind it are
// returned: 11.94 L shown with one decimal stays 11.94. Once the text differs, it is parsed
// instead.
std::optional<double> tankLitersIn(const TankDraft &draft, bool imperial) {
    if (draft.storedLiters && draft.storedSizeText && draft.sizeText() == *draft.storedSizeText)
        return draft.storedLiters;
    const auto value = parseLocaleNumber(draft.sizeText());
    if (!value) return std::nullopt;
    if (!imperial) return value;
    // A size in cubic feet states the gas held at work pressure, so the same size text means other
    // litres when the work pressure text changes.
    return tankDisplayToLiters(true, tankPressureIn(draft.workText(), true), *value);
}

// Blank text is not an error, just a pressure left out.
bool tankPressureBad(const QString &text) {
    return !text.trimmed().isEmpty() && !parseLocaleNumber(text);
}

QString tankTwoDecimals(double value) {
    return formatInputDecimal(value, 2);
}

} // namespace

DiveTanksSection::DiveTanksSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services)) {
    // The drafts take the section as QObject parent and are deleted with it. The index doubles as
    // the tank's position.
    for (int i = 0; i < 3; ++i)
        m_tanks[i] = new TankDraft(i, this);
}

QList<QObject *> DiveTanksSection::tankObjects() const {
    return {m_tanks[0], m_tanks[1], m_tanks[2]};
}

void DiveTanksSection::setDiveFigures(std::optional<double> maxDepthM, std::optional<double> meanDepthM,
                                      std::optional<qint64> durationS) {
    // Compared before the members are overwritten. Only the maximum depth enters the ppO2, so a
    // new mean depth or duration refreshes the lines without rewriting any ppO2 text.
    const bool depthMoved = maxDepthM != m_maxDepthM;
    if (!depthMoved && meanDepthM == m_meanDepthM && durationS == m_durationS) return;
    m_maxDepthM = maxDepthM;
    m_meanDepthM = meanDepthM;
    m_durationS = durationS;
    if (depthMoved) syncAllPpo2();
    refreshDerived();
}

void DiveTanksSection::setImportedProfile(bool imported) {
    m_importedProfile = imported;
}

void DiveTanksSection::contextChanged() {
    refreshDerived();
}

void DiveTanksSection::levelChanged(const DiveEditorContext &context) {
    setContext(context);
    refreshDerived();
}

// Titles and subtitles are notified by changed(), the computed lines by derivedChanged(), so both
// signals are needed for a new language.
void DiveTanksSection::retranslate() {
    for (auto *draft : m_tanks)
        Q_EMIT draft->changed();
    refreshDerived();
}

// For changes that come from outside the drafts, such as depth, units or level. It recomputes
// nothing itself; the signals make the views read the getters again.
void DiveTanksSection::refreshDerived() {
    for (auto *draft : m_tanks)
        Q_EMIT draft->derivedChanged();
    Q_EMIT changed();
}

void DiveTanksSection::tankEdited(TankDraft &draft, bool oxygen) {
    // The ppO2 text must be updated before the signals go out, since the ppO2 warning is read from
    // it.
    if (oxygen) syncTankPpo2(draft);
    Q_EMIT draft.derivedChanged();
    Q_EMIT changed();
}

std::optional<double> DiveTanksSection::parsePressure(const QString &text) const {
    return tankPressureIn(text, context().imperial);
}

std::optional<double> DiveTanksSection::tankWorkBar(const TankDraft &draft) const {
    return parsePressure(draft.workText());
}

std::optional<double> DiveTanksSection::tankSizeLiters(const TankDraft &draft) const {
    return tankLitersIn(draft, context().imperial);
}

// A tank that is not nitrox counts as 0.21 whatever its oxygen text says. For nitrox, text that is
// no number falls back to 21 %, and the fraction is held within 0 to 1, so 120 % becomes 1.0.
double DiveTanksSection::tankO2Fraction(const TankDraft &draft) const {
    if (draft.gas() != QLatin1String("nitrox")) return 0.21;
    return qBound(0.0, draft.o2Percent().value_or(21.0) / 100.0, 1.0);
}

// Gives one reading per tank in position order; an empty tank is included with absent values
// rather than skipped. Pressures go through the kept numbers, so usage is based on the stored bar
// where the text still stands for it.
QList<TankReading> DiveTanksSection::tankReadings() const {
    QList<TankReading> readings;
    for (const auto *draft : m_tanks) {
        TankReading r;
        r.liters = tankSizeLiters(*draft);
        r.startBar = keptOr(draft->keptStart, draft->startText(),
                            [this](const QString &t) { return parsePressure(t); });
        r.endBar =
            keptOr(draft->keptEnd, draft->endText(), [this](const QString &t) { return parsePressure(t); });
        r.o2Fraction = tankO2Fraction(*draft);
        readings << r;
    }
    return readings;
}

std::optional<double> DiveTanksSection::computedPpo2(const TankDraft &draft) const {
    const auto p = draft.o2Percent();
    if (!p) return std::nullopt;
    // Pressure grows by 1 bar per 10 m on top of 1 bar at the surface: 32 % at 30 m gives 0.32 × 4
    // = 1.28. Without a depth the surface is assumed, giving 0.32.
    const double d = m_maxDepthM.value_or(0.0);
    return *p / 100.0 * (d / 10.0 + 1.0);
}

void DiveTanksSection::syncTankPpo2(TankDraft &draft) {
    // A pinned ppO2 and tanks without nitrox are left alone. If the oxygen text is no number, the
    // previous ppO2 text also stays.
    if (draft.ppo2Fixed() || draft.gas() != QLatin1String("nitrox")) return;
    if (const auto ppo2 = computedPpo2(draft)) draft.writePpo2(tankTwoDecimals(*ppo2));
}

void DiveTanksSection::syncAllPpo2() {
    for (auto *draft : m_tanks)
        syncTankPpo2(*draft);
}

QString DiveTanksSection::tankSizeText(bool imperial, std::optional<double> workBar, double liters) {
    const double shown = tankLitersToDisplay(imperial, workBar, liters);
    return formatInputNumber(shown, imperial ? 0 : 1);
}

// The litres and their text are recorded before setSizeText(), because that call sends signals and
// a reader must already find the exact litres. In imperial units the text depends on the work
// pressure field, so that has to be filled first.
void DiveTanksSection::setTankSize(TankDraft &draft, double liters) {
    const QString text = tankSizeText(context().imperial, tankWorkBar(draft), liters);
    draft.storedLiters = liters;
    draft.storedSizeText = text;
    draft.setSizeText(text);
}

void DiveTanksSection::fillTank(TankDraft &draft, const DiveCylinder &cylinder) {
    const bool imperial = context().imperial;
    if (cylinder.startBar) draft.setStartText(tankPressureText(*cylinder.startBar, imperial));
    if (cylinder.endBar) draft.setEndText(tankPressureText(*cylinder.endBar, imperial));
    // Must come before the size: setTankSize() reads the work pressure back from this text to
    // express litres as cubic feet.
    if (cylinder.workPressureBar) draft.setWorkText(tankPressureText(*cylinder.workPressureBar, imperial));
    if (cylinder.sizeL) setTankSize(draft, *cylinder.sizeL);
    if (cylinder.material && !cylinder.material->isEmpty())
        draft.setMaterial(normalizeCylinderMaterial(*cylinder.material));
    if (cylinder.description && !cylinder.description->isEmpty())
        draft.setDescriptionText(*cylinder.description);
    if (cylinder.o2) {
        const double percent = o2PercentFromFraction(*cylinder.o2);
        // Fractions near that of air are taken as air: 0.209 is 20.9 % and becomes "air", while
        // 0.32 and also 0.18 become "nitrox".
        draft.setGas(percent >= 20 && percent < 22 ? QStringLiteral("air") : QStringLiteral("nitrox"));
        draft.setO2Text(formatO2Percent(percent));
    }
}

// A dive has one ppO2 but three tanks, so the value goes to the first nitrox tank, the same one
// writeDraft() reads it from. Tanks not edited by the diver are unpinned first, which lets the
// closing syncAllPpo2() compute the remaining ones from oxygen and depth.
void DiveTanksSection::applyStoredPpo2(std::optional<double> ppo2, const QSet<int> &edited) {
    for (auto *draft : m_tanks) {
        if (edited.contains(draft->position())) continue;
        draft->setPpo2Fixed(false);
        draft->keptPpo2.reset();
    }
    if (ppo2) {
        for (auto *draft : m_tanks) {
            if (draft->gas() != QLatin1String("nitrox")) continue;
            if (edited.contains(draft->position())) {
                // The diver's own text stays in the field. Only the stored number is noted, with
                // the text it would have had, and the search still ends at this tank.
                draft->keptPpo2 = KeptNumber{tankTwoDecimals(*ppo2), ppo2};
                break;
            }
            draft->writePpo2(tankTwoDecimals(*ppo2));
            // Pinned after writing, so that syncAllPpo2() below does not replace the stored value
            // with a computed one.
            draft->setPpo2Fixed(true);
            draft->keptPpo2 = KeptNumber{draft->ppo2Text(), ppo2};
            break;
        }
    }
    syncAllPpo2();
}

void DiveTanksSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    // Comes first because fillTank() and the size conversion read the units from the section's
    // context.
    setContext(context);
    const DiveDetail detail = DiveDetail::fromJson(dive);
    const bool imperial = context.imperial;
    // A tank the diver edited on the offline copy keeps the diver's values; only the stored
    // numbers it is compared against follow the service.
    QSet<int> edited;
    for (auto *draft : m_tanks) {
        // The key must have the same form as the one addSnapshot() inserts, or the diver's edits
        // would not be recognised and would be overwritten.
        const bool keep = context.editedKeys.contains(QStringLiteral("tank.%1").arg(draft->position()));
        if (keep) edited.insert(draft->position());
        const DiveCylinder *found = nullptr;
        for (const auto &c : detail.cylinders) {
            if (c.position == draft->position()) {
                found = &c;
                break;
            }
        }
        // Cleared even when the dive has no cylinder at this position, so numbers from an earlier
        // load cannot attach themselves to the current texts.
        draft->keptStart.reset();
        draft->keptEnd.reset();
        draft->keptWork.reset();
        draft->keptO2.reset();
        if (!found) continue;
        if (!keep) fillTank(*draft, *found);
        // Pairs the stored bar with its text. For a filled tank that is the text now in the field;
        // for an edited one the field holds the diver's value, so the text is formatted from the
        // stored bar instead.
        const auto pressure = [&](const std::optional<double> &bar, const QString &shown) {
            return bar ? std::optional<KeptNumber>(
                             KeptNumber{keep ? tankPressureText(*bar, imperial) : shown, bar})
                       : std::nullopt;
        };
        draft->keptStart = pressure(found->startBar, draft->startText());
        draft->keptEnd = pressure(found->endBar, draft->endText());
        draft->keptWork = pressure(found->workPressureBar, draft->workText());
        if (found->o2) {
            const QString shown = keep ? formatO2Percent(o2PercentFromFraction(*found->o2)) : draft->o2Text();
            // Kept as a percentage, not a fraction, and without the rounding of the text;
            // writeDraft() divides it by 100.
            draft->keptO2 = KeptNumber{shown, *found->o2 * 100.0};
        }
    }
    std::optional<double> ppo2;
    const Json &extras = detail.extras.get();
    // The value may be a JSON number or a string, and a string goes through the same parser as
    // typed text. Any other type leaves the ppO2 empty.
    if (extras.is_object() && extras.contains("ppo2")) {
        const Json &v = extras["ppo2"];
        if (v.is_number())
            ppo2 = v.get<double>();
        else if (v.is_string())
            ppo2 = parseLocaleNumber(QString::fromStdString(v.get<std::string>()));
    }
    // Needs the gas of the tanks, which the loop above has just filled, to find the first nitrox
    // tank.
    applyStoredPpo2(ppo2, edited);
    refreshDerived();
}

// Joins a tank's fields into one string, so a change to any of them marks the whole tank. The ppO2
// text is among them: a new depth that recomputes it also changes the string of that nitrox tank.
void DiveTanksSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    for (const auto *draft : m_tanks) {
        const QStringList parts{normEditText(draft->sizeText()),
                                normEditText(draft->startText()),
                                normEditText(draft->endText()),
                                normEditText(draft->workText()),
                                draft->descriptionText().trimmed(),
                                normEditText(draft->o2Text()),
                                normEditText(draft->ppo2Text()),
                                draft->material(),
                                draft->gas()};
        snapshot.insert(QStringLiteral("tank.%1").arg(draft->position()), parts.join(QLatin1Char('|')));
    }
}

// Writes cylinders above the "basic" level, or at any level for an imported profile. Units come
// from the context passed in, but gasUsage() at the end reads the same texts by the section's own
// context, so the two must agree on units.
void DiveTanksSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    const bool basic = context.logLevel == QLatin1String("basic");
    const bool extended = !basic || m_importedProfile;
    // At the basic level the cylinder list stays empty, and this key marks it as untouched for a
    // stored dive rather than as emptied by the diver.
    if (context.stored && basic && !m_importedProfile) draft.untouchedKeys.insert(QStringLiteral("cylinders"));

    const bool imperial = context.imperial;
    const auto pressure = [imperial](const QString &t) { return tankPressureIn(t, imperial); };
    draft.cylinders.clear();
    if (extended) {
        for (const auto *tank : m_tanks) {
            if (!tank->hasInput()) continue;
            Json c = Json::object();
            c["position"] = tank->position();
            c["use"] = "oc_gas";
            if (!tank->sizeText().trimmed().isEmpty()) {
                // Text that is no number leaves the field out of the cylinder instead of writing a
                // zero; the pressures below do the same.
                if (const auto liters = tankLitersIn(*tank, imperial)) c["size_l"] = *liters;
            }
            if (!tank->startText().trimmed().isEmpty()) {
                if (const auto v = keptOr(tank->keptStart, tank->startText(), pressure)) c["start_bar"] = *v;
            }
            if (!tank->endText().trimmed().isEmpty()) {
                if (const auto v = keptOr(tank->keptEnd, tank->endText(), pressure)) c["end_bar"] = *v;
            }
            if (!tank->workText().trimmed().isEmpty()) {
                if (const auto v = keptOr(tank->keptWork, tank->workText(), pressure))
                    c["work_pressure_bar"] = *v;
            }
            c["material"] = json::from(tank->material());
            QString description = tank->descriptionText().trimmed();
            // A blank description is replaced by the tank's title and subtitle in the current
            // language, so the stored text depends on the language at saving.
            if (description.isEmpty()) description = tank->title() + QStringLiteral(" – ") + tank->subtitle();
            c["description"] = json::from(description);
            double o2 = 0.21;
            if (tank->gas() == QLatin1String("nitrox")) {
                // An unchanged text gives the stored percentage unrounded, a typed one is rounded
                // first. No number at all counts as 21, and the result is bounded to a fraction
                // from 0 to 1.
                const auto percent =
                    keptOr(tank->keptO2, tank->o2Text(), [](const QString &t) -> std::optional<double> {
                        const auto v = parseLocaleNumber(t);
                        if (!v) return std::nullopt;
                        return roundO2Percent(*v);
                    });
                o2 = qBound(0.0, percent.value_or(21.0) / 100.0, 1.0);
            }
            Json mix = Json::object();
            mix["o2"] = o2;
            mix["he"] = 0;
            c["gasmix"] = std::move(mix);
            draft.cylinders << JsonBox(std::move(c));
        }
    }

    // Taken from the first nitrox tank whatever the level, matching applyStoredPpo2(). A dive
    // without nitrox is left with no ppO2.
    draft.ppo2.reset();
    for (const auto *tank : m_tanks) {
        if (tank->gas() != QLatin1String("nitrox")) continue;
        draft.ppo2 =
            keptOr(tank->keptPpo2, tank->ppo2Text(), [](const QString &t) { return parseLocaleNumber(t); });
        break;
    }

    // Uses the mean depth whenever cylinders are written, whereas the lines on screen use it only
    // at the professional level, so the two rates can differ.
    const auto usage = gasUsage(extended);
    draft.sacMlMin.reset();
    // Stored in whole millilitres per minute: 15.234 L/min becomes 15234.
    if (usage.sacLitersPerMinute) draft.sacMlMin = qRound64(*usage.sacLitersPerMinute * 1000.0);
}

// Checks every tank without stopping at the first error, so each one gets its mark set or cleared.
// A tank is marked for its first bad field only, in the order start, end, work, and the message
// names the first tank refused.
std::optional<QString> DiveTanksSection::refusal(const DiveEditorContext &context) const {
    Q_UNUSED(context);
    std::optional<QString> refused;
    for (auto *tank : m_tanks) {
        QString field;
        if (tankPressureBad(tank->startText()))
            field = QStringLiteral("start");
        else if (tankPressureBad(tank->endText()))
            field = QStringLiteral("end");
        else if (tankPressureBad(tank->workText()))
            field = QStringLiteral("work");
        tank->setInvalidField(field);
        if (!field.isEmpty() && !refused)
            refused = l10n::t("tankPressureNotNumber", {{QStringLiteral("tank"), tank->title()}});
    }
    return refused;
}

void DiveTanksSection::unitsChanged(const DiveEditorContext &from, const DiveEditorContext &to) {
    setContext(to);
    if (from.imperial == to.imperial) return;
    std::array<std::optional<double>, 3> liters;
    // Litres are read while size and work pressure are both still in the old units; in imperial
    // units one cannot be understood without the other.
    for (int i = 0; i < 3; ++i)
        liters[i] = tankLitersIn(*m_tanks[i], from.imperial);
    for (int i = 0; i < 3; ++i) {
        TankDraft &tank = *m_tanks[i];
        const auto workBar = tankPressureIn(tank.workText(), from.imperial);
        if (liters[i]) {
            const QString text = tankSizeText(to.imperial, workBar, *liters[i]);
            // Recorded before the text is set, as in setTankSize(). Repeated switching therefore
            // starts from the same litres and does not add up rounding.
            tank.storedLiters = liters[i];
            tank.storedSizeText = text;
            tank.setSizeText(text);
        }
        // Text that is no number stays as typed. The kept number follows to the new text before
        // the setter runs, because the setter's signals can cause readings that look it up.
        const auto convert = [&](const QString &before, std::optional<KeptNumber> &kept, auto setter) {
            const auto bar = tankPressureIn(before, from.imperial);
            if (!bar) return;
            const QString after = tankPressureText(*bar, to.imperial);
            if (kept) kept->follow(before, after);
            (tank.*setter)(after);
        };
        convert(tank.startText(), tank.keptStart, &TankDraft::setStartText);
        convert(tank.endText(), tank.keptEnd, &TankDraft::setEndText);
        convert(tank.workText(), tank.keptWork, &TankDraft::setWorkText);
    }
    // Signals sent during the loop may be answered from a mix of old and new texts; this last
    // refresh has the lines read again once the conversion is complete.
    refreshDerived();
}

// Passing no mean depth leaves the maximum depth as the only one to calculate with.
DiveGasUsage DiveTanksSection::gasUsage(bool atMeanDepth) const {
    return diveGasUsage(m_durationS, m_maxDepthM, atMeanDepth ? m_meanDepthM : std::nullopt, tankReadings());
}

QString DiveTanksSection::modDepthText(double metres) const {
    if (context().imperial) {
        const double feet = std::floor(metres * kFeetPerMetre + 1e-9);
        return formatInputDecimal(feet, 0) + QStringLiteral(" ft");
    }
    const double shown = std::floor(metres * 10.0 + 1e-9) / 10.0;
    return formatInputDecimal(shown, 1) + QStringLiteral(" m");
}

QString DiveTanksSection::depthText() const {
    if (!m_maxDepthM) return {};
    const bool imperial = context().imperial;
    return formatInputNumber(metersToDisplay(imperial, *m_maxDepthM), 1) + QLatin1Char(' ') +
           depthUnit(imperial);
}

// Any level other than "limit" gets the second colour, including the empty one, so a view has to
// test the level or text to know whether there is a warning.
QColor DiveTanksSection::warningColour(const QString &level) const {
    return QColor::fromRgba(level == QLatin1String("limit") ? 0xFFE5484D : 0xFFF59E0B);
}

QString DiveTanksSection::pressureUnit() const {
    return context().imperial ? QStringLiteral("psi") : QStringLiteral("bar");
}

QString DiveTanksSection::volumeUnit() const {
    return context().imperial ? QStringLiteral("cf") : QStringLiteral("L");
}

QString DiveTanksSection::airUsageLine() const {
    const auto usage = gasUsage(professional());
    // Usage is computed in litres and scaled just for display: 15 L/min reads as 0.53 cf/min.
    const double factor = context().imperial ? kTankCubicFeetPerLiter : 1.0;
    const QString unit = volumeUnit();
    const QString used = usage.freeLiters
                             ? formatInputDecimal(*usage.freeLiters * factor, 0) + QLatin1Char(' ') + unit
                             : kMissingValue;
    const QString rate = usage.litersPerMinute ? tankTwoDecimals(*usage.litersPerMinute * factor) +
                                                     QLatin1Char(' ') + unit + QStringLiteral("/min")
                                               : kMissingValue;
    return l10n::t("airUsage") + QStringLiteral(": ") + used + QStringLiteral("   ·   ") + rate;
}

QString DiveTanksSection::sacLine() const {
    const auto usage = gasUsage(professional());
    const double factor = context().imperial ? kTankCubicFeetPerLiter : 1.0;
    const QString sac = usage.sacLitersPerMinute
                            ? tankTwoDecimals(*usage.sacLitersPerMinute * factor) + QLatin1Char(' ') +
                                  volumeUnit() + QStringLiteral("/min")
                            : kMissingValue;
    return l10n::t("sac") + QStringLiteral(": ") + sac;
}

QString DiveTanksSection::usageHint() const {
    return gasUsage(professional()).sacAtMeanDepth ? l10n::t("gasUsageHintMean") : l10n::t("gasUsageHintMax");
}

// What a tank's card shows; the section knows the depth, the units and the level.

QString TankDraft::eanLine() const {
    return QStringLiteral("EANx: EAN") + formatO2Percent(o2Percent().value_or(21.0));
}

QString TankDraft::modLine() const {
    const auto p = o2Percent();
    // Zero would be divided by below, and a missing percentage has no depth limit to show.
    if (!p || *p <= 0) return {};
    // Inverts the ppO2 formula to get the depth at which a given ppO2 is reached: for 32 % and
    // 1.4, (1.4 / 0.32 - 1) × 10 = 33.75 m. Oxygen texts above 140 % would give a negative depth,
    // hence the floor at 0.
    const auto mod = [&](double ppo2) { return std::max(0.0, (ppo2 / (*p / 100.0) - 1.0) * 10.0); };
    return QStringLiteral("MOD: ") + m_section->modDepthText(mod(1.4)) + QStringLiteral(" (ppO₂ ") +
           formatInputDecimal(1.4, 1) + QStringLiteral(")  ·  ") + m_section->modDepthText(mod(1.6)) +
           QStringLiteral(" (ppO₂ ") + formatInputDecimal(1.6, 1) + QStringLiteral(", ") +
           l10n::t("modDeco") + QLatin1Char(')');
}

namespace {

// The view's name of a warning's level: "limit", "high", or none.
QString tankWarningLevel(Ppo2Warning warning) {
    switch (warning) {
    case Ppo2Warning::aboveLimit:
        return QStringLiteral("limit");
    case Ppo2Warning::aboveRecommended:
        return QStringLiteral("high");
    case Ppo2Warning::none:
        break;
    }
    return {};
}

} // namespace

QString TankDraft::modWarning() const {
    const auto p = o2Percent();
    const auto depth = m_section->maxDepthM();
    if (!p || *p <= 0 || !depth) return {};
    return tankWarningLevel(modWarningFor(*p, *depth));
}

QString TankDraft::modWarningText() const {
    const QString level = modWarning();
    if (level.isEmpty()) return {};
    // Both values can be dereferenced here, because modWarning() returns an empty level when
    // either is missing.
    const double p = *o2Percent();
    const double depth = *m_section->maxDepthM();
    const bool limit = level == QLatin1String("limit");
    // The level picks the cap named in the text. With "high", 36 % at 33 m gives a limit of 28.8 m
    // for 1.4 and an actual ppO2 of 1.55.
    const double ppo2Cap = limit ? 1.6 : 1.4;
    const double mod = std::max(0.0, (ppo2Cap / (p / 100.0) - 1.0) * 10.0);
    const double actual = p / 100.0 * (depth / 10.0 + 1.0);
    const CopyArgs args{{QStringLiteral("depth"), m_section->depthText()},
                        {QStringLiteral("mod"), m_section->modDepthText(mod)},
                        {QStringLiteral("ppo2"), formatInputDecimal(ppo2Cap, 1)},
                        {QStringLiteral("actual"), tankTwoDecimals(actual)}};
    return limit ? l10n::t("modWarnLimit", args) : l10n::t("modWarnHigh", args);
}

namespace {

// Returns the ppO2 worth its own warning. With a usable oxygen percentage, a value the program
// computed is dropped, as the depth warning already covers that case. Without one, the typed ppO2
// is the sole thing to judge and is returned as it is.
std::optional<double> tankTypedPpo2(const TankDraft &tank, const DiveTanksSection &section) {
    const auto typed = parseLocaleNumber(tank.ppo2Text());
    if (!typed) return std::nullopt;
    const auto p = tank.o2Percent();
    if (p && *p > 0) {
        if (!tank.ppo2Fixed()) return std::nullopt;
        if (section.maxDepthM()) {
            const auto computed = section.computedPpo2(tank);
            // The tolerance is slightly over half of the last shown digit, so a typed copy of the
            // computed value counts as equal: 32 % at 33 m gives 1.376, and a typed 1.38 differs
            // by just 0.004.
            if (computed && std::abs(*typed - *computed) < 0.0051) return std::nullopt;
        }
    }
    return typed;
}

std::optional<int> tankBestMix(std::optional<double> depthM) {
    if (!depthM || *depthM < 0) return std::nullopt;
    // The richest whole percentage that stays within 1.4 at this depth: 1.4 / 4 at 30 m gives 35.
    // The small addition keeps floating-point error from turning that into 34.
    int best = int(std::floor(1.4 / (*depthM / 10.0 + 1.0) * 100.0 + 1e-9));
    // Below 21 there is no enriched mix to offer, as at 60 m where the result is 20. Near the
    // surface the formula exceeds 100, so it is capped.
    if (best < 21) return std::nullopt;
    return std::min(best, 100);
}

} // namespace

QColor TankDraft::modWarningColour() const {
    return m_section->warningColour(modWarning());
}

QColor TankDraft::ppo2WarningColour() const {
    return m_section->warningColour(ppo2Warning());
}

QString TankDraft::ppo2Warning() const {
    const auto typed = tankTypedPpo2(*this, *m_section);
    return tankWarningLevel(ppo2WarningFor(typed));
}

QString TankDraft::ppo2WarningText() const {
    const QString level = ppo2Warning();
    if (level.isEmpty()) return {};
    // A non-empty level implies a value, since the level was derived from this same call.
    const double typed = *tankTypedPpo2(*this, *m_section);
    const bool limit = level == QLatin1String("limit");
    const QString rule = limit
                             ? l10n::t("ppo2WarnLimit", {{QStringLiteral("max"), formatInputDecimal(1.6, 1)}})
                             : l10n::t("ppo2WarnHigh", {{QStringLiteral("max"), formatInputDecimal(1.4, 1)}});
    return QStringLiteral("ppO₂ ") + tankTwoDecimals(typed) + QStringLiteral(" bar: ") + rule;
}

QString TankDraft::bestMixText() const {
    const auto best = tankBestMix(m_section->maxDepthM());
    if (!best) return {};
    return l10n::t("modBestMix", {{QStringLiteral("depth"), m_section->depthText()},
                                  {QStringLiteral("mix"), QStringLiteral("EAN%1").arg(*best)},
                                  {QStringLiteral("ppo2"), formatInputDecimal(1.4, 1)}});
}

bool TankDraft::bestMixApplicable() const {
    const auto best = tankBestMix(m_section->maxDepthM());
    if (!best) return false;
    const auto p = o2Percent();
    // False once the field already holds the best mix; text that is no number still allows
    // applying it.
    return !p || std::abs(*p - *best) > 1e-9;
}

void TankDraft::applyBestMix() {
    // Goes through setO2Text(), so a ppO2 that is not pinned follows on a nitrox tank just as
    // after typing.
    if (const auto best = tankBestMix(m_section->maxDepthM())) setO2Text(formatO2Percent(*best));
}

// Computed from the shown texts at the professional level. Parts without a result are left out of
// the line, so a tank with pressures but no size can still show the pressure used.
QString TankDraft::consumptionLine() const {
    if (!m_section->professional()) return {};
    TankReading reading;
    reading.liters = m_section->tankSizeLiters(*this);
    reading.startBar = m_section->parsePressure(m_start);
    reading.endBar = m_section->parsePressure(m_end);
    reading.o2Fraction = m_section->tankO2Fraction(*this);
    const auto use = tankConsumption(reading, m_section->durationS());
    if (!use) return {};
    const bool imperial = m_section->context().imperial;
    const double pf = imperial ? kTankPsiPerBar : 1.0;
    const double vf = imperial ? kTankCubicFeetPerLiter : 1.0;
    const QString pu = m_section->pressureUnit();
    const QString vu = m_section->volumeUnit();
    QString line = l10n::t("tankUse") + QStringLiteral(": ") + formatInputDecimal(use->barUsed * pf, 0) +
                   QLatin1Char(' ') + pu;
    if (use->liters > 0)
        line += QStringLiteral("  ·  ") + formatInputDecimal(use->liters * vf, 1) + QLatin1Char(' ') + vu;
    if (use->barPerMinute)
        line += QStringLiteral("  ·  ") + tankTwoDecimals(*use->barPerMinute * pf) + QLatin1Char(' ') + pu +
                QStringLiteral("/min");
    if (use->litersPerMinute)
        line += QStringLiteral("  ·  ") + tankTwoDecimals(*use->litersPerMinute * vf) + QLatin1Char(' ') +
                vu + QStringLiteral("/min");
    return line;
}
