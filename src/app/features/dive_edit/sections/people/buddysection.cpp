/*
 * Runs the main buddy of the dive editor: typed text, a chosen suggestion, an imported contact
 * card and the form for a new buddy all end up in m_buddyId, m_buddyQuery and the extra fields. On
 * saving, prepareWrite has to run before writeDraft, because it creates a buddy that exists only
 * as text and sets the id that writeDraft puts in the dive. Suggestions are derived from m_fiches
 * and m_links, which are replaced as whole lists rather than edited in place. Changed members
 * reach the list models through touch(). Steps that await a request directly check a ticket before
 * they use members again.
 */
#include "features/dive_edit/sections/people/buddysection.h"

#include "api/connectivityfailure.h"
#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "data/countries.h"
#include "features/dive_edit/sections/people/buddyhits.h"
#include "features/dive_edit/sections/people/choicelists.h"
#include "l10n/uicopy.h"
#include "location/contactchecks.h"
#include "media/mediapick.h"
#include "media/mediashare.h"
#include "offline/offlineengine.h"
#include "platform/detached.h"

#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotimer.h>

namespace {

// Text of spaces alone counts as no value, so a field the diver left blank is not sent as an empty
// string.
std::optional<QString> buddyTrimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The source is fixed to "linked" because both callers build the entity for a suggestion that came
// from a linked account.
NamedEntity buddyEntity(const QString &id, const QString &name, const std::optional<QString> &subtitle) {
    NamedEntity entity;
    entity.id = id;
    entity.name = name;
    entity.source = QStringLiteral("linked");
    entity.subtitle = subtitle;
    return entity;
}

// Photos of buddies created while offline, kept until the outbox has sent the buddy and
// then uploaded under the buddy's service id. One keeper per outbox engine.
class QueuedBuddyPhotos : public QObject {
public:
    // Holds copies of all the upload needs, since the outbox may send the buddy long after the
    // editor that picked the photo has closed.
    struct Entry {
        PartyPhoto photo;
        QString name;
        DiveEditorServices services;
    };

    static QueuedBuddyPhotos *of(OfflineEngine *engine) {
        if (auto *found = engine->findChild<QueuedBuddyPhotos *>(QString(), Qt::FindDirectChildrenOnly))
            return found;
        return new QueuedBuddyPhotos(engine);
    }

    // One photo waits per local id; keeping another under the same id replaces the first.
    void keep(const QString &localId, Entry entry) { m_waiting.insert(localId, std::move(entry)); }
    bool holds(const QString &localId) const { return m_waiting.contains(localId); }

private:
    explicit QueuedBuddyPhotos(OfflineEngine *engine)
        : QObject(engine) {
        connect(engine, &OfflineEngine::buddyReplaced, this,
                [this](const QString &oldId, const QString &newId) {
                    if (!m_waiting.contains(oldId)) return;
                    // Taken out before the upload starts, so a repeated signal for the same id
                    // finds nothing and does not send the photo twice.
                    Entry entry = m_waiting.take(oldId);
                    runDetached(uploadPartyAvatar(entry.services, newId, entry.photo, entry.name),
                                "queued buddy photo");
                });
    }

    QHash<QString, Entry> m_waiting;
};

} // namespace

// Uploads a picked photo as the buddy's avatar. No photo, empty bytes, a content type that is not
// an image, or a missing id, api or token ends it quietly. The arguments are taken by value
// because the coroutine goes on using them after the caller's own variables may have gone.
QCoro::Task<> uploadPartyAvatar(DiveEditorServices services, QString buddyId, std::optional<PartyPhoto> photo,
                                QString name) {
    if (!photo || photo->bytes.isEmpty() || !photo->contentType.startsWith(QLatin1String("image/")))
        co_return;
    if (!services.api || buddyId.isEmpty()) co_return;
    // A buddy still known by a local id has no service id to upload under yet, so the photo waits
    // for buddyReplaced to name the new one.
    if (services.api->isLocalBuddy(buddyId)) {
        if (services.engine) QueuedBuddyPhotos::of(services.engine)->keep(buddyId, {*photo, name, services});
        co_return;
    }
    const auto token = services.session ? services.session().accessToken : std::nullopt;
    if (!token) co_return;
    MediaUploadOptions options;
    options.role = QStringLiteral("avatar");
    options.title = mediaSubjectTitle(name.trimmed(), 1);
    try {
        co_await services.api->uploadEntityMedia(*token, photo->bytes, photo->contentType, buddyId,
                                                 QStringLiteral("buddy"), photo->fileName, options);
    } catch (const std::exception &error) {
        // A lost connection does not fail the caller, so a dive can be saved without the photo;
        // other errors pass on.
        if (!isConnectivityFailure(error)) throw;
    }
}

