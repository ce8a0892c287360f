/*
 * Holds one tank's texts, material and gas while they are edited and reports changes to its
 * section. A setter ignores an equal value, otherwise stores it, emits changed() and calls
 * tankEdited(), after which the section has the derived lines read again. The oxygen text and the
 * gas pass true there, so the section may recompute the ppO2 and hand it back through writePpo2().
 */
#include "features/dive_edit/sections/gear/tankdraft.h"

#include "data/numberformat.h"
#include "data/oxygenformat.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "l10n/uicopy.h"

TankDraft::TankDraft(int position, DiveTanksSection *section)
    : QObject(section)
    , m_position(position)
    , m_section(section) {}

QColor TankDraft::accent() const {
    static const QRgb colours[] = {0xFF14B8A6, 0xFF1D4E89, 0xFFD97706};
    // Positions outside 0 to 2 are clamped, so the table is not read past its ends.
    return QColor::fromRgba(colours[qBound(0, m_position, 2)]);
}

QString TankDraft::title() const {
    if (m_position == 2) return l10n::t("tankD");
    return l10n::t("tankN", {{QStringLiteral("n"), QString::number(m_position + 1)}});
}

QString TankDraft::subtitle() const {
    if (m_position == 2) return l10n::t("tankSecondary");
    return l10n::t("tankMain", {{QStringLiteral("n"), QString::number(m_position + 1)}});
}

void TankDraft::edited() {
    Q_EMIT changed();
    m_section->tankEdited(*this, false);
}

void TankDraft::setSizeText(const QString &text) {
    if (text == m_size) return;
    m_size = text;
    edited();
}

void TankDraft::setStartText(const QString &text) {
    if (text == m_start) return;
    m_start = text;
    // A changed text lifts the mark, number or not, until refusal() checks again. Clearing it
    // before edited() lets one changed() cover both.
    if (m_invalidField == QLatin1String("start")) m_invalidField.clear();
    edited();
}

void TankDraft::setEndText(const QString &text) {
    if (text == m_end) return;
    m_end = text;
    if (m_invalidField == QLatin1String("end")) m_invalidField.clear();
    edited();
}

void TankDraft::setWorkText(const QString &text) {
    if (text == m_work) return;
    m_work = text;
    if (m_invalidField == QLatin1String("work")) m_invalidField.clear();
    edited();
}

void TankDraft::setDescriptionText(const QString &text) {
    if (text == m_description) return;
    m_description = text;
    edited();
}

void TankDraft::setO2Text(const QString &text) {
    if (text == m_o2) return;
    m_o2 = text;
    Q_EMIT changed();
    m_section->tankEdited(*this, true);
}

// An equal text returns early and pins nothing. The flag is set before edited(), so whoever
// answers the signals already sees the value as pinned.
void TankDraft::typePpo2(const QString &text) {
    if (text == m_ppo2) return;
    m_ppo2 = text;
    m_ppo2Fixed = true;
    edited();
}

// Does not go through edited(), because the section calls this from within tankEdited().
void TankDraft::writePpo2(const QString &text) {
    if (text == m_ppo2) return;
    m_ppo2 = text;
    Q_EMIT changed();
    Q_EMIT derivedChanged();
}

void TankDraft::setPpo2Fixed(bool fixed) {
    if (fixed == m_ppo2Fixed) return;
    m_ppo2Fixed = fixed;
    Q_EMIT changed();
}

void TankDraft::setInvalidField(const QString &field) {
    if (field == m_invalidField) return;
    m_invalidField = field;
    Q_EMIT changed();
}

void TankDraft::setMaterial(const QString &material) {
    if (material == m_material) return;
    m_material = material;
    edited();
}

void TankDraft::setGas(const QString &gas) {
    if (gas == m_gas) return;
    m_gas = gas;
    Q_EMIT changed();
    m_section->tankEdited(*this, true);
}

std::optional<double> TankDraft::o2Percent() const {
    const auto value = parseLocaleNumber(m_o2);
    if (!value) return std::nullopt;
    return roundO2Percent(*value);
}

// Decides whether writeDraft() sends the tank. Nitrox counts even with blank fields; a work
// pressure or description alone does not.
bool TankDraft::hasInput() const {
    return !m_size.trimmed().isEmpty() || !m_start.trimmed().isEmpty() || !m_end.trimmed().isEmpty() ||
           m_gas == QLatin1String("nitrox");
}
