/*
 * Keeps the further people of a dive, one PartySlot per role, and shows them as rows of a keyed
 * model. Typing, choosing, card import and photo picks change a slot, and touch() then rebuilds
 * the rows from the slots. Hits, buddy cards and avatars come from the buddy section, which may be
 * absent. On a save, prepareWrite() creates the new people and uploads photos, and has to finish
 * before writeDraft(), which takes just the slots that have an id. Code that resumes after a wait
 * finds its slot again by index or checks a ticket first.
 */
#include "features/dive_edit/sections/people/partysection.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/choicelists.h"
#include "features/dive_edit/sections/people/partyslot.h"
#include "location/contactchecks.h"
#include "media/mediapick.h"
#include "platform/detached.h"

#include <QVariantMap>

namespace {

// Feeds the "professional" value of a row; a slot with another role is a plain companion.
bool partyRoleIsProfessional(const QString &role) {
    return role == QLatin1String("divemaster") || role == QLatin1String("instructor");
}

} // namespace

// The model tells rows apart by "role", so two slots must not share one. The names listed here
// have to match the keys slotMaps() fills in. A change of cards or links in the buddy section
// rebuilds the rows, since hits and avatars are drawn from there.
DivePartySection::DivePartySection(DiveEditorServices services, DiveBuddySection *buddy, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_buddy(buddy)
    , m_slots(PartySlot::editorSlots(this))
    , m_slotModel("role", {"role", "label", "newLabel", "query", "chosen", "creating", "hits", "name", "email",
                           "city", "country", "countryChoices", "cert", "certChoices", "agency", "agencyChoices",
                           "memberId", "professional", "photoPicked", "avatar", "photoEnabled",
                           "cardOffered"}) {
    if (buddy) connect(buddy, &DiveBuddySection::buddyDataChanged, this, &DivePartySection::touch);
    touch();
}

// The rows are a copy of the slots, so a change to a slot shows once this has run. The model is
// set before changed() goes out, so whoever listens reads the new rows.
void DivePartySection::touch() {
    m_slotModel.setRows(slotMaps());
    Q_EMIT changed();
}

void DivePartySection::retranslate() {
    for (PartySlot *partySlot : std::as_const(m_slots)) {
        partySlot->relabel();
        // The hits name linked accounts and the choices countries in the bound language.
        if (m_buddy && !partySlot->hits.isEmpty()) partySlot->hits = m_buddy->hitsFromFiches(partySlot->nameField);
        if (!partySlot->countryChoices.isEmpty()) partySlot->countryChoices = countryChoicesFor(partySlot->countryField);
    }
    touch();
}

// Read from the session at each call rather than kept, so an action starts with the token of that
// moment. None when no session source was given.
std::optional<QString> DivePartySection::token() const {
    if (!m_services.session) return std::nullopt;
    return m_services.session().accessToken;
}

// Null for an index outside the slots. Callers pass indexes from the interface or from before a
// wait, so each one tests the result.
PartySlot *DivePartySection::slotAt(int slot) const {
    if (slot < 0 || slot >= m_slots.size()) return nullptr;
    return m_slots.at(slot);
}

void DivePartySection::levelChanged(const DiveEditorContext &context) {
    m_context = context;
    touch();
}

void DivePartySection::setContext(const DiveEditorContext &context) {
    m_context = context;
    touch();
}

// ---- the editor's contract ----

void DivePartySection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    // Fills the slots from the stored dive. A name is looked for in the party members first, then
    // in the name list of the dive, then among the buddy cards; an id found nowhere gets an empty
    // name.
    m_context = context;
    const DiveDetail detail = DiveDetail::fromJson(dive);
    const auto nameOf = [this, &detail](const std::optional<QString> &id) {
        if (!id) return QString();
        for (const PartyMember &member : detail.party)
            if (member.buddyId == *id && !member.name.isEmpty()) return member.name;
        // Names and ids are paired by position: the id at index 1 takes the name at index 1. The
        // name list may be shorter, hence the bound check.
        const int index = detail.buddyIds.indexOf(*id);
        if (index >= 0 && index < detail.buddyNames.size()) return detail.buddyNames.at(index);
        if (m_buddy)
            if (const auto fiche = m_buddy->ficheFor(id)) return fiche->name;
        return QString();
    };
    // The order here must be that of the slots: second companion, divemaster, instructor. The
    // first entry of buddyIds is left out, as the main buddy has a section of its own. With
    // buddyIds of "b1" and "b2", slot 0 gets "b2"; with "b1" alone it stays empty.
    const std::optional<QString> ids[3] = {
        detail.buddyIds.size() > 1 ? std::optional<QString>(detail.buddyIds.at(1)) : std::nullopt,
        detail.divemasterId, detail.instructorId};
    // The slots the diver changed on an earlier copy stay as the diver left them.
    const bool keepSlots = context.editedKeys.contains(QStringLiteral("party"));
    for (int i = 0; i < 3 && i < m_slots.size() && !keepSlots; ++i) {
        PartySlot *partySlot = m_slots.at(i);
        partySlot->clearExtras();
        partySlot->buddyId = ids[i];
        partySlot->hits.clear();
        // While this flag is set onSlotText() ignores what it is told. Without it, a text field
        // echoing the new name could count as typing and drop the id just set.
        partySlot->syncingName = true;
        partySlot->nameField = nameOf(ids[i]);
        partySlot->syncingName = false;
    }
    // Gathered from the dive even when the slots keep the diver's changes, so these ids describe
    // the stored party and not the one on screen.
    m_storedPartyIds.clear();
    for (const QString &id : detail.buddyIds)
        m_storedPartyIds.insert(id);
    if (detail.divemasterId) m_storedPartyIds.insert(*detail.divemasterId);
    if (detail.instructorId) m_storedPartyIds.insert(*detail.instructorId);
    for (const PartyMember &member : detail.party)
        if (!member.buddyId.isEmpty()) m_storedPartyIds.insert(member.buddyId);
    m_members = detail.party;
    touch();
}