// The timer's callback reads m_pendingSearchText when it fires, not when it was started, so the
// latest typed text is the one searched.
DiveBuddySection::DiveBuddySection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_searchTimer(this, [this] { runDetached(searchBuddies(m_pendingSearchText), "buddy search"); })
    , m_hitRows(new KeyedListModel("id", {"id", "name", "subtitle"}, this))
    , m_countryChoiceRows(new KeyedListModel("id", {"id", "name", "subtitle"}, this))
    , m_certChoiceRows(new KeyedListModel("id", {"id", "name", "subtitle"}, this)) {}

std::optional<QString> DiveBuddySection::token() const {
    if (!m_services.session) return std::nullopt;
    return m_services.session().accessToken;
}

// ---- the editor's contract ----

void DiveBuddySection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    // A buddy the diver changed on an earlier copy stays as the diver left it.
    for (const QString &key : context.editedKeys)
        if (key.startsWith(QLatin1String("text.buddy")) || key.startsWith(QLatin1String("buddy")))
            return;
    const DiveDetail detail = DiveDetail::fromJson(dive);
    // Just the first stored buddy belongs to this section; with ids A, B and C it takes A.
    m_buddyId = detail.buddyIds.isEmpty() ? std::nullopt : std::optional<QString>(detail.buddyIds.first());
    m_creatingBuddy = false;
    clearBuddyExtras();
    QString name = detail.buddyNames.isEmpty() ? QString() : detail.buddyNames.first();
    // A dive may carry the id without a name; the held card then supplies it, and if there is no
    // such card the text stays empty.
    if (name.isEmpty() && m_buddyId)
        if (const auto fiche = ficheFor(m_buddyId)) name = fiche->name;
    setBuddyQueryText(name);
}

// The keys begin with "text.buddy" or "buddy", the prefixes applyStored looks for in the edited
// keys. A new key needs one of them, or a change to its field would not protect the diver's input
// there.
void DiveBuddySection::addSnapshot(QMap<QString, QString> &snapshot) const {
    snapshot.insert(QStringLiteral("text.buddyQuery"), m_buddyQuery.trimmed());
    snapshot.insert(QStringLiteral("text.buddyName"), m_buddyName.trimmed());
    snapshot.insert(QStringLiteral("text.buddyEmail"), m_buddyEmail.trimmed());
    snapshot.insert(QStringLiteral("text.buddyCity"), m_buddyCity.trimmed());
    snapshot.insert(QStringLiteral("text.buddyCountry"), m_buddyCountry.trimmed());
    snapshot.insert(QStringLiteral("text.buddyCert"), m_buddyCert.trimmed());
    snapshot.insert(QStringLiteral("buddyId"), m_buddyId.value_or(QString()));
    // An absent code or photo is written as the text "null", while an absent buddy id becomes an
    // empty string.
    snapshot.insert(QStringLiteral("buddyCountryCode"), m_buddyCountryCode.value_or(QStringLiteral("null")));
    snapshot.insert(QStringLiteral("buddyPhoto"), m_photo ? m_photo->fileName : QStringLiteral("null"));
}

void DiveBuddySection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    Q_UNUSED(context);
    // The main buddy comes first; the party adds the others after it.
    draft.buddyIds.removeAll(m_buddyId.value_or(QString()));
    if (m_buddyId && !m_buddyId->isEmpty()) draft.buddyIds.prepend(*m_buddyId);
}

