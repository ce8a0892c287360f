/*
 * Holds one extra person of the dive's party and turns that person into a buddy id when the dive
 * is saved. The role picks the words the slot shows. Typed details stay raw in the fields until
 * ensureCreated trims and checks them for the request. A buddy id that is already set ends that
 * path at once, so the slot asks the service at most once for each person it keeps.
 */
#include "features/dive_edit/sections/people/partyslot.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "l10n/uicopy.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

std::optional<QString> slotEmailValue(const QString &text) {
    static const QRegularExpression address(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    const QString trimmed = text.trimmed();
    if (!address.match(trimmed).hasMatch()) return std::nullopt;
    return trimmed;
}

std::optional<QString> nonBlank(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

PartySlot::PartySlot(QString role, QString label, QString newLabel, QObject *parent)
    : QObject(parent)
    , role(std::move(role))
    , label(std::move(label))
    , newLabel(std::move(newLabel)) {}

namespace {

// The copy keys of a slot's field label and create row, by role.
std::pair<const char *, const char *> slotLabelKeys(const QString &role) {
    if (role == QLatin1String("divemaster")) return {"validationDmLabel", "diveNewDm"};
    if (role == QLatin1String("instructor")) return {"validationInstructorLabel", "diveNewInstructor"};
    return {"diveSecondBuddy", "diveNewBuddy"};
}

} // namespace

QList<PartySlot *> PartySlot::editorSlots(QObject *parent) {
    QList<PartySlot *> made;
    for (const char *role : {"buddy", "divemaster", "instructor"}) {
        // Made with empty words because relabel derives both from the role, the same way as after
        // a change of language. The parent owns the slots.
        auto *partySlot = new PartySlot(QString::fromLatin1(role), QString(), QString(), parent);
        partySlot->relabel();
        made << partySlot;
    }
    return made;
}

void PartySlot::relabel() {
    const auto [labelKey, newLabelKey] = slotLabelKeys(role);
    label = UiCopy::t(QString::fromLatin1(labelKey));
    newLabel = UiCopy::t(QString::fromLatin1(newLabelKey));
}

// Leaves buddyId and hits alone as well as the name, so a caller that drops the chosen buddy
// resets the id itself.
void PartySlot::clearExtras() {
    displayNameField.clear();
    emailField.clear();
    cityField.clear();
    countryField.clear();
    certificationField.clear();
    certNumberField.clear();
    agencyField.clear();
    countryCode.reset();
    countryChoices.clear();
    showExtras = false;
    photoBytes.reset();
    photoName = QStringLiteral("avatar.jpg");
    photoMime = QStringLiteral("image/jpeg");
}

QCoro::Task<std::optional<QString>> PartySlot::ensureCreated(HttpPelarvindeApi &api, QString accessToken) {
    if (buddyId) {
        // A copy: GCC 12 moves out of a member named in co_return.
        const std::optional<QString> chosen = buddyId;
        co_return chosen;
    }
    BuddyFields fields;
    fields.name = nameField.trimmed();
    // The slot's own name field decides whether there is a person at all; details without it
    // create nobody.
    if (fields.name.isEmpty()) co_return std::nullopt;
    // A filled display name wins over the slot's name: "Ann" with "Ann Berg" is created as "Ann
    // Berg".
    if (const auto full = nonBlank(displayNameField)) fields.name = *full;
    fields.email = slotEmailValue(emailField);
    fields.city = nonBlank(cityField);
    // The chosen code comes first, then a code found from the typed text, and last the typed text
    // as it stands.
    if (countryCode) {
        fields.country = countryCode;
    } else if (const WorldCountry *country = countryFromStored(countryField)) {
        fields.country = country->code;
    } else {
        fields.country = nonBlank(countryField);
    }
    fields.certification = nonBlank(certificationField);
    fields.certNumber = nonBlank(certNumberField);
    fields.professionalAgency = nonBlank(agencyField);

    // The slot can be destroyed while the service answers. The guard then skips keeping the id,
    // and the caller still gets it.
    QPointer<PartySlot> self(this);
    const NamedEntity created = co_await api.createBuddy(accessToken, fields);
    if (self) self->buddyId = created.id;
    co_return created.id;
}
