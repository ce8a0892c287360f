/*
 * Keeps the form of one dive operator and turns it into the record that a save sends. The
 * constructor fills the form from an existing record, or leaves it blank for a new one. Setters,
 * dropdown choices and suggestion picks then change it, and the getters derive links, rows and
 * queries from the current values. For an existing operator, an address, city or country edit also
 * restarts a delayed geocoder look-up, whose answer supplies the position for the map and the
 * directions. Saving checks the input first, then creates or patches the record and asks the sheet
 * to close.
 */
#include "features/catalog/editors/operatoreditorpagestate.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "data/marlofeenscales.h"
#include "l10n/uicopy.h"
#include "location/contactchecks.h"
#include "location/outsidelinks.h"
#include "platform/detached.h"
#include "widgets/suggest/suggestfieldstate.h"


namespace {

constexpr int operatorEditorCountryChoices = 12;

// Keeps the order in which countriesMatching returns its matches and stops at the limit, so 30
// matches give the first 12 and no match gives an empty list. The country code goes into id
// because onCountryPicked stores that id as the picked code.
QList<NamedEntity> operatorEditorCountryChoicesFor(const QString &query) {
    QList<NamedEntity> out;
    for (const WorldCountry *country : countriesMatching(query)) {
        if (out.size() == operatorEditorCountryChoices) break;
        NamedEntity entry;
        entry.id = country->code;
        entry.name = country->name();
        entry.source = QStringLiteral("country");
        entry.subtitle = country->code;
        out << entry;
    }
    return out;
}

// Turns blank input into none, so that draft leaves a field unset instead of sending an empty
// text. "  " gives none and " Bonaire " gives "Bonaire".
std::optional<QString> operatorEditorTrimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

// The order here is the order of the dropdowns. The field is the key into m_facilities, while the
// scale names the list of choices; the two can differ, as "parties" does with its scale "days".
// The list is static, so pointers that scaleOf returns into it stay valid.
const QList<OperatorEditorPageState::Scale> &OperatorEditorPageState::facilityScales() {
    static const QList<Scale> scales{
        {"parties", "days", "operator-editor-parties", "facilityDays"},
        {"shop_type", "shop_type", "operator-editor-shop-type", "facilityShopType"},
        {"tank_filling", "tank_filling", "operator-editor-tank", "facilityTankFilling"},
        {"camera_rental", "camera_rental", "operator-editor-camera", "facilityCameraRental"},
        {"gear_rental", "gear_rental", "operator-editor-gear", "facilityGearRental"},
        {"video", "video", "operator-editor-video", "video"},
        {"group_size", "group_size", "operator-editor-group", "facilityGroupSize"},
    };
    return scales;
}

// The three fields share the scale "language" and so offer the same choices, but each keeps its
// own value under its own field.
const QList<OperatorEditorPageState::Scale> &OperatorEditorPageState::languageScales() {
    static const QList<Scale> scales{
        {"main_language", "language", "operator-editor-lang-1", "mainLang"},
        {"second_language", "language", "operator-editor-lang-2", "secondLang"},
        {"third_language", "language", "operator-editor-lang-3", "thirdLang"},
    };
    return scales;
}

OperatorEditorPageState::OperatorEditorPageState(HttpPelarvindeApi *api, Session session,
                                                 std::optional<DiveSchool> existing, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_existing(std::move(existing))
    , m_countryField(new SuggestFieldState(this))
    , m_educationField(new SuggestFieldState(this))
    , m_geocodeTimer(this, [this] {
        // The query and country are read when the timer fires, not when it was started, so the
        // request carries the latest input.
        runDetached(geocodeFlow(m_session.accessToken.value_or(QString()), geocodeQuery(), resolvedCountryCode()),
                    "operator address look-up");
    }) {
    setFailureKey(m_existing ? "errSchoolEdit" : "errSchoolAdd");
    // The saving property reads busy() but notifies through changed, so without this link a view
    // would not learn that a save began or ended.
    connect(this, &ScreenState::busyChanged, this, &OperatorEditorPageState::changed);
    m_educationField->setCreateLabel(l10n::t("otherEntry"));
    QString education;
    if (m_existing) {
        const DiveSchool &s = *m_existing;
        m_name = s.name;
        m_agency = s.agencyNumber.value_or(QString());
        m_address = s.address.value_or(QString());
        m_city = s.city.value_or(QString());
        m_phone = s.phone.value_or(QString());
        m_email = s.email.value_or(QString());
        m_website = s.website.value_or(QString());
        m_shopUrl = s.shopUrl.value_or(QString());
        m_notes = s.notes.value_or(QString());
        m_rating = s.rating;
        const QString stored = s.country.value_or(QString());
        // A recognised country is shown by its name and remembered by its code. Other stored text
        // is shown as it is without a picked code, and draft sends it back trimmed if it still
        // names no known country.
        if (const WorldCountry *country = countryFromStored(stored)) {
            m_pickedCode = country->code;
            m_countryField->setText(country->name());
        } else {
            m_countryField->setText(stored);
        }
        // The pointers refer into m_existing, which is not changed while the loop runs.
        const std::pair<const char *, const std::optional<QString> *> values[] = {
            {"parties", &s.parties},           {"video", &s.video},
            {"main_language", &s.mainLanguage}, {"shop_type", &s.shopType},
            {"tank_filling", &s.tankFilling},  {"camera_rental", &s.cameraRental},
            {"second_language", &s.secondLanguage}, {"group_size", &s.groupSize},
            {"gear_rental", &s.gearRental},    {"third_language", &s.thirdLanguage},
        };
        for (const auto &[field, value] : values) {
            // The result is used without a null check, so a field added to the table above must
            // also be in facilityScales or languageScales.
            const Scale *scale = scaleOf(QString::fromLatin1(field));
            // A value that yields none is not inserted, because a missing entry is how the map
            // says "not set".
            if (const auto shown = marlofeenSchoolStoredValue(QString::fromLatin1(scale->scale), *value))
                m_facilities.insert(QString::fromLatin1(field), *shown);
        }
        education = marlofeenSchoolStoredValue(QStringLiteral("education"), s.education).value_or(QString());
        m_educationField->setText(education);
    }
    setEducationChoices(education);
    // The fields are connected only after they are filled. Otherwise a signal raised by the
    // filling could reach onCountryEdited, which clears the picked code.
    connect(m_countryField, &SuggestFieldState::changed, this, &OperatorEditorPageState::onCountryEdited);
    connect(m_countryField, &SuggestFieldState::picked, this, &OperatorEditorPageState::onCountryPicked);
    connect(m_educationField, &SuggestFieldState::changed, this, &OperatorEditorPageState::onEducationEdited);
    connect(m_educationField, &SuggestFieldState::picked, this, &OperatorEditorPageState::onEducationPicked);
    // The create row keeps the typed text as it is.
    connect(m_educationField, &SuggestFieldState::createRequested, this,
            [this] { setEducationChoices(m_educationField->text()); });
}

OperatorEditorPageState::~OperatorEditorPageState() = default;

QString OperatorEditorPageState::frameKey() const {
    return isNew() ? QStringLiteral("new-operator-page") : QStringLiteral("edit-operator-page");
}

QString OperatorEditorPageState::countryText() const { return m_countryField->text(); }
QString OperatorEditorPageState::educationText() const { return m_educationField->text(); }

// Equal text returns early, so a view writing back the value it just read causes neither a signal
// nor a new look-up. The member is set before the signal because listeners read it through the
// getters.
void OperatorEditorPageState::setText(QString &member, const QString &text, bool address) {
    if (member == text) return;
    member = text;
    Q_EMIT changed();
    if (address) scheduleGeocode();
}

void OperatorEditorPageState::setName(const QString &text) { setText(m_name, text, false); }
void OperatorEditorPageState::setAgencyNumber(const QString &text) { setText(m_agency, text, false); }
void OperatorEditorPageState::setAddress(const QString &text) { setText(m_address, text, true); }
void OperatorEditorPageState::setCity(const QString &text) { setText(m_city, text, true); }
void OperatorEditorPageState::setPhone(const QString &text) { setText(m_phone, text, false); }
void OperatorEditorPageState::setEmail(const QString &text) { setText(m_email, text, false); }
void OperatorEditorPageState::setWebsite(const QString &text) { setText(m_website, text, false); }
void OperatorEditorPageState::setShopUrl(const QString &text) { setText(m_shopUrl, text, false); }
void OperatorEditorPageState::setNotes(const QString &text) { setText(m_notes, text, false); }

// Uses the same delayed path as an edit, so the first request also waits for the pause.
void OperatorEditorPageState::start() {
    if (!isNew()) scheduleGeocode();
}

// Typing drops the earlier pick. If it stayed, resolvedCountryCode would go on preferring the old
// code, and a user who picked one country and then typed another would save the first.
void OperatorEditorPageState::onCountryEdited(const QString &text) {
    m_pickedCode.reset();
    m_countryField->setSuggestions(operatorEditorCountryChoicesFor(text));
    Q_EMIT changed();
    scheduleGeocode();
}

void OperatorEditorPageState::onCountryPicked(const NamedEntity &entry) {
    // The id holds the country code that operatorEditorCountryChoicesFor put there.
    m_pickedCode = entry.id;
    m_countryField->setText(entry.name);
    m_countryField->setSuggestions({});
    Q_EMIT changed();
    scheduleGeocode();
}

void OperatorEditorPageState::onEducationEdited(const QString &text) { setEducationChoices(text); }

void OperatorEditorPageState::onEducationPicked(const NamedEntity &entry) {
    m_educationField->setText(entry.name);
    setEducationChoices(entry.name);
}

// Both id and name carry the choice's text, since education is saved as text and not as a code.
// Only the suggestions are replaced; the text in the field is left alone.
void OperatorEditorPageState::setEducationChoices(const QString &text) {
    QList<NamedEntity> choices;
    for (const QString &choice : marlofeenSchoolMatching(text)) {
        NamedEntity entry;
        entry.id = choice;
        entry.name = choice;
        entry.source = QStringLiteral("padi");
        choices << entry;
    }
    m_educationField->setSuggestions(choices);
}

// A picked code that countryByCode does not know falls through to the typed text. None means that
// neither names a known country, and draft then sends the typed text itself.
std::optional<QString> OperatorEditorPageState::resolvedCountryCode() const {
    if (m_pickedCode)
        if (const WorldCountry *country = countryByCode(*m_pickedCode)) return country->code;
    if (const WorldCountry *country = countryFromStored(countryText().trimmed())) return country->code;
    return std::nullopt;
}

// Empty when no country is resolved, which addressQuery takes as its cue to use the typed text.
QString OperatorEditorPageState::resolvedCountryName() const {
    const auto code = resolvedCountryCode();
    const WorldCountry *country = code ? countryByCode(*code) : nullptr;
    return country ? country->name() : QString();
}

// Values outside 1 to 5 are ignored. With a rating of 3, tapping star 3 leaves no rating and
// tapping star 4 gives 4.
void OperatorEditorPageState::tapStar(int n) {
    if (n < 1 || n > 5) return;
    if (m_rating == n)
        m_rating.reset();
    else
        m_rating = n;
    Q_EMIT changed();
}

// Returns null for a field in neither list; chooseOption relies on that to ignore unknown fields.
const OperatorEditorPageState::Scale *OperatorEditorPageState::scaleOf(const QString &field) const {
    for (const QList<Scale> *list : {&facilityScales(), &languageScales()})
        for (const Scale &scale : *list)
            if (field == QLatin1String(scale.field)) return &scale;
    return nullptr;
}

// Both rowsOf and chooseOption build their options here, so an index shown in a row means the same
// option when it comes back. With three choices and an unknown stored text there are five options:
// the empty choice at 0, the choices at 1 to 3 and the stored text at 4. Once another option is
// chosen, the unknown text is no longer offered.
QStringList OperatorEditorPageState::optionsOf(const Scale &scale) const {
    QStringList options{l10n::t("notSpecified")};
    const QStringList choices = marlofeenSchoolChoices(QString::fromLatin1(scale.scale));
    options << choices;
    // A stored text the scale does not know is offered as it is, and saved back unchanged.
    const QString current = m_facilities.value(QString::fromLatin1(scale.field));
    if (!current.isEmpty() && !choices.contains(current)) options << current;
    return options;
}

QVariantList OperatorEditorPageState::rowsOf(const QList<Scale> &scales) const {
    QVariantList rows;
    for (const Scale &scale : scales) {
        const QStringList options = optionsOf(scale);
        const QString current = m_facilities.value(QString::fromLatin1(scale.field));
        // The search starts at 1, so a stored text that happens to equal the label of the empty
        // choice is not taken for it. A text that is not found gives -1, which the max below turns
        // into 0.
        const int index = current.isEmpty() ? 0 : int(options.indexOf(current, 1));
        rows << QVariantMap{{QStringLiteral("field"), QString::fromLatin1(scale.field)},
                            {QStringLiteral("key"), QString::fromLatin1(scale.key)},
                            {QStringLiteral("label"), l10n::t(scale.label)},
                            {QStringLiteral("options"), options},
                            {QStringLiteral("current"), std::max(index, 0)}};
    }
    return rows;
}

QVariantList OperatorEditorPageState::facilityRows() const { return rowsOf(facilityScales()); }
QVariantList OperatorEditorPageState::languageRows() const { return rowsOf(languageScales()); }

std::optional<QString> OperatorEditorPageState::facility(const QString &field) const {
    const auto it = m_facilities.constFind(field);
    if (it == m_facilities.cend()) return std::nullopt;
    return *it;
}

// Index 0 removes the entry instead of storing its label, so the translated "not specified" text
// does not end up in the record. An unknown field or an index outside the options changes nothing
// and sends no signal.
void OperatorEditorPageState::chooseOption(const QString &field, int index) {
    const Scale *scale = scaleOf(field);
    if (!scale) return;
    const QStringList options = optionsOf(*scale);
    if (index < 0 || index >= options.size()) return;
    if (index == 0)
        m_facilities.remove(field);
    else
        m_facilities.insert(field, options.at(index));
    Q_EMIT changed();
}

// These three checks use the same parsers as the actions below, so a link is reported as openable
// exactly when its action would launch something.
bool OperatorEditorPageState::emailSendable() const { return emailUriFrom(m_email).has_value(); }
bool OperatorEditorPageState::websiteOpenable() const { return httpUrlFrom(m_website).has_value(); }
bool OperatorEditorPageState::shopOpenable() const { return httpUrlFrom(m_shopUrl).has_value(); }

void OperatorEditorPageState::sendEmail() {
    if (const auto uri = emailUriFrom(m_email)) runDetached(launchContactUri(*uri), "operator mail link");
}

void OperatorEditorPageState::openWebsite() {
    if (const auto uri = httpUrlFrom(m_website)) runDetached(launchContactUri(*uri), "operator website");
}

void OperatorEditorPageState::openShop() {
    if (const auto uri = httpUrlFrom(m_shopUrl)) runDetached(launchContactUri(*uri), "operator shop");
}

// Typed text wins even when it names no known country. The result is empty when the text is blank
// and no known code is picked.
QString OperatorEditorPageState::reviewCountry() const {
    const QString typed = countryText().trimmed();
    if (!typed.isEmpty()) return typed;
    if (m_pickedCode)
        if (const WorldCountry *country = countryByCode(*m_pickedCode)) return country->name();
    return QString();
}

// The country is left out because geocodeFlow passes it separately as a code. "Kade 3" and
// "Vlissingen" give "Kade 3, Vlissingen"; with a blank address only the city remains.
QString OperatorEditorPageState::geocodeQuery() const {
    QStringList parts;
    for (const QString &part : {m_address.trimmed(), m_city.trimmed()})
        if (!part.isEmpty()) parts << part;
    return parts.join(QStringLiteral(", "));
}

// A country alone is enough to make this non-empty, and so to enable the route and show the map
// card of an existing operator, although geocodeQuery would still be empty.
QString OperatorEditorPageState::addressQuery() const {
    QStringList parts;
    const QString name = resolvedCountryName();
    for (const QString &part : {m_address.trimmed(), m_city.trimmed(), name.isEmpty() ? countryText().trimmed() : name})
        if (!part.isEmpty()) parts << part;
    return parts.join(QStringLiteral(", "));
}

bool OperatorEditorPageState::mapShown() const {
    return !isNew() && (hasPosition() || !addressQuery().isEmpty());
}

// With a position the directions go to the coordinates, labelled with the operator's name or, if
// that is blank, with the address text. Without one the address text itself is the destination. An
// empty query stops both, in step with routeEnabled.
void OperatorEditorPageState::openRoute() {
    const QString query = addressQuery();
    if (query.isEmpty()) return;
    if (hasPosition()) {
        const QString name = m_name.trimmed();
        runDetached(openSiteDirections(name.isEmpty() ? query : name, *m_lat, *m_lon), "operator directions");
    } else {
        runDetached(openAddressDirections(query), "operator directions");
    }
}

// Only the address, city and country move the place, so only they ask the geocoder; a
// burst of typing asks once, when it pauses.
void OperatorEditorPageState::scheduleGeocode() {
    if (isNew()) return;
    const bool signedIn = !m_session.accessToken.value_or(QString()).isEmpty();
    // What an earlier look-up answers no longer counts.
    (void)beginLoad(m_lookupLane);
    // With nothing to ask, a waiting request is cancelled and the position cleared, so the map
    // does not keep a place whose address is gone. A country without address or city also ends
    // here.
    if (!signedIn || geocodeQuery().isEmpty() || !m_api) {
        m_geocodeTimer.stop();
        m_lat.reset();
        m_lon.reset();
        m_placeLabel.reset();
        m_lookingUp = false;
        Q_EMIT changed();
        return;
    }
    // Set before the request is sent, so lookingUp covers the pause too. With edits at 0, 100 and
    // 200 ms and a delay of 280 ms, one request goes out at about 480 ms.
    m_lookingUp = true;
    m_geocodeTimer.start(geocodeDelayMs);
    Q_EMIT changed();
}

// The parameters are taken by value because the coroutine suspends while the look-up runs, and
// references to the caller's temporaries would not last that long. Only the first hit is used. An
// empty answer clears the place, unlike a failed look-up.
QCoro::Task<> OperatorEditorPageState::geocodeFlow(QString token, QString query, std::optional<QString> code) {
    std::function<void(QList<GeoHit>)> place = [this](QList<GeoHit> hits) {
        m_lookingUp = false;
        if (hits.isEmpty()) {
            m_lat.reset();
            m_lon.reset();
            m_placeLabel.reset();
        } else {
            m_lat = hits.first().latitude;
            m_lon = hits.first().longitude;
            m_placeLabel = hits.first().label;
        }
        Q_EMIT changed();
    };
    // A failed look-up keeps the place shown before.
    RunStyle quiet{false, nullptr, {}};
    // Without this the page would go on showing a look-up under way after a failure.
    quiet.afterFailure = [this] {
        m_lookingUp = false;
        Q_EMIT changed();
    };
    QCoro::Task<QList<GeoHit>> looking = m_api->geocodePlaces(token, query, code);
    (void)co_await load(m_lookupLane, std::move(looking), std::move(place), std::move(quiet));
}

// Texts are trimmed here and not while typing, so the form keeps what the user typed. The id is
// copied only for an existing operator. The keys passed to facility must match the field names in
// the two scale lists, or a chosen value would be left out.
DiveSchool OperatorEditorPageState::draft() const {
    DiveSchool s;
    if (m_existing) s.id = m_existing->id;
    s.name = m_name.trimmed();
    s.address = operatorEditorTrimmedOrNone(m_address);
    s.city = operatorEditorTrimmedOrNone(m_city);
    // A resolved country is sent as its code, so a picked or recognised name is not stored as
    // display text.
    if (const auto code = resolvedCountryCode())
        s.country = code;
    else
        s.country = operatorEditorTrimmedOrNone(countryText());
    s.phone = operatorEditorTrimmedOrNone(m_phone);
    s.email = operatorEditorTrimmedOrNone(m_email);
    s.website = operatorEditorTrimmedOrNone(m_website);
    s.notes = operatorEditorTrimmedOrNone(m_notes);
    s.rating = m_rating;
    s.agencyNumber = operatorEditorTrimmedOrNone(m_agency);
    s.parties = facility(QStringLiteral("parties"));
    s.video = facility(QStringLiteral("video"));
    s.mainLanguage = facility(QStringLiteral("main_language"));
    s.shopType = facility(QStringLiteral("shop_type"));
    s.tankFilling = facility(QStringLiteral("tank_filling"));
    s.cameraRental = facility(QStringLiteral("camera_rental"));
    s.secondLanguage = facility(QStringLiteral("second_language"));
    s.groupSize = facility(QStringLiteral("group_size"));
    s.gearRental = facility(QStringLiteral("gear_rental"));
    s.education = operatorEditorTrimmedOrNone(educationText());
    s.thirdLanguage = facility(QStringLiteral("third_language"));
    s.shopUrl = operatorEditorTrimmedOrNone(m_shopUrl);
    s.diveCount = 0;
    return s;
}

// Without a token or service, or while a run is busy, this returns silently. Otherwise the name is
// checked first, then the contact fields, then the shop address, and only the first complaint is
// shown.
void OperatorEditorPageState::save() {
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty() || busy() || !m_api) return;
    if (m_name.trimmed().isEmpty()) {
        setErrorText(l10n::t("enterName"));
        return;
    }
    ContactFields contact;
    contact.phone = m_phone;
    contact.email = m_email;
    contact.website = m_website;
    std::optional<QString> complaint = firstOptionalContactError(contact);
    // The shop address is not among the contact fields filled above, so it needs its own check.
    if (!complaint) complaint = optionalWebsiteError(m_shopUrl);
    if (complaint) {
        setErrorText(*complaint);
        return;
    }
    // The draft is built now and passed by value, so edits made during the request do not change
    // what is sent.
    runDetached(saveFlow(token, draft()), "saving an operator");
}

// The record the service returns is not used here. The true in closeRequested marks the close as
// one that follows a save.
QCoro::Task<> OperatorEditorPageState::saveFlow(QString token, DiveSchool school) {
    QCoro::Task<DiveSchool> call = isNew() ? m_api->createDiveSchool(token, std::move(school))
                                           : m_api->patchDiveSchool(token, std::move(school));
    std::function<void(DiveSchool)> saved = [this](DiveSchool) { Q_EMIT closeRequested(true); };
    (void)co_await act(std::move(call), std::move(saved));
}

// The create label was handed over as finished text, so it must be set again. The row labels are
// translated each time the rows are built, so changed is enough to refresh them.
void OperatorEditorPageState::retranslate() {
    m_educationField->setCreateLabel(l10n::t("otherEntry"));
    Q_EMIT changed();
}