// The e-mail is checked just while the form for a new buddy is open; a chosen card is not held up
// by it.
std::optional<QString> DiveBuddySection::refusal(const DiveEditorContext &context) const {
    Q_UNUSED(context);
    if (m_creatingBuddy) return optionalEmailError(m_buddyEmail);
    return std::nullopt;
}

// Creates the buddy if the diver gave just a name, then sends the photo. A failure to create
// leaves m_buddyId unset, so the next save tries again.
QCoro::Task<> DiveBuddySection::prepareWrite(DiveEditorContext context) {
    Q_UNUSED(context);
    if (!m_services.api) co_return;
    const auto accessToken = token();
    if (!accessToken) co_return;
    // Failures pass on to the save, so the writes are awaited as they are, under one
    // ticket for the run.
    const Ticket run = beginAction();
    const QString name = m_buddyQuery.trimmed();
    // A typed name is enough, even if confirmNewBuddy never ran: "Anna" with no suggestion chosen
    // becomes a new buddy when the dive is saved.
    if (!m_buddyId && !name.isEmpty()) {
        BuddyFields fields;
        fields.name = name;
        fields.email = optionalEmailValue(m_buddyEmail);
        fields.city = buddyTrimmedOrNone(m_buddyCity);
        // A resolved country code goes before the typed text, which is sent as it stands only when
        // no code can be found.
        if (const auto code = resolvedCountryCode(m_buddyCountryCode.value_or(QString()), m_buddyCountry))
            fields.country = code;
        else
            fields.country = buddyTrimmedOrNone(m_buddyCountry);
        fields.certification = buddyTrimmedOrNone(m_buddyCert);
        const NamedEntity created = co_await m_services.api->createBuddy(*accessToken, fields);
        // The editor may have gone during the request, so no member is touched before this check.
        if (!run.alive()) co_return;
        // Kept, so that a second save of this editor does not create the buddy again.
        m_buddyId = created.id;
        m_creatingBuddy = false;
        touch();
    }
    if (!m_buddyId) co_return;
    // Copied before the await, so the upload and the test after it work on the photo as it was
    // when the step began.
    const std::optional<PartyPhoto> photo = m_photo;
    co_await uploadPartyAvatar(m_services, *m_buddyId, photo, name);
    if (run.alive() && photo) {
        m_photo.reset(); // uploaded (or kept with the queued buddy): not sent twice
        touch();
    }
}

// ---- typing and choosing ----

void DiveBuddySection::setBuddyQueryText(const QString &text) {
    m_buddyTextByProgram = true;
    m_buddyQuery = text;
    m_buddyTextByProgram = false;
    // Called after the assignment: a text field that echoes the new value now equals m_buddyQuery,
    // so onBuddyText returns early and the chosen buddy is kept.
    touch();
}

bool DiveBuddySection::namesCompanion() const {
    return m_buddyId.has_value() || !m_buddyQuery.trimmed().isEmpty();
}

// Typing undoes an earlier choice: changing a chosen "Anna" to "Ann" drops her id and the extra
// fields, since the text no longer stands for that card. Otherwise the dive would be saved with a
// buddy other than the one shown.
void DiveBuddySection::onBuddyText(const QString &text) {
    if (m_buddyTextByProgram || text == m_buddyQuery) return;
    m_buddyQuery = text;
    if (m_buddyId || m_creatingBuddy) {
        m_buddyId.reset();
        m_creatingBuddy = false;
        clearBuddyExtras();
    }
    scheduleSearch(text);
    touch();
}

// Empties the fields of the new-buddy form and their choice lists, and leaves the id, the query
// and the photo as they are. It does not call touch(), so the caller must.
void DiveBuddySection::clearBuddyExtras() {
    m_buddyName.clear();
    m_buddyCountryCode.reset();
    m_buddyEmail.clear();
    m_buddyCity.clear();
    m_buddyCountry.clear();
    m_buddyCert.clear();
    m_countryChoices.clear();
    m_certChoices.clear();
}

