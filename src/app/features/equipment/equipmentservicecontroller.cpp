/*
 * Keeps the service interval as raw text between the editor's fields and the JSON that is saved. A
 * stored item fills the texts once at construction, the setters then take over whatever is typed,
 * and numbers arise only when the texts are checked or written out. Writing out turns unparsable
 * text into null exactly like an empty field, so validate() has to run before toJson() to tell the
 * two apart.
 */
#include "features/equipment/equipmentservicecontroller.h"

#include "api/json/jsonfull.h"

namespace {

std::optional<qint64> wholeNumber(const QString &text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

Json orNull(const std::optional<qint64> &v) {
    return v ? Json(*v) : Json(nullptr);
}

// Empty text passes because an interval is optional. For 1 to 120, "120" passes while "0", "121"
// and "6.5" fail, the last because it does not parse as a whole number.
bool inRange(const QString &text, qint64 low, qint64 high) {
    if (text.trimmed().isEmpty()) return true;
    const auto v = wholeNumber(text);
    return v && *v >= low && *v <= high;
}

} // namespace

EquipmentServiceController::EquipmentServiceController(const std::optional<EquipmentItem> &item, QObject *parent)
    : QObject(parent) {
    if (!item) return;
    if (item->serviceEveryMonths) m_months = QString::number(*item->serviceEveryMonths);
    if (item->serviceEveryDives) m_dives = QString::number(*item->serviceEveryDives);
    m_reminderOff = item->serviceReminderOff;
}

void EquipmentServiceController::setEveryMonths(const QString &text) {
    if (text == m_months) return;
    m_months = text;
    emit changed();
}

void EquipmentServiceController::setEveryDives(const QString &text) {
    if (text == m_dives) return;
    m_dives = text;
    emit changed();
}

void EquipmentServiceController::setReminderOff(bool off) {
    if (off == m_reminderOff) return;
    m_reminderOff = off;
    emit changed();
}

Json EquipmentServiceController::toJson() const {
    Json out = Json::object();
    out["service_every_months"] = orNull(wholeNumber(m_months));
    out["service_every_dives"] = orNull(wholeNumber(m_dives));
    out["service_reminder_off"] = m_reminderOff;
    return out;
}

std::optional<QString> EquipmentServiceController::validate() const {
    if (!inRange(m_months, 1, 120)) return QStringLiteral("gearServiceMonthsInvalid");
    if (!inRange(m_dives, 1, 10000)) return QStringLiteral("gearServiceDivesInvalid");
    return std::nullopt;
}
