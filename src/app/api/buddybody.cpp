/*
 * Turns the fields of a buddy card into the JSON object sent to the service. Optional texts are
 * trimmed and blank ones become null; the name is trimmed too, but a blank one stays an empty
 * text.
 */
#include "api/buddybody.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"

namespace {

Json textOrNull(const std::optional<QString> &value) {
    const QString trimmed = value.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : json::from(trimmed);
}

} // namespace

Json buddyBody(const BuddyFields &b) {
    Json j = Json::object();
    j["name"] = json::from(b.name.trimmed());
    j["email"] = textOrNull(b.email);
    j["phone"] = textOrNull(b.phone);
    j["phone_work"] = textOrNull(b.phoneWork);
    j["certification"] = textOrNull(b.certification);
    j["cert_number"] = textOrNull(b.certNumber);
    j["professional_agency"] = textOrNull(b.professionalAgency);
    j["address"] = textOrNull(b.address);
    j["city"] = textOrNull(b.city);
    j["country"] = textOrNull(b.country);
    j["website"] = textOrNull(b.website);
    // Padded to fixed widths, so 4 March 1985 becomes "1985-03-04". An unset or invalid date goes
    // out as null.
    j["birthday"] = b.birthday && b.birthday->isValid()
                        ? json::from(QStringLiteral("%1-%2-%3")
                                         .arg(b.birthday->year(), 4, 10, QLatin1Char('0'))
                                         .arg(b.birthday->month(), 2, 10, QLatin1Char('0'))
                                         .arg(b.birthday->day(), 2, 10, QLatin1Char('0')))
                        : Json(nullptr);
    j["sex"] = textOrNull(b.sex);
    return j;
}