void DiveBuddySection::chooseHit(int index) {
    // The index comes from the view and may refer to a longer list than the one held now. The hit
    // is passed on by value, so replacing m_hits while it is being resolved does no harm.
    if (index < 0 || index >= m_hits.size()) return;
    runDetached(selectBuddyHit(m_hits.at(index)), "buddy choice");
}

QCoro::Task<> DiveBuddySection::selectBuddyHit(NamedEntity hit) {
    QCoro::Task<std::optional<NamedEntity>> resolving = resolveBuddyHit(hit);
    std::function<void(std::optional<NamedEntity>)> apply = [this](std::optional<NamedEntity> resolved) {
        if (resolved) chooseBuddy(*resolved);
    };
    // resolveBuddyHit tells the diver itself why a hit could not be chosen.
    RunStyle quiet{false, nullptr, {}};
    co_await act(std::move(resolving), std::move(apply), std::move(quiet));
}

// Takes a resolved card as the main buddy and closes the new-buddy form. The avatar is fetched
// detached, so the name shows without waiting for the picture.
void DiveBuddySection::chooseBuddy(const NamedEntity &resolved) {
    m_buddyId = resolved.id;
    setBuddyQueryText(resolved.name);
    m_creatingBuddy = false;
    clearBuddyExtras();
    touch();
    runDetached(ensureBuddyAvatar(resolved.id), "buddy avatar");
}

namespace {

// The card made for a linked account and the buddy cards listed after it.
struct MadeCard {
    NamedEntity created;
    QList<BuddyFiche> fiches;
};

QCoro::Task<MadeCard> makeBuddyCard(HttpPelarvindeApi *api, QString accessToken, QString name) {
    BuddyFields fields;
    fields.name = name;
    MadeCard made;
    made.created = co_await api->createBuddy(accessToken, fields);
    // Listed after the creation, so that the answer can already contain the new card.
    made.fiches = co_await api->listBuddyFiches(accessToken, false);
    co_return made;
}

// The buddy cards and the accepted links, fetched together so they are shown together.
struct BuddyData {
    QList<BuddyFiche> fiches;
    QList<BuddyLinkItem> links;
};

// Both requests must succeed before anything is returned; if the links fail, the fresh cards are
// dropped with them and the section keeps its old pair.
QCoro::Task<BuddyData> fetchBuddyData(HttpPelarvindeApi *api, QString accessToken) {
    BuddyData data;
    data.fiches = co_await api->listBuddyFiches(accessToken, false);
    data.links = co_await api->listBuddyLinks(accessToken, QStringLiteral("accepted"));
    co_return data;
}

} // namespace

// Turns a suggestion into a real card. An id without the link prefix passes through unchanged; a
// link's peer is looked up among the held cards, and a card is created only if none names that
// peer. Nothing is returned without a token or when the creation fails.
QCoro::Task<std::optional<NamedEntity>> DiveBuddySection::resolveBuddyHit(NamedEntity hit) {
    const auto peer = peerIdFromHit(hit.id);
    if (!peer) co_return hit;
    // Needed because m_hits is not rebuilt when the cards change. After "link:42" has been chosen
    // once, the old suggestion can still be on screen; choosing it again finds the card with
    // linkedUserId "42" here instead of creating a second.
    for (const BuddyFiche &fiche : m_fiches)
        if (fiche.linkedUserId && fiche.linkedUserId->trimmed() == *peer)
            co_return buddyEntity(fiche.id, fiche.name, hit.subtitle);
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return std::nullopt;
    std::optional<NamedEntity> resolved;
    QCoro::Task<MadeCard> making = makeBuddyCard(m_services.api, *accessToken, hit.name);
    // resolved is captured by reference, which works because this coroutine waits for act and so
    // keeps the variable in place. It stays empty if apply never runs.
    std::function<void(MadeCard)> apply = [this, &resolved, hit, peer](MadeCard made) {
        resolved = keepLinkedCard(std::move(made.created), std::move(made.fiches), hit, *peer);
    };
    RunStyle style{false, "errorLoginFailed", [this](const QString &text) { Q_EMIT message(text); }};
    co_await act(std::move(making), std::move(apply), std::move(style));
    co_return resolved;
}

