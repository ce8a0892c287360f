/*
 * Turns an equipment item into editable texts and back into the JSON fields of its category. The
 * constructor fills the texts once from the item, the setters signal changed() when a value really
 * differs, and toJson() parses the texts again when the form is read. Bad input is not reported
 * here: a number that cannot be used comes out as null, or as 0 for the dive count.
 */
#include "features/equipment/equipmentdetailscontroller.h"

#include "features/equipment/equipmentformat.h"

#include "api/json/jsonfull.h"

using OJson = Json;

namespace {

OJson textOrNull(const QString &v) { return v.isEmpty() ? OJson(nullptr) : OJson(v.toStdString()); }

// Zero and negative numbers become null just like unreadable text, so the result is a number above
// 0 or null.
OJson positiveOrNull(const QString &text) {
    const auto v = parseEquipmentNumber(text);
    return v && *v > 0 ? OJson(*v) : OJson(nullptr);
}

} // namespace

EquipmentDetailsController::EquipmentDetailsController(const std::optional<EquipmentItem> &item, QObject *parent)
    : QObject(parent) {
    if (!item) return;
    m_category = item->category.value_or(QString());
    m_serial = item->serial.value_or(QString());
    m_size = formatEquipmentNumber(item->cylSizeL);
    m_pressure = formatEquipmentNumber(item->cylWorkPressureBar);
    m_material = item->cylMaterial.value_or(QString());
    if (item->cylO2) {
        m_storedO2 = item->cylO2;
        m_oxygen = formatEquipmentNumber(oxygenPercent(*item->cylO2));
        m_shownO2 = m_oxygen;
    }
    // The form has no setter for helium; the stored fraction passes unchanged into the mix that
    // toJson() writes.
    m_helium = item->cylHe.value_or(0);
    m_suitType = item->suitType.value_or(QString());
    m_thickness = item->suitThickness.value_or(QString());
    m_retired = item->retiredAt.has_value();
    if (item->diveCountOffset > 0) m_offset = QString::number(item->diveCountOffset);
}

QStringList EquipmentDetailsController::categories() {
    return {QStringLiteral("cylinder"), QStringLiteral("suit"),      QStringLiteral("computer"),
            QStringLiteral("bcd"),      QStringLiteral("regulator"), QStringLiteral("fins"),
            QStringLiteral("mask"),     QStringLiteral("light"),     QStringLiteral("camera"),
            QStringLiteral("other")};
}

// Built by walking categories(), so an index means the same category in both lists.
QStringList EquipmentDetailsController::categoryKeys() {
    QStringList keys;
    for (const QString &c : categories())
        keys << equipmentCategoryCopyKey(c);
    return keys;
}

QStringList EquipmentDetailsController::materials() {
    return {QStringLiteral("steel"), QStringLiteral("aluminium"), QStringLiteral("carbon"), QStringLiteral("other")};
}

QStringList EquipmentDetailsController::suitTypes() {
    return {QStringLiteral("wet"), QStringLiteral("dry"), QStringLiteral("shorty"), QStringLiteral("semidry")};
}

QStringList EquipmentDetailsController::thicknesses() {
    return {QStringLiteral("Diveskin"), QStringLiteral("0.5 mm"), QStringLiteral("1 mm"),  QStringLiteral("1.5 mm"),
            QStringLiteral("2 mm"),     QStringLiteral("3 mm"),   QStringLiteral("5 mm"),  QStringLiteral("7 mm"),
            QStringLiteral("9 mm"),     QStringLiteral("12 mm"),  QStringLiteral("15 mm"), QStringLiteral("17 mm"),
            QStringLiteral("18 mm"),    QStringLiteral("21 mm"),  QStringLiteral("23 mm")};
}

void EquipmentDetailsController::assign(QString &field, const QString &value) {
    if (field == value) return;
    field = value;
    emit changed();
}

void EquipmentDetailsController::setRetired(bool v) {
    if (v == m_retired) return;
    m_retired = v;
    emit changed();
}

OJson EquipmentDetailsController::toJson() const {
    // Changing the category leaves the other texts in place and merely keeps them out of the JSON,
    // so switching back before saving brings them back.
    const bool cylinder = m_category == QLatin1String("cylinder");
    const bool suit = m_category == QLatin1String("suit");
    OJson out = OJson::object();
    out["category"] = textOrNull(m_category);
    out["serial"] = textOrNull(m_serial.trimmed());
    out["cyl_size_l"] = cylinder ? positiveOrNull(m_size) : OJson(nullptr);
    out["cyl_work_pressure_bar"] = cylinder ? positiveOrNull(m_pressure) : OJson(nullptr);
    out["cyl_material"] = cylinder ? textOrNull(m_material) : OJson(nullptr);
    OJson gasmix(nullptr);
    if (cylinder) {
        if (m_storedO2 && m_oxygen == m_shownO2 && *m_storedO2 > 0 && *m_storedO2 <= 1) {
            gasmix = {{"o2", *m_storedO2}, {"he", m_helium}};
        } else if (const auto o2 = parseEquipmentNumber(m_oxygen); o2 && *o2 > 0 && *o2 <= 100) {
            // Typed oxygen is a percentage, the JSON holds a fraction: "32" becomes 0.32. Text
            // that is empty, unreadable, 0 or above 100 leaves the whole mix null, helium
            // included.
            gasmix = {{"o2", *o2 / 100.0}, {"he", m_helium}};
        }
    }
    out["cyl_gasmix"] = gasmix;
    out["suit_type"] = suit ? textOrNull(m_suitType) : OJson(nullptr);
    out["suit_thickness"] = suit ? textOrNull(m_thickness) : OJson(nullptr);
    out["retired"] = m_retired;
    qint64 offset = 0;
    bool ok = false;
    // The parse fails on empty text, letters and numbers too large for 64 bits, and the offset
    // then stays 0. " 12 " gives 12, "-3" gives 0.
    const qint64 typed = m_offset.trimmed().toLongLong(&ok);
    if (ok && typed > 0) offset = typed;
    out["dive_count_offset"] = offset;
    return out;
}