// A typed name counts as much as a chosen person, even before anyone is created for it; a name of
// blanks does not.
bool DivePartySection::namesCompanion() const {
    for (const PartySlot *slot : m_slots)
        if (slot->buddyId || !slot->nameField.trimmed().isEmpty()) return true;
    return false;
}

// One text for the whole party, so that a change in a slot's id, name or photo size shows as a
// difference. A divemaster "b7" named Ann without a photo gives "divemaster:b7:Ann:null", and the
// slots are joined by "|".
void DivePartySection::addSnapshot(QMap<QString, QString> &snapshot) const {
    QStringList parts;
    for (const PartySlot *partySlot : m_slots)
        parts << partySlot->role + QLatin1Char(':') + partySlot->buddyId.value_or(QString()) +
                     QLatin1Char(':') + partySlot->nameField.trimmed() + QLatin1Char(':') +
                     (partySlot->photoBytes ? QString::number(partySlot->photoBytes->size())
                                            : QStringLiteral("null"));
    snapshot.insert(QStringLiteral("party"), parts.join(QLatin1Char('|')));
}

void DivePartySection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    // At "basic" a new dive has no party; a stored one keeps the people it had chosen.
    if (context.logLevel == QLatin1String("basic") && !context.stored) return;
    // A slot without an id adds nothing, so a typed name that was neither chosen nor created is
    // not written. The companion goes behind the ids already in the draft, and one who is there
    // already is not listed twice.
    for (const PartySlot *partySlot : m_slots) {
        if (!partySlot->buddyId || partySlot->buddyId->isEmpty()) continue;
        if (partySlot->role == QLatin1String("divemaster"))
            draft.divemasterId = partySlot->buddyId;
        else if (partySlot->role == QLatin1String("instructor"))
            draft.instructorId = partySlot->buddyId;
        else if (!draft.buddyIds.contains(*partySlot->buddyId))
            draft.buddyIds << *partySlot->buddyId;
    }
}

// The email is checked just for slots whose new-person form is open, as the other slots have no
// form to correct it in. The first slot with an error decides the text.
std::optional<QString> DivePartySection::refusal(const DiveEditorContext &context) const {
    if (context.logLevel == QLatin1String("basic")) return std::nullopt;
    for (const PartySlot *partySlot : m_slots)
        if (partySlot->showExtras)
            if (auto error = optionalEmailError(partySlot->emailField)) return error;
    return std::nullopt;
}