NamedEntity DiveBuddySection::keepLinkedCard(NamedEntity created, QList<BuddyFiche> fiches, const NamedEntity &hit,
                                             const QString &peer) {
    QList<BuddyFiche> kept = std::move(fiches);
    // The new card stands for the account from now on, also before the service says so.
    bool listed = false;
    for (BuddyFiche &fiche : kept)
        if (fiche.id == created.id) {
            listed = true;
            // Fills the link in only where the service gave none; a user id it did report is left
            // alone.
            if (!fiche.linkedUserId) fiche.linkedUserId = peer;
        }
    // A listing without the new card would leave the peer unknown, and the next choice would
    // create another card, so a minimal one is added by hand.
    if (!listed) {
        BuddyFiche fiche;
        fiche.id = created.id;
        fiche.name = hit.name;
        fiche.linkedUserId = peer;
        kept << fiche;
    }
    rememberFiches(kept);
    return buddyEntity(created.id, created.name.isEmpty() ? hit.name : created.name, hit.subtitle);
}

// Opens the form for a new buddy with the typed text as its name and drops any chosen card. The
// choice lists start unfiltered, from an empty text. A blank query is ignored, as there would be
// no name to save.
void DiveBuddySection::confirmNewBuddy() {
    if (m_buddyQuery.trimmed().isEmpty()) return;
    m_buddyId.reset();
    m_creatingBuddy = true;
    m_buddyName = m_buddyQuery;
    m_countryChoices = countryChoicesFor(QString());
    m_certChoices = brevetChoicesFor(QString());
    touch();
}

// Both texts change together because prepareWrite saves the name from m_buddyQuery, not from
// m_buddyName.
void DiveBuddySection::onExtraBuddyName(const QString &name) {
    m_buddyName = name;
    setBuddyQueryText(name);
}

void DiveBuddySection::setBuddyEmail(const QString &text) {
    if (text == m_buddyEmail) return;
    m_buddyEmail = text;
    touch();
}

void DiveBuddySection::setBuddyCity(const QString &text) {
    if (text == m_buddyCity) return;
    m_buddyCity = text;
    touch();
}

void DiveBuddySection::setBuddyCountryText(const QString &text) {
    if (text == m_buddyCountry) return;
    m_buddyCountry = text;
    // The code belonged to the earlier text. Kept, it would be handed to resolvedCountryCode on
    // saving along with a text it no longer fits.
    m_buddyCountryCode.reset();
    m_countryChoices = countryChoicesFor(text);
    touch();
}

// Sets code and name as a pair, so the text shown and the country saved agree until the diver
// types again.
void DiveBuddySection::chooseCountry(int index) {
    if (index < 0 || index >= m_countryChoices.size()) return;
    m_buddyCountryCode = m_countryChoices.at(index).id;
    m_buddyCountry = m_countryChoices.at(index).name;
    touch();
}

void DiveBuddySection::setBuddyCert(const QString &text) {
    if (text == m_buddyCert) return;
    m_buddyCert = text;
    m_certChoices = brevetChoicesFor(text);
    touch();
}

void DiveBuddySection::chooseCert(int index) {
    if (index < 0 || index >= m_certChoices.size()) return;
    // The name is stored, not the choice's id, because the certificate is saved as free text like
    // a typed one.
    m_buddyCert = m_certChoices.at(index).name;
    touch();
}

bool DiveBuddySection::offersContactCard() const { return bool(m_services.readContactCard); }

void DiveBuddySection::importContactCard() { runDetached(importContactCardNow(), "buddy contact card"); }

