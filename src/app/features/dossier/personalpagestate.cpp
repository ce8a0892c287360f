/*
 * Holds the personal page's form fields and lists and turns the user's actions into service calls.
 * Data comes in through start and reload, which hand a dossier to apply; the show methods then
 * rebuild the list models from the member lists. Apart from certification saves, writes go through
 * run, which refuses while the page is locked and says failures in a snack. List changes are made
 * after the service has answered and whileOpen has let the coroutine go on. Certifications are
 * saved from within their editor, where persistCert can run several times for one record and a
 * shared CertWrite remembers what earlier attempts achieved.
 */
#include "features/dossier/personalpagestate.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "data/numberformat.h"
#include "data/trimmedtext.h"
#include "features/dossier/certificationeditorstate.h"
#include "features/dossier/dossierrules.h"
#include "features/dossier/dossiersheetroute.h"
#include "features/dossier/sharesheetstates.h"
#include "l10n/uicopy.h"
#include "location/contactchecks.h"
#include "media/mediaview.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

using l10n::t;

namespace {

const QString certEntity = QStringLiteral("certification");

// An absent value gives an empty field. apply keeps this text beside the stored number, so that a
// save can tell whether the field was edited.
QString numberText(const std::optional<double> &value) {
    return value ? formatInputNumber(*value, 1) : QString();
}

// Used for the row and for the delete question, so both name the insurance alike even when the
// company is blank.
QString insuranceTitle(const InsuranceItem &item) {
    const QString company = item.company.value_or(QString()).trimmed();
    return company.isEmpty() ? l10n::t("insurance") : company;
}

// A task that is already finished, for the editor's save callback when the page no longer exists.
QCoro::Task<> nothingToDo() {
    co_return;
}

// Taking the shared pointer by value keeps the prefetch alive in this coroutine's frame until its
// future has ended.
QCoro::Task<PersonalDossier> joinedPrefetch(std::shared_ptr<PersonalDossierLoad> prefetch) {
    co_return co_await prefetch->future.wait();
}

// The parameters live in the coroutine's frame, so the running request needs nothing from the page
// object.
QCoro::Task<> patchPersonalCall(HttpPelarvindeApi *api, QString token, PersonalDetails d) {
    co_await api->patchPersonal(std::move(token), std::move(d));
}

QCoro::Task<> putMedicalCall(HttpPelarvindeApi *api, QString token, MedicalDetails d) {
    co_await api->putMedical(std::move(token), std::move(d));
}

} // namespace