QCoro::Task<> DivePartySection::prepareWrite(DiveEditorContext context) {
    if (context.logLevel == QLatin1String("basic") || !m_services.api) co_return;
    const auto accessToken = token();
    if (!accessToken) co_return;
    // Failures pass on to the save, so the writes are awaited as they are, under one
    // ticket for the run; the slots are the section's own and go only with it.
    const Ticket run = beginAction();
    // The loop walks its own copy of the list, so a change to the member during a wait cannot
    // disturb it. The copy holds pointers only, which is why the ticket is tested after each wait
    // before a slot is touched again.
    const QList<PartySlot *> slotList = m_slots;
    for (PartySlot *partySlot : slotList) {
        // The slot keeps the id of a person it created, so a later save reuses it.
        const auto id = co_await partySlot->ensureCreated(*m_services.api, *accessToken);
        if (!run.alive()) co_return;
        // No id means the slot has nobody to give a photo to.
        if (!id) continue;
        std::optional<PartyPhoto> photo;
        if (partySlot->photoBytes)
            photo = PartyPhoto{*partySlot->photoBytes, partySlot->photoName, partySlot->photoMime};
        co_await uploadPartyAvatar(m_services, *id, photo, partySlot->nameField.trimmed());
        if (!run.alive()) co_return;
        // Dropped once the upload returned, so a later save does not send it again. A failure that
        // passes on leaves before this line, and the photo stays for the next try.
        if (photo) partySlot->photoBytes.reset();
    }
    touch();
}

// Asks for the avatars of the main buddy and the slots, each person once: main "b1" with slots
// "b1" and "b2" asks for "b1", "b2". The work is detached, so the lists count as loaded without
// waiting for pictures.
QCoro::Task<> DivePartySection::loadLists(DiveEditorContext context) {
    Q_UNUSED(context);
    if (!m_buddy) co_return;
    QStringList ids;
    if (const auto main = m_buddy->buddyId(); main && !main->isEmpty()) ids << *main;
    for (const PartySlot *partySlot : std::as_const(m_slots))
        if (partySlot->buddyId && !partySlot->buddyId->isEmpty() && !ids.contains(*partySlot->buddyId))
            ids << *partySlot->buddyId;
    if (!ids.isEmpty()) runDetached(m_buddy->ensureBuddyAvatars(ids), "party avatars");
}

// ---- typing and choosing ----

void DivePartySection::onSlotText(int slot, const QString &text) {
    // Typing breaks the tie to a chosen person: the id and the new-person details go, as they
    // belonged to the earlier name. Text equal to the held name is ignored, so a field repeating
    // its value does not undo a choice.
    PartySlot *partySlot = slotAt(slot);
    if (!partySlot || partySlot->syncingName || text == partySlot->nameField) return;
    partySlot->nameField = text;
    partySlot->buddyId.reset();
    partySlot->clearExtras();
    if (m_buddy) {
        partySlot->hits = m_buddy->hitsFromFiches(text);
        // The hits above come from what the buddy section holds now. With no cards held yet they
        // are looked up, and the hits are filled again afterwards.
        if (m_buddy->fiches().isEmpty()) runDetached(fillHitsAfterFetch(slot, text), "party hits");
    }
    touch();
}

// The query travels along to be compared with the field on return. If "an" was asked and the field
// now reads "ann", the late answer is dropped and the hits for "ann" stay.
QCoro::Task<> DivePartySection::fillHitsAfterFetch(int slot, QString query) {
    QCoro::Task<> fetch = m_buddy->searchBuddies(query);
    std::function<void()> apply = [this, slot, query] {
        PartySlot *partySlot = slotAt(slot);
        if (!m_buddy || !partySlot || partySlot->nameField != query) return;
        partySlot->hits = m_buddy->hitsFromFiches(query);
        touch();
    };
    RunStyle quiet{false, nullptr, {}};
    co_await load(m_hitsLane, std::move(fetch), std::move(apply), std::move(quiet));
}