// Reads one contact card and merges it into the form. It does not start during a save or while the
// dialog hold cannot be had.
QCoro::Task<> DiveBuddySection::importContactCardNow() {
    if (!offersContactCard() || m_saving) co_return;
    EditorFileDialogGuard::Hold dialog = fileDialogs().hold();
    if (!dialog) co_return;
    const Ticket alive = beginAction();
    std::optional<ContactCardPerson> person;
    std::function<void(std::optional<ContactCardPerson>)> keep = [&person](std::optional<ContactCardPerson> read) {
        person = std::move(read);
    };
    // A card that cannot be read takes nothing.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    QCoro::Task<std::optional<ContactCardPerson>> reading = m_services.readContactCard();
    (void)co_await act(std::move(reading), std::move(keep), std::move(quiet));
    // Checked before the result is used, as the editor may have closed while the card was being
    // chosen.
    if (!alive) co_return;
    dialog.release();
    if (person) takeContactCard(*person);
    touch();
}

void DiveBuddySection::takeContactCard(const ContactCardPerson &person) {
    // What the card leaves empty keeps what the diver typed.
    const QString name = person.name.trimmed();
    if (!name.isEmpty()) {
        // Comes before confirmNewBuddy, which refuses a blank query and copies m_buddyQuery into
        // the name. If the form is already open, that call is skipped and the name is set directly
        // below.
        setBuddyQueryText(name);
        if (!m_creatingBuddy) confirmNewBuddy();
        m_buddyName = name;
    }
    if (!person.email.trimmed().isEmpty()) m_buddyEmail = person.email;
    if (!person.city.trimmed().isEmpty()) m_buddyCity = person.city;
    // Code, name and choices are taken together, and only if the card's country is recognised;
    // otherwise the earlier country stays.
    if (const auto country = countryFromCard(person.country)) {
        m_buddyCountryCode = country->code;
        m_buddyCountry = country->name;
        m_countryChoices = countryChoicesFor(country->name);
    }
    if (!person.certification.trimmed().isEmpty()) {
        m_buddyCert = person.certification;
        m_certChoices = brevetChoicesFor(m_buddyCert);
    }
    touch();
}

void DiveBuddySection::pickPhoto() {
    runDetached(pickPhotoNow(), "buddy photo");
}

QCoro::Task<> DiveBuddySection::pickPhotoNow() {
    if (m_saving) co_return;
    EditorFileDialogGuard::Hold dialog = fileDialogs().hold();
    if (!dialog) co_return;
    PickImagesOptions options;
    QCoro::Task<QList<PickedImageFile>> pick = pickImages(QPointer<QObject>(this), options);
    // dialog is captured by reference and lives in this coroutine, which waits for act below. The
    // hold is given back as soon as the pick ends, also when nothing was picked; an empty pick
    // keeps the earlier photo.
    std::function<void(QList<PickedImageFile>)> apply = [&dialog, this](QList<PickedImageFile> picked) {
        dialog.release();
        if (!picked.isEmpty()) {
            const PickedImageFile &first = picked.first();
            m_photo = PartyPhoto{first.bytes, first.name, first.contentType};
        }
        touch();
    };
    // A dialog that failed to open ends the pick without a photo (and drops the hold).
    RunStyle style{false, nullptr, [](const QString &) {}};
    co_await act(std::move(pick), std::move(apply), std::move(style));
}

// Passing no photo removes the picked one, and avatarBytes then falls back to the card's own
// picture.
void DiveBuddySection::setPhoto(std::optional<PartyPhoto> photo) {
    m_photo = std::move(photo);
    touch();
}

// ---- search and shared data ----

void DiveBuddySection::scheduleSearch(const QString &text) {
    m_pendingSearchText = text;
    m_searchTimer.start(searchDelayMs);
}

// Once cards are held, a search filters them in memory without a request. With none held the cards
// are fetched first, so a diver without any cards asks the service again on each search.
QCoro::Task<> DiveBuddySection::searchBuddies(QString query) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    if (!m_fiches.isEmpty()) {
        showHits(query);
        co_return;
    }
    QCoro::Task<QList<BuddyFiche>> fetch = listFiches(*accessToken);
    std::function<void(QList<BuddyFiche>)> apply = [this, query](QList<BuddyFiche> fiches) {
        rememberFiches(fiches);
        // Runs also when the listing is empty, since linked accounts without a card can still
        // match.
        showHits(query);
    };
    // Unreached, the hits shown stay.
    RunStyle quiet{false, nullptr, {}};
    co_await load(m_searchLane, std::move(fetch), std::move(apply), std::move(quiet));
}