PersonalPageState::PersonalPageState(PersonalServices services, Options options, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_options(std::move(options))
    , m_countryField(new SuggestFieldState(this))
    , m_agencyField(new SuggestFieldState(this))
    , m_certModel(new KeyedListModel("certId", {"certId", "title", "subtitle", "thumbs"}, this))
    , m_iceModel(new KeyedListModel("itemId", {"itemId", "title", "subtitle"}, this))
    , m_insuranceModel(new KeyedListModel("itemId", {"itemId", "title", "subtitle"}, this))
    , m_credentialModel(new KeyedListModel("itemId", {"itemId", "title", "subtitle"}, this))
    , m_certShareModel(new KeyedListModel("shareId", {"shareId", "title", "subtitle", "canRevoke"}, this))
    , m_medicalShareModel(
          new KeyedListModel("shareId", {"shareId", "title", "subtitle", "canRevoke"}, this)) {
    setFailureKey("errorLoginFailed");
    // Read once here; a later change of the session's permission does not alter this member.
    m_credentialsShown = m_services.diveValidation();
    connect(m_countryField, &SuggestFieldState::changed, this,
            [this](const QString &text) { m_countryField->setSuggestions(countryChoices(text)); });
    connect(m_countryField, &SuggestFieldState::picked, this, [this](const NamedEntity &entry) {
        // Picking a country fills in its name and empties the suggestions, whereas the agency
        // field below refills its list from the picked name.
        m_countryField->setText(entry.name);
        m_countryField->setSuggestions({});
    });
    m_agencyField->setCreateLabel(t("otherOrg"));
    connect(m_agencyField, &SuggestFieldState::changed, this,
            [this](const QString &text) { m_agencyField->setSuggestions(agencyChoices(text)); });
    connect(m_agencyField, &SuggestFieldState::picked, this, [this](const NamedEntity &entry) {
        m_agencyField->setText(entry.name);
        m_agencyField->setSuggestions(agencyChoices(entry.name));
    });
    // Accepting an agency that is not in the list needs no new record: the typed text stays in the
    // field, and addCredential reads it from there.
    connect(m_agencyField, &SuggestFieldState::createRequested, this,
            [this] { m_agencyField->setSuggestions(agencyChoices(m_agencyField->text())); });
    resetCredentialDialog();
    // locked depends on busy, so a change of one must be announced as a change of the other.
    connect(this, &ScreenState::busyChanged, this, &PersonalPageState::lockChanged);
    // The sheets are reached through replaceable functions. They capture a copy of the services
    // rather than the page, so calling one does not depend on this object's members.
    m_sheets.disclosure = [services = m_services](QList<CertificationItem> certs) {
        return showDisclosureSheet(services, std::move(certs));
    };
    m_sheets.medical = [services = m_services] { return showMedicalShareSheet(services); };
    m_sheets.certification = [services = m_services](std::optional<CertificationItem> cert,
                                                     std::function<QCoro::Task<>(CertificationDraft)> save) {
        return showCertificationEditor(services, std::move(cert), std::move(save));
    };
}

PersonalPageState::~PersonalPageState() = default;

// Locked while the first load runs, while an action is under way, or when there is no access
// token. The write methods rely on this test before they dereference the token.
bool PersonalPageState::locked() const {
    return m_loading || busy() || !m_services.token();
}

// The model rows hold finished texts, not keys, so a new language shows up only after the rows are
// built again from the member lists.
void PersonalPageState::retranslate() {
    m_agencyField->setCreateLabel(t("otherOrg"));
    showCerts();
    showContacts();
    showCredentials();
    showShares();
}

// The three known words pass straight through; another spelling is normalized for display, and one
// that stays unknown shows as no choice.
QString PersonalPageState::sex() const {
    if (m_sex == QLatin1String("male") || m_sex == QLatin1String("female") || m_sex == QLatin1String("other"))
        return *m_sex;
    return normalizeSex(m_sex).value_or(QString());
}

void PersonalPageState::setSex(const QString &value) {
    m_sex = trimmedOrNone(value);
    emit formChanged();
}

void PersonalPageState::setBloodType(const QString &value) {
    m_bloodType = trimmedOrNone(value);
    emit formChanged();
}

void PersonalPageState::setRhesus(const QString &value) {
    m_rhesus = trimmedOrNone(value);
    emit formChanged();
}

// Called once data has been applied or a failure is said. A failed prefetch does not come here, so
// the page stays locked during its second attempt.
void PersonalPageState::finishLoading() {
    m_loading = false;
    emit lockChanged();
}

void PersonalPageState::start() {
    // A prefetch that has already succeeded is applied without a wait, so the view opens with its
    // data in place and no loading line.
    if (m_options.prefetch && m_options.prefetch->result) {
        apply(*m_options.prefetch->result);
        finishLoading();
        // showPersonalSheet calls start before the route is shown, so the signal is put off to the
        // event loop; emitted now, it would come before the view could listen.
        if (m_options.scrollToSection == QLatin1String("certs"))
            QTimer::singleShot(0, this, [this] { emit scrollToCertsRequested(); });
        return;
    }
    runDetached(reload(true), "personal dossier");
}

// Loads the dossier, joining the prefetch when allowed. The retry passes false, which makes joined
// false and thereby rules out a third attempt.
QCoro::Task<> PersonalPageState::reload(bool prefetchAllowed) {
    const auto token = m_services.token();
    if (!token) co_return;
    const bool joined = prefetchAllowed && m_options.prefetch;
    // The page shows its own loading line: the load does not count as the page's writes.
    RunStyle inSnack{false, "errorLoginFailed", [this](const QString &text) {
                         finishLoading();
                         m_services.say(text);
                     }};
    // A prefetch that failed is not shown: the page loads once more on its own.
    auto retry = std::make_shared<bool>(false);
    // The assignment is intended: it records that a retry is due and at the same time claims the
    // failure, but only when the prefetch was joined.
    inSnack.takesFailure = [joined, retry](const std::exception_ptr &) { return *retry = joined; };
    std::function<void(PersonalDossier)> show = [this](PersonalDossier dossier) {
        apply(dossier);
        finishLoading();
        if (m_options.scrollToSection == QLatin1String("certs")) emit scrollToCertsRequested();
    };
    QCoro::Task<PersonalDossier> loading =
        joined ? joinedPrefetch(m_options.prefetch)
               : loadPersonalDossier(*token, m_services.api, m_services.diveValidation());
    // Stop when the load succeeded or its failure has been reported; what remains is a failed
    // prefetch, which is followed by a load of the page's own.
    if (co_await load(std::move(loading), std::move(show), std::move(inSnack)) || !*retry) co_return;
    co_await reload(false);
}

// Replaces the form and the lists with the dossier's contents, overwriting whatever was in the
// fields.
void PersonalPageState::apply(const PersonalDossier &d) {
    const PersonalDetails &p = d.personal;
    m_address = p.address.value_or(QString());
    m_city = p.city.value_or(QString());
    m_region = p.region.value_or(QString());
    m_phone = p.phone.value_or(QString());
    m_mobile = p.mobile.value_or(QString());
    // The exact numbers are kept beside their displayed texts, because the text alone may not
    // carry the whole value back on a save.
    m_storedHeight = p.heightCm;
    m_storedWeight = p.weightKg;
    m_height = m_loadedHeight = numberText(p.heightCm);
    m_weight = m_loadedWeight = numberText(p.weightKg);
    // A later save therefore sends the normalized word rather than the stored spelling, or none
    // when the spelling was not recognized.
    m_sex = normalizeSex(p.sex);
    m_lenses = p.lenses.value_or(QString());
    m_finSize = p.finSize.value_or(QString());
    m_remarks = p.remarks.value_or(QString());
    const QString stored = p.country.value_or(QString());
    // A recognized country is shown by name and goes back as its code on saving; an unrecognized
    // text is shown and saved as it is.
    const WorldCountry *country = countryFromStored(stored);
    m_countryField->setText(country ? country->name() : stored);
    m_countryField->setSuggestions(countryChoices(m_countryField->text()));
    m_bloodType = d.medical.bloodType;
    m_rhesus = d.medical.rhesus;
    m_allergies = d.medical.allergies.value_or(QString());
    m_medication = d.medical.medication.value_or(QString());
    m_certs = d.certs;
    m_ice = d.ice;
    m_insurance = d.insurance;
    m_outgoing = d.outgoing;
    m_credentials = d.credentials;
    m_credentialsLoaded = d.credentialsLoaded;
    m_credentialsError = d.credentialsError.value_or(QString());
    // Set before the signals below, so that handlers which read it already see a loaded page.
    m_loaded = true;
    emit formChanged();
    showCerts();
    showContacts();
    showCredentials();
    showShares();
    emit lockChanged();
}

void PersonalPageState::showCerts() {
    QList<QVariantMap> rows;
    for (const CertificationItem &c : m_certs) {
        QVariantList thumbs;
        // The thumbnails follow the order of certificationSides, which viewCert also uses, so a
        // thumbnail's position can serve as the viewer's index. A photo without bytes gets an
        // invalid variant, not an empty array.
        for (const CertificationMedia &m : certificationSides(c))
            thumbs << QVariantMap{{QStringLiteral("id"), m.id},
                                  {QStringLiteral("bytes"), m.bytes ? QVariant(*m.bytes) : QVariant()}};
        rows << QVariantMap{{QStringLiteral("certId"), c.id},
                            {QStringLiteral("title"), certificationTitle(c)},
                            {QStringLiteral("subtitle"), certificationSubtitle(c)},
                            {QStringLiteral("thumbs"), thumbs}};
    }
    m_certModel->setRows(std::move(rows));
    emit listsChanged();
}

// Rebuilds the emergency contacts and the insurance rows together, so a change to either list
// needs just this call. A contact's subtitle is the phone number, or the e-mail address when the
// phone is blank.
void PersonalPageState::showContacts() {
    QList<QVariantMap> ice;
    for (const EmergencyItem &e : m_ice) {
        const QString phone = e.phone.value_or(QString()).trimmed();
        ice << QVariantMap{
            {QStringLiteral("itemId"), e.id},
            {QStringLiteral("title"), e.name},
            {QStringLiteral("subtitle"), phone.isEmpty() ? e.email.value_or(QString()) : phone}};
    }
    m_iceModel->setRows(std::move(ice));
    QList<QVariantMap> insurance;
    for (const InsuranceItem &i : m_insurance)
        insurance << QVariantMap{{QStringLiteral("itemId"), i.id},
                                 {QStringLiteral("title"), insuranceTitle(i)},
                                 {QStringLiteral("subtitle"), i.number.value_or(QString())}};
    m_insuranceModel->setRows(std::move(insurance));
    emit listsChanged();
}

void PersonalPageState::showCredentials() {
    QList<QVariantMap> rows;
    for (const ProfessionalCredential &c : m_credentials)
        rows << QVariantMap{{QStringLiteral("itemId"), c.id},
                            {QStringLiteral("title"), credentialTitle(c)},
                            {QStringLiteral("subtitle"), c.memberId}};
    m_credentialModel->setRows(std::move(rows));
    emit listsChanged();
}

void PersonalPageState::showShares() {
    // The clock is read once, so the rows are all judged against the same moment.
    const Instant now = Instant::fromDateTime(platform::clock().now());
    QList<QVariantMap> certRows, medicalRows;
    // Only the kind "medical" goes to the medical list; a share of another kind lands among the
    // certification shares.
    for (const PersonalDisclosure &d : m_outgoing) {
        // canRevoke depends on withdrawal alone: a share whose period has run out still offers it.
        const QVariantMap row{{QStringLiteral("shareId"), d.id},
                              {QStringLiteral("title"), disclosureTitle(d)},
                              {QStringLiteral("subtitle"), disclosureSubtitle(d, now)},
                              {QStringLiteral("canRevoke"), !d.revokedAt.has_value()}};
        (d.kind == QLatin1String("medical") ? medicalRows : certRows) << row;
    }
    m_certShareModel->setRows(std::move(certRows));
    m_medicalShareModel->setRows(std::move(medicalRows));
    emit listsChanged();
}

// Runs one write under the page's lock and returns whether it succeeded, which callers use to
// decide on their success message. A locked page gives false without a word.
QCoro::Task<bool> PersonalPageState::run(std::function<QCoro::Task<>()> action) {
    if (locked()) co_return false;
    RunStyle inSnack{true, "errorLoginFailed", [this](const QString &text) { m_services.say(text); }};
    // A QCoro task starts running when its function is called, so this must come after the lock
    // test; otherwise the request would go out even though the page refuses it.
    QCoro::Task<> acting = action();
    std::function<void()> done;
    co_return co_await act(std::move(acting), std::move(done), std::move(inSnack));
}

void PersonalPageState::savePersonal() {
    runDetached(savePersonalNow(), "personal details save");
}

QCoro::Task<> PersonalPageState::savePersonalNow() {
    if (!canSave()) co_return;
    // Both numbers are checked before anything is sent; the first bad one is said and ends the
    // save, leaving the form as typed.
    for (const QString &number : {m_phone, m_mobile})
        if (const auto error = optionalPhoneError(number)) {
            m_services.say(*error);
            co_return;
        }
    PersonalDetails d;
    d.address = m_address.trimmed();
    d.city = m_city.trimmed();
    d.region = m_region.trimmed();
    const QString countryText = m_countryField->text().trimmed();
    // The reverse of what apply does: the displayed name becomes the code again, and free text is
    // sent trimmed.
    const WorldCountry *country = countryFromStored(countryText);
    d.country = country ? country->code : countryText;
    d.phone = m_phone.trimmed();
    d.mobile = m_mobile.trimmed();
    // An untouched field sends the stored number, not its text read back: a height loaded as
    // 180.25 returns as 180.25 however the field wrote it. An edited field is parsed in the user's
    // number format.
    d.heightCm = m_height == m_loadedHeight ? m_storedHeight : parseLocaleNumber(m_height);
    d.weightKg = m_weight == m_loadedWeight ? m_storedWeight : parseLocaleNumber(m_weight);
    d.sex = m_sex;
    d.lenses = m_lenses.trimmed();
    d.finSize = m_finSize.trimmed();
    d.remarks = m_remarks.trimmed();
    // The action captures the api, the token and the finished details by value, not the page, so
    // later edits to the form do not reach this request.
    HttpPelarvindeApi *api = m_services.api;
    const QString token = *m_services.token();
    std::function<QCoro::Task<>()> action = [api, token, d] { return patchPersonalCall(api, token, d); };
    if (co_await run(std::move(action))) m_services.say(t("savedOnlyYou"));
}

void PersonalPageState::saveMedical() {
    runDetached(saveMedicalNow(), "medical details save");
}

// Sends the four medical fields together. Blood type and rhesus go as their setters left them,
// while the free texts are trimmed here.
QCoro::Task<> PersonalPageState::saveMedicalNow() {
    if (!canSave()) co_return;
    MedicalDetails d;
    d.bloodType = m_bloodType;
    d.rhesus = m_rhesus;
    d.allergies = m_allergies.trimmed();
    d.medication = m_medication.trimmed();
    HttpPelarvindeApi *api = m_services.api;
    const QString token = *m_services.token();
    std::function<QCoro::Task<>()> action = [api, token, d] { return putMedicalCall(api, token, d); };
    if (co_await run(std::move(action))) m_services.say(t("medicalSavedOnlyYou"));
}

// A blank name or a locked page ends this silently; a bad phone number or address is explained to
// the user. Phone and e-mail may both be left out.
void PersonalPageState::addIce(const QString &name, const QString &phone, const QString &email) {
    if (name.trimmed().isEmpty() || locked()) return;
    ContactFields fields;
    fields.phone = phone;
    fields.email = email;
    if (const auto error = firstOptionalContactError(fields)) {
        m_services.say(*error);
        return;
    }
    const QString n = name.trimmed();
    const std::optional<QString> p = trimmedOrNone(phone);
    const std::optional<QString> e = optionalEmailValue(email);
    // This lambda is not itself a coroutine: it passes copies to createIce, whose frame then owns
    // them for as long as the request runs.
    std::function<QCoro::Task<>()> action = [this, n, p, e] { return createIce(n, p, e); };
    runDetached(run(std::move(action)), "emergency contact");
}

QCoro::Task<> PersonalPageState::createIce(QString name, std::optional<QString> phone,
                                           std::optional<QString> email) {
    QCoro::Task<EmergencyItem> creating =
        m_services.api->createEmergencyContact(*m_services.token(), email, name, phone);
    // No value means the page must not be used any more, so the member list and the models below
    // stay untouched. A failed request leaves by exception and is reported by run.
    const std::optional<EmergencyItem> item = co_await whileOpen(std::move(creating));
    if (!item) co_return;
    QList<EmergencyItem> list = m_ice;
    // The service's own record is appended, since its id is what a later delete has to name.
    list << *item;
    m_ice = std::move(list);
    showContacts();
}

// Only the phone number is checked. Company and number may be blank, in which case the row falls
// back to the general title.
void PersonalPageState::addInsurance(const QString &company, const QString &number, const QString &phone) {
    if (locked()) return;
    if (const auto error = optionalPhoneError(phone)) {
        m_services.say(*error);
        return;
    }
    const auto c = trimmedOrNone(company), n = trimmedOrNone(number), p = trimmedOrNone(phone);
    std::function<QCoro::Task<>()> action = [this, c, n, p] { return createInsurance(c, n, p); };
    runDetached(run(std::move(action)), "insurance");
}

// Works as createIce does: the row appears once the service has returned the stored record.
QCoro::Task<> PersonalPageState::createInsurance(std::optional<QString> company,
                                                 std::optional<QString> number,
                                                 std::optional<QString> phone) {
    QCoro::Task<InsuranceItem> creating =
        m_services.api->createInsurance(*m_services.token(), company, number, phone);
    const std::optional<InsuranceItem> item = co_await whileOpen(std::move(creating));
    if (!item) co_return;
    QList<InsuranceItem> list = m_insurance;
    list << *item;
    m_insurance = std::move(list);
    showContacts();
}

// Puts the agency field back to its starting text together with the suggestions for it, because
// setting the text here is not relied on to refresh them.
void PersonalPageState::resetCredentialDialog() {
    m_agencyField->setText(QStringLiteral("PADI"));
    m_agencyField->setSuggestions(agencyChoices(QStringLiteral("PADI")));
}

void PersonalPageState::addCredential(const QString &role, const QString &memberId) {
    const QString agency = m_agencyField->text().trimmed();
    // A missing agency or member number, or a page that may not add credentials, ends this without
    // a message.
    if (agency.isEmpty() || memberId.trimmed().isEmpty() || !canAddCredential()) return;
    // Credentials are stored as one list, so an addition sends the existing entries along with the
    // new one.
    QList<ProfessionalCredential> list = m_credentials;
    ProfessionalCredential added;
    added.id = QStringLiteral("new");
    // Any role but "instructor" is sent as "divemaster", an empty one included.
    added.role = role == QLatin1String("instructor") ? role : QStringLiteral("divemaster");
    added.agency = agency;
    added.memberId = memberId.trimmed();
    list << added;
    std::function<QCoro::Task<>()> action = [this, list] { return writeCredentials(list); };
    runDetached(run(std::move(action)), "credential");
}

// Shared by adding and deleting. The reply replaces the local list, ids included, and a failed
// write leaves m_credentials as it was.
QCoro::Task<> PersonalPageState::writeCredentials(QList<ProfessionalCredential> list) {
    QCoro::Task<QList<ProfessionalCredential>> writing =
        m_services.api->putProfessionalCredentials(*m_services.token(), std::move(list));
    std::optional<QList<ProfessionalCredential>> stored = co_await whileOpen(std::move(writing));
    if (!stored) co_return;
    m_credentials = std::move(*stored);
    showCredentials();
}

// First half of a deletion: it finds a name for the question and notes what is pending. Nothing is
// removed until confirmDelete.
void PersonalPageState::askDelete(const QString &kind, const QString &id) {
    if (locked()) return;
    QString name;
    if (kind == QLatin1String("cert")) {
        for (const CertificationItem &c : m_certs)
            if (c.id == id) name = certificationTitle(c);
    } else if (kind == QLatin1String("ice")) {
        for (const EmergencyItem &e : m_ice)
            if (e.id == id) name = e.name;
    } else if (kind == QLatin1String("insurance")) {
        for (const InsuranceItem &i : m_insurance)
            if (i.id == id) name = insuranceTitle(i);
    } else if (kind == QLatin1String("credential")) {
        // Deleting a credential writes the remaining list back, so with a list that could not be
        // read it would wipe entries the page does not know.
        if (!m_credentialsLoaded) return;
        for (const ProfessionalCredential &c : m_credentials)
            if (c.id == id) name = credentialTitle(c);
    } else {
        // An unknown kind must not become pending, because deleteNow treats whatever is left over
        // as insurance.
        return;
    }
    // Also reached when no entry has this id: the question is still asked, with a general wording.
    if (name.trimmed().isEmpty()) name = t("thisItem");
    m_pendingKind = kind;
    m_pendingId = id;
    m_pendingName = name;
    emit pendingDeleteChanged();
}

void PersonalPageState::cancelDelete() {
    m_pendingKind.clear();
    m_pendingId.clear();
    m_pendingName.clear();
    emit pendingDeleteChanged();
}

void PersonalPageState::confirmDelete() {
    // Copied first, since cancelDelete clears these members. A second confirmation then finds an
    // empty id and does nothing.
    const QString kind = m_pendingKind, id = m_pendingId;
    cancelDelete();
    if (id.isEmpty()) return;
    std::function<QCoro::Task<>()> action = [this, kind, id] { return deleteNow(kind, id); };
    runDetached(run(std::move(action)), "dossier delete");
}

QCoro::Task<> PersonalPageState::deleteNow(QString kind, QString id) {
    const QString token = *m_services.token();
    HttpPelarvindeApi *api = m_services.api;
    // Credentials are removed by writing the list without the entry; the reply then refreshes the
    // rows.
    if (kind == QLatin1String("credential")) {
        QList<ProfessionalCredential> list = m_credentials;
        list.removeIf([&](const ProfessionalCredential &c) { return c.id == id; });
        co_await writeCredentials(std::move(list));
        co_return;
    }
    if (kind == QLatin1String("cert")) {
        QCoro::Task<> deleting = api->deleteCertification(token, id);
        // The entry leaves the local list only after the service has deleted it, so a failure
        // keeps the row on screen.
        if (!co_await whileOpen(std::move(deleting))) co_return;
        QList<CertificationItem> list = m_certs;
        list.removeIf([&](const CertificationItem &c) { return c.id == id; });
        m_certs = std::move(list);
        showCerts();
    } else if (kind == QLatin1String("ice")) {
        QCoro::Task<> deleting = api->deleteEmergencyContact(token, id);
        if (!co_await whileOpen(std::move(deleting))) co_return;
        QList<EmergencyItem> list = m_ice;
        list.removeIf([&](const EmergencyItem &e) { return e.id == id; });
        m_ice = std::move(list);
        showContacts();
    } else {
        // Only insurance is left here, as askDelete admits no other kind.
        QCoro::Task<> deleting = api->deleteInsurance(token, id);
        if (!co_await whileOpen(std::move(deleting))) co_return;
        QList<InsuranceItem> list = m_insurance;
        list.removeIf([&](const InsuranceItem &i) { return i.id == id; });
        m_insurance = std::move(list);
        showContacts();
    }
}

// No lock test of its own: run makes it before the request starts.
void PersonalPageState::revokeShare(const QString &shareId) {
    std::function<QCoro::Task<>()> action = [this, shareId] { return revokeNow(shareId); };
    runDetached(run(std::move(action)), "share revoke");
}

QCoro::Task<> PersonalPageState::revokeNow(QString shareId) {
    QCoro::Task<> revoking = m_services.api->revokeDisclosure(*m_services.token(), shareId);
    if (!co_await whileOpen(std::move(revoking))) co_return;
    QList<PersonalDisclosure> list = m_outgoing;
    // The withdrawn share is dropped from the page's list rather than marked as withdrawn.
    list.removeIf([&](const PersonalDisclosure &d) { return d.id == shareId; });
    m_outgoing = std::move(list);
    showShares();
}

void PersonalPageState::shareCerts() {
    runDetached(shareCertsNow(), "certification share");
}

QCoro::Task<> PersonalPageState::shareCertsNow() {
    if (locked() || m_certs.isEmpty()) co_return;
    QCoro::Task<std::optional<DisclosureDraft>> asking = m_sheets.disclosure(m_certs);
    // Two optionals are nested: the outer one is empty when the page may not go on, the inner one
    // when the sheet returned no draft. Both must be tested before the double dereference.
    const std::optional<std::optional<DisclosureDraft>> draft = co_await whileOpen(std::move(asking));
    if (!draft || !*draft) co_return;
    const DisclosureDraft d = **draft;
    std::function<QCoro::Task<>()> action = [this, d] {
        return createShare(d.audience, d.days, d.email, d.certificationIds, QStringLiteral("certification"));
    };
    // run tests the lock again, because the page may have become busy while the sheet was open; in
    // that case neither a share nor this message follows.
    if (co_await run(std::move(action))) m_services.say(t("certSharedMail"));
}

void PersonalPageState::shareMedical() {
    runDetached(shareMedicalNow(), "medical share");
}

QCoro::Task<> PersonalPageState::shareMedicalNow() {
    if (locked()) co_return;
    // The sheet needs nothing from the page, and the share later goes out with an empty list of
    // certification ids.
    QCoro::Task<std::optional<MedicalShareDraft>> asking = m_sheets.medical();
    const std::optional<std::optional<MedicalShareDraft>> draft = co_await whileOpen(std::move(asking));
    if (!draft || !*draft) co_return;
    const MedicalShareDraft d = **draft;
    std::function<QCoro::Task<>()> action = [this, d] {
        return createShare(d.audience, d.days, d.email, QStringList(), QStringLiteral("medical"));
    };
    if (co_await run(std::move(action))) m_services.say(t("medicalSharedMail"));
}

// Serves both kinds of share; the kind decides in which of the two lists showShares puts the new
// row.
QCoro::Task<> PersonalPageState::createShare(QString audience, int days, QString email, QStringList certIds,
                                             QString kind) {
    QCoro::Task<PersonalDisclosure> creating =
        m_services.api->createDisclosure(*m_services.token(), audience, days, email, certIds, kind);
    const std::optional<PersonalDisclosure> share = co_await whileOpen(std::move(creating));
    if (!share) co_return;
    QList<PersonalDisclosure> list = m_outgoing;
    // A new share goes to the front, unlike contacts and insurances, which are appended.
    list.prepend(*share);
    m_outgoing = std::move(list);
    showShares();
}

void PersonalPageState::addCert() {
    if (!locked()) runDetached(editCertNow(std::nullopt), "certification editor");
}

void PersonalPageState::editCert(const QString &certId) {
    if (locked()) return;
    // Works on a copy of the entry, so replacing m_certs during the edit does not affect the
    // editor. An unknown id opens nothing.
    for (const CertificationItem &c : m_certs)
        if (c.id == certId) {
            runDetached(editCertNow(c), "certification editor");
            return;
        }
}

QCoro::Task<> PersonalPageState::editCertNow(std::optional<CertificationItem> cert) {
    // One record per editor session, shared by its save attempts, so that a repeated save
    // continues where the last one failed.
    auto write = std::make_shared<CertWrite>();
    write->existing = cert;
    const QPointer<PersonalPageState> self(this);
    // The callback guards the page with a QPointer, as the editor may call it after the page is
    // gone. It bypasses run, so a failure reaches the editor instead of the page's snack.
    std::function<QCoro::Task<>(CertificationDraft)> save =
        [self, write](CertificationDraft draft) -> QCoro::Task<> {
        if (!self) return nothingToDo();
        return self->persistCert(std::move(draft), write);
    };
    // The list is already refreshed by the save; the returned draft adds nothing.
    (void)co_await m_sheets.certification(std::move(cert), std::move(save));
}

// Saves the record first, since the photos need its id, then the front and the back, and finally
// fetches the list anew. An exception at any step ends the attempt, and CertWrite keeps what was
// done so far.
QCoro::Task<> PersonalPageState::persistCert(CertificationDraft draft, std::shared_ptr<CertWrite> write) {
    const auto token = m_services.token();
    if (!token) co_return;
    HttpPelarvindeApi *api = m_services.api;
    const bool firstAttempt = !write->attempted;
    write->attempted = true;
    // A record created by an earlier attempt comes first. If creating succeeded but the front
    // upload failed, the next save patches that record instead of creating a second one.
    const std::optional<CertificationItem> target = write->created ? write->created : write->existing;
    CertificationItem saved;
    if (target) {
        saved = co_await api->patchCertification(*token, draft.agency, target->id, draft.level, draft.number);
    } else {
        saved = co_await api->createCertification(*token, draft.agency, draft.level, draft.number);
        write->created = saved;
    }
    // The photos as the service holds them, except on an edit's first save, which starts
    // from the certification as it was opened.
    const QList<CertificationMedia> current =
        firstAttempt && write->existing ? write->existing->media : saved.media;
    co_await syncSide(*token, saved, current, QStringLiteral("front"), draft.frontMediaId, draft.frontUpload,
                      write);
    co_await syncSide(*token, saved, current, QStringLiteral("back"), draft.backMediaId, draft.backUpload,
                      write);
    // Fetched again because the saved record was returned before the photos were changed.
    QCoro::Task<QList<CertificationItem>> listing = api->listCertifications(*token);
    std::optional<QList<CertificationItem>> list = co_await whileOpen(std::move(listing));
    if (!list) co_return;
    m_certs = std::move(*list);
    showCerts();
}

// Brings one side of the card in line with the draft. Example: the front holds A and B, B is kept
// and nothing is uploaded; A is detached, B counts as present, and no attach follows. With an
// upload, A and B are both detached and the new image is added.
QCoro::Task<> PersonalPageState::syncSide(QString token, CertificationItem saved,
                                          QList<CertificationMedia> current, QString role,
                                          std::optional<QString> keptId,
                                          std::optional<PickedImageFile> upload,
                                          std::shared_ptr<CertWrite> write) {
    HttpPelarvindeApi *api = m_services.api;
    QStringList present;
    for (const CertificationMedia &m : current) {
        if (m.role != role) continue;
        if (!upload && keptId && m.id == *keptId) {
            present << m.id;
            continue;
        }
        // On a retry the given list may still name a photo that an earlier attempt detached;
        // detaching it twice is avoided.
        if (write->detached.contains(m.id)) continue;
        co_await api->detachMedia(token, saved.id, certEntity, m.id);
        // Noted only after the call has returned, so a failed detach is tried again on the next
        // save.
        write->detached.insert(m.id);
    }
    if (upload) {
        MediaUploadOptions options;
        options.role = role;
        co_await api->uploadEntityMedia(token, upload->bytes, upload->contentType, saved.id, certEntity,
                                        upload->name, options);
    } else if (keptId && !present.contains(*keptId)) {
        // Reached when the kept photo is not among this side's current ones, for instance when it
        // was held under another role.
        co_await api->attachMedia(token, saved.id, certEntity, *keptId, role, 0);
    }
}

void PersonalPageState::openCertViewer(const QString &certId, int index) {
    for (const CertificationItem &c : m_certs)
        if (c.id == certId) {
            runDetached(viewCert(c, index), "certification viewer");
            return;
        }
}

QCoro::Task<> PersonalPageState::viewCert(CertificationItem cert, int index) {
    // The ticket is tested after each wait; once it no longer holds, the viewer stays closed.
    const Ticket ticket = beginAction();
    const auto token = m_services.token();
    QStringList urls;
    for (const CertificationMedia &side : certificationSides(cert)) {
        // Starts with the bytes already at hand and replaces them when the service delivers a
        // non-empty image. A failed fetch is swallowed on purpose, so one missing photo does not
        // keep the others from opening.
        std::optional<QByteArray> bytes = side.bytes;
        if (token) {
            try {
                const auto card =
                    co_await m_services.api->getMediaBytes(*token, side.id, QStringLiteral("card"));
                if (card && !card->isEmpty()) bytes = card;
            } catch (...) {
            }
            if (!ticket) co_return;
        }
        urls << mediaViewerUrl(side.contentType, bytes, side.id, std::nullopt);
    }
    if (!ticket || urls.isEmpty()) co_return;
    // Needs the emptiness test above, as clamp requires an upper bound not below the lower. With
    // two photos an index of 5 opens the second and -1 the first.
    openPhotoViewer(urls, std::clamp(index, 0, int(urls.size()) - 1));
}

QCoro::Task<> showPersonalSheet(PersonalServices services, PersonalPageState::Options options) {
    auto *state = new PersonalPageState(std::move(services), std::move(options));
    // The route owns the state and may have deleted it by the time showRoute returns, so close is
    // called through a watched pointer.
    const QPointer<PersonalPageState> watched(state);
    RouteSpec route = dossierSheetRoute(QStringLiteral("PersonalPage"), QStringLiteral("personal-sheet"),
                                        state, 760, false);
    // Started before the route is shown, so a finished prefetch is already applied when the view
    // is built.
    state->start();
    co_await showRoute(std::move(route));
    if (watched) watched->close();
}