// The hit is handed on by value, because the slot's list may be replaced by further typing while
// the choice is still being resolved.
void DivePartySection::chooseSlotHit(int slot, int hitIndex) {
    PartySlot *partySlot = slotAt(slot);
    if (!partySlot || hitIndex < 0 || hitIndex >= partySlot->hits.size()) return;
    runDetached(selectPartyHit(slot, partySlot->hits.at(hitIndex)), "party choice");
}

// A hit for a linked account has to become a buddy card first, so the slot is filled after that
// wait. When no card can be made the slot stays as it was.
QCoro::Task<> DivePartySection::selectPartyHit(int slot, NamedEntity hit) {
    if (!m_buddy) co_return;
    QCoro::Task<std::optional<NamedEntity>> resolving = m_buddy->resolveBuddyHit(hit);
    std::function<void(std::optional<NamedEntity>)> apply = [this, slot](std::optional<NamedEntity> resolved) {
        if (resolved) choosePartyBuddy(slot, *resolved);
    };
    // The buddy section tells the diver why a hit could not be chosen.
    RunStyle quiet{false, nullptr, {}};
    co_await act(std::move(resolving), std::move(apply), std::move(quiet));
}

void DivePartySection::choosePartyBuddy(int slot, const NamedEntity &resolved) {
    PartySlot *partySlot = slotAt(slot);
    if (!partySlot) return;
    partySlot->buddyId = resolved.id;
    partySlot->syncingName = true;
    partySlot->nameField = resolved.name;
    partySlot->syncingName = false;
    partySlot->showExtras = false;
    // A photo picked for the earlier person must go: slotAvatar() would show it before the card's
    // avatar, and prepareWrite() would upload it to the buddy chosen now.
    partySlot->photoBytes.reset();
    partySlot->hits.clear();
    touch();
    // The row already shows the name; the avatar is fetched on its own and does not hold up the
    // choice.
    if (m_buddy) runDetached(m_buddy->ensureBuddyAvatar(resolved.id), "party avatar");
}

// Opens the form for a new person and sends nothing; the person is created in prepareWrite(). The
// typed name becomes the first value of the form, and a blank one opens no form. The empty country
// query gives the head of the list, so there are choices before any typing.
void DivePartySection::createSlotPerson(int slot) {
    PartySlot *partySlot = slotAt(slot);
    if (!partySlot || partySlot->nameField.trimmed().isEmpty()) return;
    partySlot->buddyId.reset();
    partySlot->showExtras = true;
    partySlot->displayNameField = partySlot->nameField;
    partySlot->countryChoices = countryChoicesFor(QString());
    partySlot->hits.clear();
    touch();
}

void DivePartySection::setSlotField(int slot, const QString &field, const QString &text) {
    PartySlot *partySlot = slotAt(slot);
    if (!partySlot) return;
    // The form's name and the slot's search text are kept equal, since the snapshot and the avatar
    // upload read the latter. Unlike onSlotText(), this leaves the form and its details in place.
    if (field == QLatin1String("name")) {
        partySlot->displayNameField = text;
        partySlot->syncingName = true;
        partySlot->nameField = text;
        partySlot->syncingName = false;
    } else if (field == QLatin1String("email")) {
        partySlot->emailField = text;
    } else if (field == QLatin1String("city")) {
        partySlot->cityField = text;
    } else if (field == QLatin1String("country")) {
        partySlot->countryField = text;
        // The code belonged to the country chosen before. Once the text is edited it may name
        // another one, so there is no code until a choice is made again.
        partySlot->countryCode.reset();
        partySlot->countryChoices = countryChoicesFor(text);
    } else if (field == QLatin1String("cert")) {
        partySlot->certificationField = text;
    } else if (field == QLatin1String("agency")) {
        partySlot->agencyField = text;
    } else if (field == QLatin1String("memberId")) {
        partySlot->certNumberField = text;
    } else {
        return;
    }
    touch();
}