void DiveBuddySection::showHits(const QString &query) {
    // Remembered so that retranslate can rebuild the same suggestions in another language.
    m_hitsQuery = query;
    m_hits = hitsFromFiches(query);
    touch();
}

void DiveBuddySection::retranslate() {
    // The hits name linked accounts and the choices countries in the bound language.
    if (!m_hits.isEmpty()) m_hits = hitsFromFiches(m_hitsQuery);
    if (!m_countryChoices.isEmpty()) m_countryChoices = countryChoicesFor(m_buddyCountry);
    touch();
}

QCoro::Task<> DiveBuddySection::refreshBuddyData() {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    QCoro::Task<BuddyData> fetch = fetchBuddyData(m_services.api, *accessToken);
    std::function<void(BuddyData)> apply = [this](BuddyData data) {
        rememberFiches(data.fiches);
        setBuddyLinks(data.links);
    };
    // A background refresh keeps what is shown.
    RunStyle quiet{false, nullptr, {}};
    co_await load(m_refreshLane, std::move(fetch), std::move(apply), std::move(quiet));
}

// Replaces the held cards but carries over pictures already fetched: a card that arrives without
// avatar bytes gets those held under the same id. An empty listing is ignored and the held cards
// stay. Cards missing from a listing that is not empty are dropped.
void DiveBuddySection::rememberFiches(const QList<BuddyFiche> &fiches) {
    if (fiches.isEmpty()) return;
    QHash<QString, QByteArray> avatars;
    for (const BuddyFiche &held : m_fiches)
        if (held.avatarBytes && !held.avatarBytes->isEmpty()) avatars.insert(held.id, *held.avatarBytes);
    QList<BuddyFiche> next;
    for (const BuddyFiche &fiche : fiches) {
        const bool hasOwn = fiche.avatarBytes && !fiche.avatarBytes->isEmpty();
        next << ((!hasOwn && avatars.contains(fiche.id)) ? fiche.withAvatar(avatars.value(fiche.id)) : fiche);
    }
    m_fiches = next;
    Q_EMIT buddyDataChanged();
    touch();
}

// Makes sure the card with this id has its picture: it looks the card up, lists the cards if it is
// not held, and downloads the picture only if the card has none. Without a media id or a token it
// ends with no picture.
QCoro::Task<> DiveBuddySection::ensureBuddyAvatar(QString id) {
    if (id.isEmpty() || !m_services.api) co_return;
    const Ticket alive = beginAction();
    HttpPelarvindeApi *api = m_services.api;
    std::optional<BuddyFiche> fiche = ficheFor(id);
    if (!fiche) {
        const auto accessToken = token();
        if (!accessToken) co_return;
        std::optional<QList<BuddyFiche>> listed;
        try {
            listed = co_await listFiches(*accessToken);
        } catch (...) {
            co_return; // no card, no avatar
        }
        if (!alive) co_return;
        rememberFiches(*listed);
        fiche = ficheFor(id);
        if (!fiche) co_return;
    }
    if (fiche->avatarBytes && !fiche->avatarBytes->isEmpty()) {
        touch();
        co_return;
    }
    const QString mediaId = fiche->avatarMediaId.value_or(QString());
    const auto accessToken = token();
    if (mediaId.isEmpty() || !accessToken) co_return;
    std::optional<QByteArray> bytes;
    const QStringList variants{QStringLiteral("thumb"), QStringLiteral("card")};
    // The variants are tried in order and the first with any bytes wins, so "card" is requested
    // only when "thumb" brings nothing.
    for (qsizetype i = 0; i < variants.size(); ++i) {
        const QString variant = variants.at(i);
        const QString bearer = *accessToken;
        bytes = co_await api->getMediaBytesOrNone(bearer, mediaId, variant);
        if (!alive) co_return;
        if (bytes && !bytes->isEmpty()) break;
    }
    if (bytes && !bytes->isEmpty()) keepAvatar(id, *bytes);
}

