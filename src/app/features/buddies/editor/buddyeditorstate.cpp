/*
 * Keeps the unsaved values of one buddy page and moves them between the stored record, a contact
 * card, the pickers and the API. A country lives in two members, the shown text and an optional
 * code, and the code wins over the text on save and on export. Setters and pickers write the
 * members and then emit fieldsChanged, from which the QML side reads again. Waiting work runs in
 * coroutines started detached, and an empty result from whileOpen ends them before they touch the
 * form. Saving checks the input first, then creates or patches the record, and uploads the
 * portrait last because the upload needs the record's id.
 */
#include "features/buddies/editor/buddyeditorstate.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "data/dateformat.h"
#include "data/diveagencies.h"
#include "data/trimmedtext.h"
#include "features/buddies/buddysheetroute.h"
#include "features/buddies/cards/buddycardfiles.h"
#include "l10n/uicopy.h"
#include "location/contactchecks.h"
#include "location/outsidelinks.h"
#include "media/mediapick.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/routeresult.h"
#include "widgets/pickers/datepickerstate.h"

#include <QPointer>

using l10n::t;

namespace {

// The stored value and the copy key of each choice, in the order shown.
const char *const sexValues[] = {"", "Vrouw", "Man", "Anders"};
// Paired with sexValues by position: index 1 is "Vrouw" there and "woman" here. A new choice goes
// into both arrays at the same place, and the bounds in sexIndex and setSexIndex move with it.
const char *const sexKeys[] = {"notSpecified", "woman", "man", "otherEntry"};

// The four names must match the role lists given to the two KeyedListModel objects in the
// constructor.
QVariantMap choiceRow(const QString &key, const QString &id, const QString &title, const QString &detail) {
    return {{QStringLiteral("key"), key},
            {QStringLiteral("itemId"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("detail"), detail}};
}

} // namespace

// Absent values of the record become empty strings here; trimmedOrNone turns them back into absent
// ones on save, so an untouched empty field is not stored as text.
BuddyEditorState::BuddyEditorState(HttpPelarvindeApi *api, Session session, std::optional<BuddyFiche> existing,
                                   QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_countryRows(new KeyedListModel("key", {"key", "itemId", "title", "detail"}, this))
    , m_certRows(new KeyedListModel("key", {"key", "itemId", "title", "detail"}, this)) {
    setFailureKey("errBuddyAdd");
    if (existing) {
        const BuddyFiche &b = *existing;
        // Having an id is what makes isNew false and lets persist patch instead of create.
        m_id = b.id;
        m_avatarMediaId = b.avatarMediaId;
        m_name = b.name;
        m_email = b.email.value_or(QString());
        m_phone = b.phone.value_or(QString());
        m_phoneWork = b.phoneWork.value_or(QString());
        m_cert = b.certification.value_or(QString());
        m_certNumber = b.certNumber.value_or(QString());
        m_agency = b.professionalAgency.value_or(QString());
        m_address = b.address.value_or(QString());
        m_city = b.city.value_or(QString());
        m_website = b.website.value_or(QString());
        m_sex = b.sex.value_or(QString());
        if (b.birthday) m_birthday = b.birthday->toDateTime().date();
        // Only the bytes are set, without a file name or type, so persist does not upload the
        // record's own portrait again.
        if (b.avatarBytes) m_portraitBytes = b.avatarBytes;
        const QString stored = b.country.value_or(QString());
        if (const WorldCountry *country = countryFromStored(stored)) {
            m_countryCode = country->code;
            m_countryText = country->name();
        } else {
            // Text that matches no known country is shown as it was stored and gets no code, so a
            // save sends it back instead of losing it.
            m_countryText = stored;
        }
    }
}

// An equal value returns without a signal, so an input that writes back what it has just read does
// not start another round of updates.
void BuddyEditorState::setField(QString &field, const QString &value) {
    if (field == value) return;
    field = value;
    Q_EMIT fieldsChanged();
}

void BuddyEditorState::setCertification(const QString &v) {
    if (v == m_cert) return;
    m_cert = v;
    refreshCerts(v);
    Q_EMIT fieldsChanged();
}

// A blank query empties the list. A course equal to the trimmed query, ignoring case, is left out,
// since picking it would bring nothing new.
void BuddyEditorState::refreshCerts(const QString &query) {
    QList<QVariantMap> rows;
    if (!query.trimmed().isEmpty())
        for (const QString &course : padiRecreationalMatching(query))
            if (course.compare(query.trimmed(), Qt::CaseInsensitive) != 0)
                rows << choiceRow(QStringLiteral("buddy-editor-cert-") + course, course, course,
                                  QStringLiteral("PADI · Recreational"));
    m_certRows->setRows(rows);
}

// Writes m_cert directly: setCertification would fill the list again with matches for the name
// just picked.
void BuddyEditorState::pickCertification(const QString &name) {
    m_cert = name;
    m_certRows->setRows({});
    Q_EMIT fieldsChanged();
}

void BuddyEditorState::setCountryText(const QString &v) {
    if (v == m_countryText) return;
    m_countryText = v;
    // Reset before refreshCountries, which lists nothing while a code is set. A code left behind
    // would also override the typed text on save.
    m_countryCode.reset();
    refreshCountries(v);
    Q_EMIT fieldsChanged();
}

// Shows at most the first 12 matches, so 30 found countries give 12 rows. With a chosen country
// the list stays empty, also when retranslate calls this with the chosen name.
void BuddyEditorState::refreshCountries(const QString &query) {
    QList<QVariantMap> rows;
    if (!query.trimmed().isEmpty() && !m_countryCode) {
        const QList<const WorldCountry *> found = countriesMatching(query);
        for (qsizetype i = 0; i < found.size() && i < 12; ++i)
            rows << choiceRow(QStringLiteral("buddy-editor-country-") + found[i]->code, found[i]->code,
                              found[i]->name(), found[i]->code);
    }
    m_countryRows->setRows(rows);
}

void BuddyEditorState::pickCountry(const QString &code) {
    const WorldCountry *country = countryByCode(code);
    // An unknown code changes nothing, so the text and the code stay a matching pair.
    if (!country) return;
    m_countryCode = country->code;
    m_countryText = country->name();
    m_countryRows->setRows({});
    Q_EMIT fieldsChanged();
}

QDate BuddyEditorState::birthdayPickerStart(const QDate &today, const std::optional<QDate> &birthday) {
    // addYears keeps 29 February on the 28th of a year without one.
    QDate start = birthday && birthday->isValid() ? *birthday : today.addYears(-30);
    const QDate first(1920, 1, 1);
    // A birthday of 3 May 1915 starts at 1 January 1920 and one after today starts at today.
    // pickBirthdayTask gives the picker the same two limits, so its initial day lies within its
    // range.
    if (start < first) start = first;
    if (start > today) start = today;
    return start;
}

QString BuddyEditorState::birthdayLabel() const {
    if (!m_birthday) return t("notSpecified");
    // Noon fills in the missing time: it stays on the same day where a clock change skips
    // midnight.
    return formatDate(QDateTime(*m_birthday, QTime(12, 0)));
}

void BuddyEditorState::clearBirthday() {
    m_birthday.reset();
    Q_EMIT fieldsChanged();
}

void BuddyEditorState::pickBirthday() { runDetached(pickBirthdayTask(), "a buddy's birthday"); }

QCoro::Task<> BuddyEditorState::pickBirthdayTask() {
    const QDate today = QDate::currentDate();
    DatePickRequest request;
    request.first = QDate(1920, 1, 1);
    request.initial = birthdayPickerStart(today, m_birthday);
    request.last = today;
    request.title = t("birthday");
    request.keyPrefix = QStringLiteral("buddy-editor-birthday");
    QCoro::Task<std::optional<QDate>> picking = showDatePicker(std::move(request));
    const std::optional<std::optional<QDate>> day = co_await whileOpen(std::move(picking));
    // The outer optional is whileOpen's, the inner one the picker's. Both must hold a value before
    // the day is stored.
    if (!day || !*day) co_return;
    m_birthday = **day;
    Q_EMIT fieldsChanged();
}

// The comparison is exact, case included: a stored "man" matches none of the choices and gives 0.
int BuddyEditorState::sexIndex() const {
    for (int i = 0; i < 4; ++i)
        if (m_sex == QLatin1String(sexValues[i])) return i;
    // A stored value none of the choices know shows as not specified and is kept.
    return 0;
}

void BuddyEditorState::setSexIndex(int index) {
    // A stored text outside the choices reads as index 0, so writing 0 ends here and leaves that
    // text in place.
    if (index < 0 || index > 3 || index == sexIndex()) return;
    setField(m_sex, QString::fromLatin1(sexValues[index]));
}

QStringList BuddyEditorState::sexLabels() const {
    QStringList out;
    for (const char *key : sexKeys)
        out << t(key);
    return out;
}

// Uses the same check as openWebsite, so the page offers the link exactly when opening it would go
// ahead.
bool BuddyEditorState::websiteOpens() const { return httpUrlFrom(m_website).has_value(); }

QString BuddyEditorState::saveLabel() const { return busy() ? t("busy") : t("save"); }

// A country alone gives no route. With address "Kade 1", a blank city and country "Nederland" the
// result is "Kade 1, Nederland".
QString BuddyEditorState::routeAddress() const {
    if (m_address.trimmed().isEmpty() && m_city.trimmed().isEmpty()) return {};
    QStringList parts;
    for (const QString &part : {m_address, m_city, m_countryText})
        if (!part.trimmed().isEmpty()) parts << part.trimmed();
    return parts.join(QStringLiteral(", "));
}

// Reads the form and not the record, so an export includes edits that were not saved. The
// professional agency has no field in the card and is left out.
BuddyCard BuddyEditorState::currentCard() const {
    BuddyCardFields f;
    f.name = m_name.trimmed();
    f.email = trimmedOrNone(m_email);
    f.phone = trimmedOrNone(m_phone);
    f.phoneWork = trimmedOrNone(m_phoneWork);
    f.address = trimmedOrNone(m_address);
    f.city = trimmedOrNone(m_city);
    f.website = trimmedOrNone(m_website);
    f.certification = trimmedOrNone(m_cert);
    f.certNumber = trimmedOrNone(m_certNumber);
    f.country = m_countryCode ? m_countryCode : trimmedOrNone(m_countryText);
    f.birthday = m_birthday;
    f.sex = trimmedOrNone(m_sex);
    return buddyCardFromFiche(f);
}

// Writes the members directly and emits once at the end, so the page updates in one step and the
// setters' suggestion lists are not rebuilt for each value.
void BuddyEditorState::applyCard(const BuddyCard &card) {
    const auto take = [](QString &field, const std::optional<QString> &value) {
        // A blank value in the card counts as absent and does not wipe what was typed. The text is
        // stored untrimmed; persist trims it.
        if (value && !value->trimmed().isEmpty()) field = *value;
    };
    if (card.hasName()) m_name = card.name->trimmed();
    take(m_email, card.email);
    take(m_phone, card.phone);
    take(m_phoneWork, card.phoneWork);
    take(m_address, card.address);
    take(m_city, card.city);
    take(m_website, card.website);
    take(m_cert, card.certification);
    take(m_certNumber, card.certNumber);
    if (card.birthday) m_birthday = card.birthday;
    if (card.sex && !card.sex->isEmpty()) m_sex = *card.sex;
    const QString country = card.country.value_or(QString()).trimmed();
    // Two characters are taken as a code: "nl" becomes "NL" with its name as text. An unknown code
    // is kept and serves as its own text.
    if (country.size() == 2) {
        const QString code = country.toUpper();
        m_countryCode = code;
        const WorldCountry *known = countryByCode(code);
        m_countryText = known ? known->name() : code;
        m_countryRows->setRows({});
    } else if (!country.isEmpty()) {
        m_countryText = country;
        const QList<const WorldCountry *> found = countriesMatching(country);
        // A name gets a code only when it matches exactly one country. The code is set before
        // refreshCountries, so one match leaves the list empty and several are offered to choose
        // from.
        m_countryCode = found.size() == 1 ? std::optional<QString>(found.first()->code) : std::nullopt;
        refreshCountries(country);
    }
    // The old suggestions belonged to the text that stood here before the card.
    m_certRows->setRows({});
    Q_EMIT fieldsChanged();
}

void BuddyEditorState::setPortrait(QByteArray bytes, QString fileName, QString contentType) {
    m_portraitBytes = std::move(bytes);
    m_portraitName = std::move(fileName);
    m_portraitType = std::move(contentType);
    // The record's own portrait is no longer what shows.
    m_avatarMediaId.reset();
    Q_EMIT portraitChanged();
}

// Dereferences the API and the token unchecked, so it may only run after saveTask has tested both.
// Returning early leaves the steps already done in place.
QCoro::Task<> BuddyEditorState::persist() {
    const QString token = *m_session.accessToken;
    BuddyFields fields;
    fields.name = m_name.trimmed();
    fields.email = trimmedOrNone(m_email);
    fields.phone = trimmedOrNone(m_phone);
    fields.phoneWork = trimmedOrNone(m_phoneWork);
    fields.certification = trimmedOrNone(m_cert);
    fields.certNumber = trimmedOrNone(m_certNumber);
    fields.professionalAgency = trimmedOrNone(m_agency);
    fields.address = trimmedOrNone(m_address);
    fields.city = trimmedOrNone(m_city);
    fields.website = trimmedOrNone(m_website);
    fields.birthday = m_birthday;
    fields.sex = trimmedOrNone(m_sex);
    // A typed name that countryFromStored knows is saved as its code, as if it had been picked;
    // other text is saved trimmed.
    const QString typed = m_countryCode ? *m_countryCode : m_countryText.trimmed();
    if (const WorldCountry *country = countryFromStored(typed))
        fields.country = country->code;
    else
        fields.country = trimmedOrNone(typed);
    if (!m_id) {
        QCoro::Task<NamedEntity> creating = m_api->createBuddy(token, fields);
        const std::optional<NamedEntity> created = co_await whileOpen(std::move(creating));
        if (!created) co_return;
        // From here on this page edits the buddy it made: a retry never makes a second.
        m_id = created->id;
        Q_EMIT recordChanged();
    } else {
        QCoro::Task<BuddyFiche> patching = m_api->patchBuddy(token, *m_id, fields);
        // Only the arrival of the answer counts; the returned record is not read back into the
        // form.
        if (!co_await whileOpen(std::move(patching))) co_return;
    }
    // A name and a type are present only for a portrait set through setPortrait and not yet
    // uploaded. By now m_id is set on both paths above.
    if (m_portraitBytes && !m_portraitName.isEmpty() && !m_portraitType.isEmpty()) {
        MediaUploadOptions options;
        options.role = QStringLiteral("avatar");
        const QString shown = fields.name.isEmpty() ? t("photo") : fields.name;
        options.title = shown + QStringLiteral(" 1");
        QCoro::Task<QString> uploading = m_api->uploadEntityMedia(token, *m_portraitBytes, m_portraitType, *m_id,
                                                                 QStringLiteral("buddy"), m_portraitName, options);
        if (!co_await whileOpen(std::move(uploading))) co_return;
        // Uploaded: a later save does not send it again.
        m_portraitName.clear();
        m_portraitType.clear();
    }
}

QCoro::Task<bool> BuddyEditorState::saveTask() {
    // The busy test keeps a second save from starting, which for a new buddy could create it
    // twice.
    if (!m_api || !m_session.accessToken || m_session.accessToken->isEmpty() || busy()) co_return false;
    if (m_name.trimmed().isEmpty()) {
        setErrorText(t("enterName"));
        co_return false;
    }
    if (const auto problem = firstOptionalContactError({m_phone, m_email, m_phoneWork, m_website})) {
        setErrorText(*problem);
        co_return false;
    }
    std::function<void()> done = [this] { Q_EMIT saved(); };
    // Read before persist is called: a QCoro task starts at once and a create sets m_id, after
    // which isNew would be false.
    const char *failureKey = isNew() ? "errBuddyAdd" : "errBuddyEdit";
    QCoro::Task<> writing = persist();
    co_return co_await act(std::move(writing), std::move(done), failureKey);
}

void BuddyEditorState::save() { runDetached(saveTask(), "buddy save"); }

QCoro::Task<> BuddyEditorState::pickPortraitTask() {
    const PickImagesOptions options;
    QCoro::Task<QList<PickedImageFile>> picking = pickImages(QPointer<QObject>(this), options);
    std::function<void(QList<PickedImageFile>)> take = [this](QList<PickedImageFile> picked) {
        // Only the first image is used, and an empty pick keeps the current portrait.
        if (!picked.isEmpty()) setPortrait(picked.first().bytes, picked.first().name, picked.first().contentType);
    };
    // A dialog that failed says so in the page's failure line, which a pick otherwise leaves as it was.
    RunStyle inLine{true, "errorLoginFailed", [this](const QString &text) { setErrorText(text); }};
    (void)co_await act(std::move(picking), std::move(take), std::move(inLine));
}

void BuddyEditorState::pickPortrait() {
    // A portrait arriving during a save could have its name and type cleared by persist after the
    // upload of the previous one, and would then never be sent.
    if (busy()) return;
    runDetached(pickPortraitTask(), "buddy portrait pick");
}

QCoro::Task<> BuddyEditorState::importTask() {
    QCoro::Task<std::optional<BuddyCard>> importing = importBuddyCard();
    const std::optional<std::optional<BuddyCard>> card = co_await whileOpen(std::move(importing));
    if (!card || !*card) co_return;
    applyCard(**card);
}

void BuddyEditorState::importCard() {
    // persist copies the fields when it starts, so card values filled in during a save would be
    // missing from that request.
    if (busy()) return;
    runDetached(importTask(), "contact card import");
}

QCoro::Task<> BuddyEditorState::exportTask() {
    // Taken before the first wait, so typing during the export does not change the card.
    const BuddyCard card = currentCard();
    QCoro::Task<bool> exporting = exportBuddyCard(card);
    const std::optional<bool> written = co_await whileOpen(std::move(exporting));
    if (written && *written) showSnackBar(t("logbookIcardExported"));
}

void BuddyEditorState::exportCard() {
    if (busy()) return;
    runDetached(exportTask(), "contact card export");
}

void BuddyEditorState::openWebsite() {
    const auto url = httpUrlFrom(m_website);
    if (!url) return;
    // The address is a parameter and not a capture: parameters are copied into the coroutine
    // frame, while captures die with the lambda when this method returns.
    auto opening = [](QUrl address) -> QCoro::Task<> {
        const bool opened = co_await platform::urlOpener().openUrl(address);
        Q_UNUSED(opened);
    };
    runDetached(opening(*url), "buddy website");
}

void BuddyEditorState::openRoute() {
    const QString address = routeAddress();
    if (address.isEmpty()) return;
    auto opening = [](QString where) -> QCoro::Task<> {
        const bool opened = co_await openAddressDirections(where);
        Q_UNUSED(opened);
    };
    runDetached(opening(address), "buddy directions");
}

QCoro::Task<bool> showBuddyEditorPage(HttpPelarvindeApi *api, Session session, std::optional<BuddyFiche> existing) {
    const bool isNew = !existing;
    auto *state = new BuddyEditorState(api, std::move(session), std::move(existing));
    // The state may be destroyed while the route is open, so it is reached through a guarded
    // pointer after the wait.
    const QPointer<BuddyEditorState> watched(state);
    RouteSpec routeSpec = buddySheetRoute(QStringLiteral("BuddyEditorPage"),
                                          isNew ? QStringLiteral("new-buddy-page") : QStringLiteral("edit-buddy-page"),
                                          state);
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    if (watched) watched->closePage();
    // An answer without a value converts to false, so leaving without a save reads as not saved.
    co_return answer.toBool();
}