// The index refers to the rows on show. Countries are read from the list kept in the slot, while
// courses and agencies are searched again with the current text, just as slotMaps() does, so both
// sides have to use the same query. An index past the end changes nothing.
void DivePartySection::chooseSlotChoice(int slot, const QString &field, int index) {
    PartySlot *partySlot = slotAt(slot);
    if (!partySlot || index < 0) return;
    if (field == QLatin1String("country")) {
        if (index >= partySlot->countryChoices.size()) return;
        partySlot->countryCode = partySlot->countryChoices.at(index).id;
        partySlot->countryField = partySlot->countryChoices.at(index).name;
    } else if (field == QLatin1String("cert")) {
        const QList<NamedEntity> choices = brevetChoicesFor(partySlot->certificationField);
        if (index >= choices.size()) return;
        partySlot->certificationField = choices.at(index).name;
    } else if (field == QLatin1String("agency")) {
        const QList<NamedEntity> choices = agencyChoicesFor(partySlot->agencyField);
        if (index >= choices.size()) return;
        // An agency choice carries its code as the name, so the field receives the code and not
        // the full name.
        partySlot->agencyField = choices.at(index).name;
    } else {
        return;
    }
    touch();
}

void DivePartySection::pickSlotPhoto(int slot) {
    runDetached(pickSlotPhotoNow(slot), "party photo");
}

// No pick starts during a save or when the editor's dialog hold is refused, as another dialog may
// have it.
QCoro::Task<> DivePartySection::pickSlotPhotoNow(int slot) {
    if (m_saving) co_return;
    EditorFileDialogGuard::Hold dialog = fileDialogs().hold();
    if (!dialog) co_return;
    PickImagesOptions options;
    QCoro::Task<QList<PickedImageFile>> pick = pickImages(QPointer<QObject>(this), options);
    // The hold is captured by reference, which works because this coroutine waits for act() and so
    // outlives the callback. It is released before the photo is taken, so that the rows built
    // there no longer count this dialog as open.
    std::function<void(QList<PickedImageFile>)> apply = [&dialog, this, slot](QList<PickedImageFile> picked) {
        dialog.release();
        takeSlotPhoto(slot, picked);
    };
    // A dialog that failed to open ends the pick without a photo (and drops the hold).
    RunStyle style{false, nullptr, [](const QString &) {}};
    co_await act(std::move(pick), std::move(apply), std::move(style));
}

void DivePartySection::importSlotCard(int slot) {
    runDetached(importSlotCardNow(slot), "party contact card");
}

QCoro::Task<> DivePartySection::importSlotCardNow(int slot) {
    if (!offersContactCard() || m_saving) co_return;
    EditorFileDialogGuard::Hold dialog = fileDialogs().hold();
    if (!dialog) co_return;
    // The ticket covers the time after act(), where the section is used again outside the
    // callback. Without a valid one nothing more of the section may be touched.
    const Ticket alive = beginAction();
    std::optional<ContactCardPerson> person;
    std::function<void(std::optional<ContactCardPerson>)> keep =
        [&person](std::optional<ContactCardPerson> read) { person = std::move(read); };
    // A card that cannot be read takes nothing.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    QCoro::Task<std::optional<ContactCardPerson>> reading = m_services.readContactCard();
    (void)co_await act(std::move(reading), std::move(keep), std::move(quiet));
    if (!alive) co_return;
    dialog.release();
    if (person) takeSlotCard(slot, *person);
    // Needed even when no card was read: the rows still show photo picking as disabled until they
    // are rebuilt after the release.
    touch();
}

void DivePartySection::takeSlotCard(int slot, const ContactCardPerson &person) {
    PartySlot *partySlot = slotAt(slot);
    if (!partySlot) return;
    // What the card leaves empty keeps what the diver typed.
    const QString name = person.name.trimmed();
    if (!name.isEmpty()) {
        partySlot->displayNameField = name;
        partySlot->syncingName = true;
        partySlot->nameField = name;
        partySlot->syncingName = false;
    }
    if (!person.email.trimmed().isEmpty()) partySlot->emailField = person.email;
    if (!person.city.trimmed().isEmpty()) partySlot->cityField = person.city;
    if (const auto country = countryFromCard(person.country)) {
        // Code and text are replaced together, even when the card gives no code, so that a code
        // left from an earlier choice cannot stay beside another country's name.
        partySlot->countryCode = country->code;
        partySlot->countryField = country->name;
        partySlot->countryChoices = countryChoicesFor(country->name);
    }
    if (!person.certification.trimmed().isEmpty()) partySlot->certificationField = person.certification;
    touch();
}