namespace {

// Takes the shared task by value, so this waiter keeps its own handle when m_fichesListing is
// later replaced by a new request.
QCoro::Task<QList<BuddyFiche>> awaitFiches(SharedTask<QList<BuddyFiche>> listing) {
    co_return co_await listing.wait();
}

} // namespace

// Callers that ask while a listing is under way share it, and a finished one is never reused, so
// later calls get fresh cards. This is no coroutine itself: m_fichesListing is set before the
// caller awaits, which lets a second call find it.
QCoro::Task<QList<BuddyFiche>> DiveBuddySection::listFiches(const QString &accessToken) {
    if (!m_fichesListing || m_fichesListing->isDone())
        m_fichesListing =
            SharedTask<QList<BuddyFiche>>::start(m_services.api->listBuddyFiches(accessToken, false));
    return awaitFiches(*m_fichesListing);
}

// Works through the ids one after another, so a listing fetched for the first is already held for
// the rest. The ticket is checked after each, which stops the run once the section is done.
QCoro::Task<> DiveBuddySection::ensureBuddyAvatars(QStringList ids) {
    const Ticket alive = beginAction();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString id = ids.at(i);
        co_await ensureBuddyAvatar(id);
        if (!alive) co_return;
    }
}

// Rebuilds the list with the picture set on the matching card. If that card was dropped during the
// download, the list stays the same and the bytes are discarded.
void DiveBuddySection::keepAvatar(const QString &id, const QByteArray &bytes) {
    QList<BuddyFiche> next;
    for (const BuddyFiche &fiche : std::as_const(m_fiches))
        next << (fiche.id == id ? fiche.withAvatar(bytes) : fiche);
    m_fiches = next;
    Q_EMIT buddyDataChanged();
    touch();
}

// Keeps the rule that buddyPickerHits relies on: m_links holds accepted links with a peer and no
// others. Unlike rememberFiches it accepts an empty list, so links that have ended disappear.
void DiveBuddySection::setBuddyLinks(const QList<BuddyLinkItem> &links) {
    QList<BuddyLinkItem> accepted;
    for (const BuddyLinkItem &link : links)
        if (link.status == QLatin1String("accepted") && !link.peerUserId.trimmed().isEmpty())
            accepted << link;
    m_links = accepted;
    Q_EMIT buddyDataChanged();
    touch();
}

// The label is looked up on each call and stored in the hits, which is why a change of language
// has to rebuild them.
QList<NamedEntity> DiveBuddySection::hitsFromFiches(const QString &query) const {
    return buddyPickerHits(m_links, m_fiches, UiCopy::t(QStringLiteral("buddyLinked")), query);
}

std::optional<BuddyFiche> DiveBuddySection::ficheFor(const std::optional<QString> &id) const {
    if (!id) return std::nullopt;
    for (const BuddyFiche &fiche : m_fiches)
        if (fiche.id == *id) return fiche;
    return std::nullopt;
}

// While set, no contact card or photo dialog is started; one already open is not stopped. Only
// changed() is emitted, as no list row depends on it.
void DiveBuddySection::setSaving(bool saving) {
    if (saving == m_saving) return;
    m_saving = saving;
    Q_EMIT changed();
}

// A photo picked in this editor goes before the picture on the card, so the diver sees what will
// be uploaded.
QByteArray DiveBuddySection::avatarBytes() const {
    if (m_photo) return m_photo->bytes;
    if (const auto fiche = ficheFor(m_buddyId); fiche && fiche->avatarBytes) return *fiche->avatarBytes;
    return {};
}

// Copies the three lists into their models and then announces the change, so listeners find the
// rows up to date. Code that changes m_hits or a choice list must end here, or the view keeps the
// old rows.
void DiveBuddySection::touch() {
    m_hitRows->setRows(choiceRowMaps(m_hits));
    m_countryChoiceRows->setRows(choiceRowMaps(m_countryChoices));
    m_certChoiceRows->setRows(choiceRowMaps(m_certChoices));
    Q_EMIT changed();
}