// The "photoEnabled" value of the rows depends on this flag, so a change rebuilds them; setting
// the same value again costs nothing.
void DivePartySection::setSaving(bool saving) {
    if (saving == m_saving) return;
    m_saving = saving;
    touch();
}

void DivePartySection::takeSlotPhoto(int slot, const QList<PickedImageFile> &picked) {
    PartySlot *partySlot = slotAt(slot);
    // An empty pick keeps the photo held so far, but the rows are rebuilt all the same because the
    // dialog has closed. Of several files the first is used.
    if (!partySlot || picked.isEmpty()) {
        touch();
        return;
    }
    partySlot->photoBytes = picked.first().bytes;
    partySlot->photoName = picked.first().name;
    partySlot->photoMime = picked.first().contentType;
    touch();
}

// ---- the stored party ----

void DivePartySection::setPartyMembers(QList<PartyMember> members) {
    m_members = std::move(members);
    touch();
}

// Refreshes the member list alone. The slots are left as they are, so choices not yet saved
// survive a reload.
QCoro::Task<> DivePartySection::reloadParty(QString diveId) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api || diveId.isEmpty()) co_return;
    QCoro::Task<DiveDetail> fetch = m_services.api->getDive(*accessToken, diveId);
    std::function<void(DiveDetail)> apply = [this](DiveDetail dive) { setPartyMembers(dive.party); };
    // Unreached, the party shown stays.
    RunStyle quiet{false, nullptr, {}};
    co_await load(m_partyLane, std::move(fetch), std::move(apply), std::move(quiet));
}

// A photo picked in this slot comes before the avatar on the person's card, so the diver sees what
// the save will upload. Empty when there is neither.
QByteArray DivePartySection::slotAvatar(const PartySlot *partySlot) const {
    if (partySlot->photoBytes) return *partySlot->photoBytes;
    if (m_buddy)
        if (const auto fiche = m_buddy->ficheFor(partySlot->buddyId); fiche && fiche->avatarBytes)
            return *fiche->avatarBytes;
    return {};
}

// Builds the full set of rows, one map per slot. Course and agency choices are worked out here
// from the current text, while hits and countries come from lists in the slot, which is why
// retranslate() has to renew those two itself. A running save or an open dialog disables the photo
// button in all the rows at once.
QList<QVariantMap> DivePartySection::slotMaps() const {
    QList<QVariantMap> rows;
    for (const PartySlot *partySlot : m_slots) {
        rows << QVariantMap{
            {QStringLiteral("role"), partySlot->role},
            {QStringLiteral("label"), partySlot->label},
            {QStringLiteral("newLabel"), partySlot->newLabel},
            {QStringLiteral("query"), partySlot->nameField},
            {QStringLiteral("chosen"), partySlot->buddyId.has_value()},
            {QStringLiteral("creating"), partySlot->showExtras},
            {QStringLiteral("hits"), choiceRows(partySlot->hits)},
            {QStringLiteral("name"), partySlot->displayNameField},
            {QStringLiteral("email"), partySlot->emailField},
            {QStringLiteral("city"), partySlot->cityField},
            {QStringLiteral("country"), partySlot->countryField},
            {QStringLiteral("countryChoices"), choiceRows(partySlot->countryChoices)},
            {QStringLiteral("cert"), partySlot->certificationField},
            {QStringLiteral("certChoices"), choiceRows(brevetChoicesFor(partySlot->certificationField))},
            {QStringLiteral("agency"), partySlot->agencyField},
            {QStringLiteral("agencyChoices"), choiceRows(agencyChoicesFor(partySlot->agencyField))},
            {QStringLiteral("memberId"), partySlot->certNumberField},
            {QStringLiteral("professional"), partyRoleIsProfessional(partySlot->role)},
            {QStringLiteral("photoPicked"), partySlot->photoBytes.has_value()},
            {QStringLiteral("avatar"), slotAvatar(partySlot)},
            {QStringLiteral("photoEnabled"), !m_saving && !picking()},
            {QStringLiteral("cardOffered"), offersContactCard()}};
    }
    return rows;
}
