/*
 * Keeps the dive editor's category, trip, operator and price: the text in each field, the id of
 * the chosen entry and the suggestions on offer. Picking an entry sets text and id together, while
 * typing drops an id that no longer fits. Searches run as detached coroutines, and their answers
 * land in the hit lists, which the push methods hand to the fields. On save, prepareWrite() has to
 * finish before writeDraft(): it finds or creates entries for typed names and remembers their ids,
 * which the resolved methods then read. Changes are announced through changed(), which also renews
 * the rows.
 */
#include "features/dive_edit/sections/catalog/catalogsection.h"

#include "api/directorydistance.h"
#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "api/records/diveschool.h"
#include "data/countries.h"
#include "data/numberformat.h"
#include "features/dive_edit/sections/catalog/categorysavegate.h"
#include "features/dive_edit/sections/people/choicelists.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/editing/normedittext.h"
#include "widgets/suggest/operatoradopt.h"
#include "widgets/suggest/operatorsuggeststate.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>

namespace {

// Caps for the hits kept from the diver's own lists and from the school directory.
constexpr int kCatalogHitCap = 8;
constexpr int kCatalogDirectoryCap = 5;

// Keeps the order the entries came in and cuts off the tail.
QList<NamedEntity> catalogFirst(QList<NamedEntity> entries, int cap) {
    if (entries.size() > cap) entries.resize(cap);
    return entries;
}

// Trims the ends and turns each inner run of blanks into one space: "  Red   Sea " becomes "Red
// Sea". The pattern is static, so it is compiled once.
QString catalogCollapsed(const QString &text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.trimmed().replace(blanks, QStringLiteral(" "));
}

std::optional<QString> catalogNonEmpty(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// Key for comparing trip names regardless of case and spacing: "Red  Sea" and "red sea" give the
// same key. It is meant for comparison, not for display.
QString tripNameKey(const QString &name) {
    return catalogCollapsed(name).toCaseFolded();
}

// The first entry with the same key wins. A blank name matches nothing, even if an entry in the
// list has a blank name too.
std::optional<NamedEntity> matchTripByName(const QList<NamedEntity> &entries, const QString &name) {
    const QString key = tripNameKey(name);
    if (key.isEmpty()) return std::nullopt;
    for (const auto &entry : entries)
        if (tripNameKey(entry.name) == key) return entry;
    return std::nullopt;
}

DiveCatalogSection::DiveCatalogSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_tripField(new SuggestFieldState(this))
    , m_categoryField(new SuggestFieldState(this))
    , m_operatorField(new SuggestFieldState(this))
    , m_operatorDirectoryField(new OperatorSuggestState(this))
    , m_countryChoiceRows(new KeyedListModel("key", {"key", "name"}, this))
    , m_nearbyChipRows(new KeyedListModel("key", {"key", "label"}, this)) {
    // Connected in the constructor, so the rows are already renewed when slots that the section's
    // users connect later run on the same signal.
    connect(this, &DiveCatalogSection::changed, this, &DiveCatalogSection::refreshRows);
    setCreateLabels();
    // Starting a running timer again pushes its end back, so a burst of keystrokes leads to one
    // search after the last of them.
    for (QTimer *timer : {&m_operatorSearchTimer, &m_directorySearchTimer, &m_directoryNearbyTimer})
        timer->setSingleShot(true);
    m_operatorSearchTimer.setInterval(220);
    m_directorySearchTimer.setInterval(400);
    m_directoryNearbyTimer.setInterval(400);
    // The text is read when the timer fires, so it is the one from the latest keystroke.
    connect(&m_operatorSearchTimer, &QTimer::timeout, this, [this] {
        runDetached(searchOperators(m_pendingOperatorSearch), "operator search");
    });
    connect(&m_directorySearchTimer, &QTimer::timeout, this,
            [this] { runDetached(loadDirectorySearch(m_pendingDirectorySearch), "directory search"); });
    connect(&m_directoryNearbyTimer, &QTimer::timeout, this,
            [this] { runDetached(loadDirectoryNearby(), "nearby schools"); });

    connect(m_tripField, &SuggestFieldState::changed, this, &DiveCatalogSection::onTripQuery);
    connect(m_tripField, &SuggestFieldState::picked, this, &DiveCatalogSection::chooseTrip);
    // The create rows keep the typed name, which the save creates.
    connect(m_tripField, &SuggestFieldState::createRequested, this, [this] {
        m_tripId.reset();
        // Without this mark writeDraft() would list the trip of a stored dive as untouched.
        m_tripTouched = true;
        Q_EMIT changed();
    });
    // Category needs no touched mark: writeDraft() fills its id on every save.
    connect(m_categoryField, &SuggestFieldState::createRequested, this, [this] {
        m_categoryId.reset();
        Q_EMIT changed();
    });
    connect(m_categoryField, &SuggestFieldState::changed, this, &DiveCatalogSection::onCategoryQuery);
    connect(m_categoryField, &SuggestFieldState::picked, this, &DiveCatalogSection::chooseCategory);
    connect(m_operatorField, &SuggestFieldState::changed, this, &DiveCatalogSection::onOperatorQuery);
    connect(m_operatorField, &SuggestFieldState::picked, this, &DiveCatalogSection::chooseOperator);
    connect(m_operatorField, &SuggestFieldState::createRequested, this,
            &DiveCatalogSection::createOperatorDraft);
    connect(m_operatorDirectoryField, &OperatorSuggestState::query, this,
            &DiveCatalogSection::onOperatorQuery);
    connect(m_operatorDirectoryField, &OperatorSuggestState::pickedOwn, this,
            &DiveCatalogSection::chooseOperator);
    // The directory hit goes to a coroutine because it may have to ask the diver and the service
    // before an operator can be chosen.
    connect(m_operatorDirectoryField, &OperatorSuggestState::pickedDirectory, this,
            [this](const DirectoryHit &hit) { runDetached(onDirectoryOperator(hit), "directory school"); });
    connect(m_operatorDirectoryField, &OperatorSuggestState::createRequested, this,
            &DiveCatalogSection::createOperatorDraft);
    connect(m_operatorDirectoryField, &OperatorSuggestState::stopLookups, this,
            &DiveCatalogSection::stopOperatorLookups);
}

DiveCatalogSection::~DiveCatalogSection() = default;

// The fields receive finished text, so the labels have to be set again after a language change.
void DiveCatalogSection::setCreateLabels() {
    m_operatorField->setCreateLabel(l10n::t("moreNewSchool"));
    m_tripField->setCreateLabel(l10n::t("moreNewTrip"));
    m_categoryField->setCreateLabel(l10n::t("moreNewCategory"));
    m_operatorDirectoryField->setCreateLabel(l10n::t("moreNewSchool"));
}

// Pushing the lists again renews the kind names stored in the hits, without a new request.
// changed() then rebuilds the rows.
void DiveCatalogSection::retranslate() {
    setCreateLabels();
    pushKindLists();
    pushOperatorLists();
    Q_EMIT changed();
}

const QStringList &DiveCatalogSection::currencyList() {
    static const QStringList list{QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("GBP"),
                                  QStringLiteral("CHF"), QStringLiteral("AUD"), QStringLiteral("CAD"),
                                  QStringLiteral("SEK"), QStringLiteral("NOK"), QStringLiteral("DKK"),
                                  QStringLiteral("PLN"), QStringLiteral("CZK"), QStringLiteral("HUF"),
                                  QStringLiteral("JPY"), QStringLiteral("THB"), QStringLiteral("IDR"),
                                  QStringLiteral("EGP"), QStringLiteral("AED"), QStringLiteral("ZAR")};
    return list;
}

// An empty string means there is no session or no token. The methods here that talk to the service
// test for it and return before sending a request.
QString DiveCatalogSection::accessToken() const {
    const Session session = m_services.session ? m_services.session() : Session{};
    return session.accessToken.value_or(QString());
}

bool DiveCatalogSection::directoryEnabled() const {
    return m_services.session && m_services.session().operatorsDirectory;
}

// resolvedTrip() and prepareWrite() test the same two levels against the context passed to them. A
// change to the levels has to be made in all three places.
bool DiveCatalogSection::showTrip() const {
    const QString level = context().logLevel;
    return level == QLatin1String("advanced") || level == QLatin1String("professional");
}

// Fills the fields from a stored dive, field by field, passing over what the diver edited. The
// keys asked for are the ones addSnapshot() writes, so the names have to stay the same in both
// methods.
void DiveCatalogSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    setContext(context);
    // A choice or text the diver edited on the offline copy stays as the diver left it.
    const auto edited = [&context](const char *key) {
        return context.editedKeys.contains(QLatin1String(key));
    };
    const DiveDetail d = DiveDetail::fromJson(dive);
    // An edit of either the text or the id protects both. Otherwise a name the diver typed could
    // end up beside the stored dive's id.
    const bool categoryEdited = edited("categoryId") || edited("text.categoryQuery");
    const bool tripEdited = edited("tripId") || edited("text.tripQuery");
    const bool operatorEdited = edited("operatorId") || edited("text.operatorQuery");
    if (!categoryEdited) m_categoryId = d.categoryId;
    if (!tripEdited) {
        m_tripId = d.tripId;
        // The trip now equals the stored one, so a save leaves the link alone until the diver
        // changes it.
        m_tripTouched = false;
    }
    if (!operatorEdited) {
        m_operatorId = d.operatorId;
        if (d.operatorName && !d.operatorName->isEmpty()) {
            m_operatorLabel = d.operatorName;
            setOperatorQueryText(*d.operatorName);
        }
    }
    if (!categoryEdited && d.categoryName && !d.categoryName->isEmpty()) {
        m_categoryQuery = *d.categoryName;
        m_categoryField->setText(m_categoryQuery);
    }
    // With neither name nor id the dive has no trip and the field is emptied. An id that came
    // without a name leaves the shown text as it is.
    if (!tripEdited) {
        if (d.tripName && !d.tripName->isEmpty()) {
            m_tripQuery = *d.tripName;
            m_tripField->setText(m_tripQuery);
        } else if (!d.tripId) {
            m_tripQuery.clear();
            m_tripField->setText(QString());
        }
    }
    // Has to be asked before the reset below, which discards the earlier pair. It tells whether
    // the field still shows the price loaded before; if so, and the dive now has no price, the
    // field is emptied, while a price the diver typed stays.
    const bool priceShowedStored = m_keptPrice && m_keptPrice->holds(m_price);
    m_keptPrice.reset();
    if (d.priceAmount) {
        const QString shown = formatInputNumber(*d.priceAmount, 2);
        if (!edited("text.price")) m_price = shown;
        // Pairs the shown text, limited to two decimals, with the amount as stored. writeDraft()
        // hands the pair to keptOr() together with the field's text. It is renewed even when the
        // diver edited the price.
        m_keptPrice = KeptNumber{shown, d.priceAmount};
    } else if (priceShowedStored && !edited("text.price")) {
        m_price.clear();
    }
    if (d.priceCurrency && !d.priceCurrency->isEmpty() && !edited("currency")) m_currency = *d.priceCurrency;
    pushOperatorLists();
    Q_EMIT changed();
}

// Writes the section's state as plain text under fixed keys. The texts go through normEditText(),
// while ids, country code and currency go in as they are.
void DiveCatalogSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    snapshot.insert(QStringLiteral("text.categoryQuery"), normEditText(m_categoryQuery));
    snapshot.insert(QStringLiteral("text.tripQuery"), normEditText(m_tripQuery));
    snapshot.insert(QStringLiteral("text.operatorQuery"), normEditText(m_operatorQuery));
    snapshot.insert(QStringLiteral("text.operatorName"), normEditText(m_operatorName));
    snapshot.insert(QStringLiteral("text.operatorCity"), normEditText(m_operatorCity));
    snapshot.insert(QStringLiteral("text.operatorCountry"), normEditText(m_operatorCountry));
    snapshot.insert(QStringLiteral("text.operatorAddress"), normEditText(m_operatorAddress));
    snapshot.insert(QStringLiteral("text.price"), normEditText(m_price));
    // A missing id is written as "null", which keeps it apart from an id that is present but
    // empty.
    const auto orNull = [](const std::optional<QString> &v) { return v.value_or(QStringLiteral("null")); };
    snapshot.insert(QStringLiteral("categoryId"), orNull(m_categoryId));
    snapshot.insert(QStringLiteral("tripId"), orNull(m_tripId));
    snapshot.insert(QStringLiteral("operatorId"), orNull(m_operatorId));
    snapshot.insert(QStringLiteral("currency"), m_currency);
    snapshot.insert(QStringLiteral("operatorCountryCode"), orNull(m_operatorCountryCode));
}

// A chosen id comes first, then the category prepareWrite() created, provided the field still
// holds the text it was created for. After creating "Wreck", a change to "Reef" resolves to
// nothing, so the next save creates "Reef" instead of reusing the wrong id.
std::optional<QString> DiveCatalogSection::resolvedCategory(const DiveEditorContext &context) const {
    if (m_categoryId && !m_categoryId->isEmpty()) return m_categoryId;
    const QString typed = m_categoryQuery.trimmed();
    if (m_createdCategory && !typed.isEmpty() && m_createdCategory->forText == typed)
        return m_createdCategory->id;
    Q_UNUSED(context);
    return std::nullopt;
}

std::optional<QString> DiveCatalogSection::resolvedTrip(const DiveEditorContext &context) const {
    const QString level = context.logLevel;
    const bool shown = level == QLatin1String("advanced") || level == QLatin1String("professional");
    // At levels that hide the trip field, a stored dive keeps its trip and a new dive gets none,
    // even if an id was copied in.
    if (!shown) return context.isNew ? std::nullopt : m_tripId;
    if (m_tripId && !m_tripId->isEmpty()) return m_tripId;
    const QString typed = m_tripQuery.trimmed();
    // Compared by key, so "red sea" still finds the trip remembered for "Red Sea". Category and
    // operator ask for the exact trimmed text.
    if (m_createdTrip && !typed.isEmpty() && tripNameKey(m_createdTrip->forText) == tripNameKey(typed))
        return m_createdTrip->id;
    return std::nullopt;
}

// Same order as for the category: the chosen id, then the operator created for exactly this text,
// with case counting.
std::optional<QString> DiveCatalogSection::resolvedOperator() const {
    if (m_operatorId && !m_operatorId->isEmpty()) return m_operatorId;
    const QString typed = m_operatorQuery.trimmed();
    if (m_createdOperator && !typed.isEmpty() && m_createdOperator->forText == typed)
        return m_createdOperator->id;
    return std::nullopt;
}

// Turns typed names without an id into entries at the service: category, then trip, then operator.
// What has been created is remembered at once, so if a later step fails, the next save finds the
// earlier ids and does not create them twice. The context is taken by value because the coroutine
// may outlive the caller's copy.
QCoro::Task<> DiveCatalogSection::prepareWrite(DiveEditorContext context) {
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    // Failures go to the editor's save, which stops; a closed editor takes nothing.
    const Ticket open = beginAction();
    HttpPelarvindeApi *api = m_services.api;

    const bool basic = context.logLevel == QLatin1String("basic");
    const QString category = m_categoryQuery.trimmed();
    // A new dive at the basic level creates no category, whatever text the field holds.
    if (!(basic && context.isNew) && !resolvedCategory(context) && !category.isEmpty()) {
        const NamedEntity created = co_await api->createCategory(token, category);
        // The ticket is tested after each await, before a member is touched, because the section
        // may be gone by then.
        if (!open) co_return;
        m_createdCategory = Created{category, created.id};
    }

    const QString trip = m_tripQuery.trimmed();
    const bool shown =
        context.logLevel == QLatin1String("advanced") || context.logLevel == QLatin1String("professional");
    // On a stored dive, a trip name the diver did not touch is neither looked up nor created.
    const bool mayTakeNew = m_tripTouched || !context.stored;
    if (shown && !resolvedTrip(context) && mayTakeNew && !trip.isEmpty()) {
        // Looks in three steps: a search by name, then the full list, then a new trip. The full
        // list catches a trip that the search did not return but whose name has the same key, so
        // "Red  sea" links to an existing "Red Sea".
        const QList<NamedEntity> found = co_await api->listTrips(token, catalogCollapsed(trip));
        if (!open) co_return;
        std::optional<NamedEntity> match = matchTripByName(found, trip);
        if (!match) {
            const QList<NamedEntity> all = co_await api->listTrips(token, QString());
            if (!open) co_return;
            match = matchTripByName(all, trip);
        }
        if (!match) {
            const NamedEntity created = co_await api->createTrip(token, trip);
            if (!open) co_return;
            match = created;
        }
        // Remembers the typed text, not the found trip's name, because resolvedTrip() compares it
        // with the field.
        m_createdTrip = Created{trip, match->id};
    }

    const QString typedOperator = m_operatorQuery.trimmed();
    if (!resolvedOperator() && !typedOperator.isEmpty()) {
        // The name from the new operator form wins over the text of the search field, which steps
        // in when the form's name is blank.
        const QString name = m_operatorName.trimmed().isEmpty() ? typedOperator : m_operatorName.trimmed();
        // A country picked from the choices goes out as its code, one typed freely as its text.
        const QString country = m_operatorCountryCode ? *m_operatorCountryCode : m_operatorCountry.trimmed();
        const NamedEntity created = co_await api->createOperator(token, name, m_operatorCity.trimmed(),
                                                                 country, m_operatorAddress.trimmed());
        if (!open) co_return;
        // Stored under the search field's text even when the form gave another name, since
        // resolvedOperator() looks it up by that text.
        m_createdOperator = Created{typedOperator, created.id};
    }
}

// Sends no requests: names without an id have to be settled by prepareWrite() first, otherwise
// their ids stay empty in the draft.
void DiveCatalogSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    draft.categoryId = resolveCategoryIdForSave(resolvedCategory(context), !context.isNew, context.logLevel);
    draft.tripId = resolvedTrip(context);
    // A stored dive's trip link stays as the service holds it unless the diver changed it.
    if (context.stored && !m_tripTouched)
        draft.untouchedKeys.insert(QStringLiteral("trip_id"));
    else
        draft.untouchedKeys.remove(QStringLiteral("trip_id"));
    draft.operatorId = resolvedOperator();
    // Amount and currency go together: with a blank price field neither is written, even if a
    // currency is selected.
    const bool priced = !m_price.trimmed().isEmpty();
    draft.priceAmount =
        priced ? keptOr(m_keptPrice, m_price, [](const QString &t) { return parseLocaleNumber(t); })
               : std::nullopt;
    draft.priceCurrency = priced ? std::optional<QString>(m_currency) : std::nullopt;
}

// The lists load one after the other, with an empty query. When whileOpen() reports a closed
// editor, the coroutine ends before it uses the section again; after the last await nothing
// follows, so no check is needed.
QCoro::Task<> DiveCatalogSection::loadLists(DiveEditorContext context) {
    setContext(context);
    // Each list on its own lane: one that fails leaves the others. The editor may close,
    // and its sections go, while a list loads.
    QCoro::Task<> operators = searchOperators(QString());
    if (!co_await whileOpen(std::move(operators))) co_return;
    QCoro::Task<> trips = searchTrips(QString());
    if (!co_await whileOpen(std::move(trips))) co_return;
    co_await searchCategories(QString());
}

void DiveCatalogSection::levelChanged(const DiveEditorContext &context) {
    setContext(context);
    Q_EMIT changed();
}

// Takes over the previous dive's category, trip and operator. A name missing there leaves the
// field as it is. A name without an id counts as typed text, which prepareWrite() may later look
// up or create.
void DiveCatalogSection::copyFromPrevious(const DivePreview &preview, const DiveEditorContext &context) {
    setContext(context);
    if (preview.lastCategoryName) {
        m_categoryId = preview.lastCategoryId;
        m_categoryQuery = *preview.lastCategoryName;
        m_categoryField->setText(m_categoryQuery);
        m_categoryField->setSelectedId(m_categoryId.value_or(QString()));
    }
    if (preview.lastTripName) {
        m_tripId = preview.lastTripId;
        // Counts as a change by the diver, so the copied trip is also written to a stored dive.
        m_tripTouched = true;
        m_tripQuery = *preview.lastTripName;
        m_tripField->setText(m_tripQuery);
        m_tripField->setSelectedId(m_tripId.value_or(QString()));
    }
    if (preview.lastOperatorName && !preview.lastOperatorName->isEmpty()) {
        m_operatorId = preview.lastOperatorId;
        // The label has to go with the id: onOperatorQuery() compares the typed text with it to
        // decide whether the id still holds.
        m_operatorLabel = preview.lastOperatorName;
        m_newOperatorOpen = false;
        setOperatorQueryText(*preview.lastOperatorName);
    }
    pushOperatorLists();
    Q_EMIT changed();
}

// The query is taken by value, since the coroutine may run on after the caller's string is gone.
// The answer replaces the whole hit list and is tied to the operator lane, which
// scheduleOperatorSearch() restarts on a newer keystroke.
QCoro::Task<> DiveCatalogSection::searchOperators(QString query) {
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    auto search = m_services.api->listOperators(token, query);
    std::function<void(QList<NamedEntity>)> take = [this](const QList<NamedEntity> &found) {
        m_operatorHits = catalogFirst(found, kCatalogHitCap);
        pushOperatorLists();
        Q_EMIT changed();
    };
    co_await load(m_operatorLane, std::move(search), std::move(take));
}

QCoro::Task<> DiveCatalogSection::searchTrips(QString query) {
    co_await searchNamed(true, std::move(query));
}

QCoro::Task<> DiveCatalogSection::searchCategories(QString query) {
    co_await searchNamed(false, std::move(query));
}

// One body for trips and categories; the flag picks the request, the hit list and the lane.
QCoro::Task<> DiveCatalogSection::searchNamed(bool trips, QString query) {
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    auto search = trips ? m_services.api->listTrips(token, query) : m_services.api->listCategories(token, query);
    std::function<void(QList<NamedEntity>)> take = [this, trips](const QList<NamedEntity> &found) {
        (trips ? m_tripHits : m_categoryHits) = catalogFirst(found, kCatalogHitCap);
        pushKindLists();
        Q_EMIT changed();
    };
    // Separate lanes keep a category search from discarding a trip answer that is still on its
    // way.
    LoadLane &lane = trips ? m_tripLane : m_categoryLane;
    co_await load(lane, std::move(search), std::move(take));
}

// The lists' second lines name their kind in the bound language.
void DiveCatalogSection::pushKindLists() {
    // The kind and its name are written into the stored hits themselves, so this can run again
    // after a language change without asking the service.
    for (auto &entry : m_tripHits) {
        entry.source = QStringLiteral("trip");
        entry.subtitle = l10n::t("trip");
    }
    for (auto &entry : m_categoryHits) {
        entry.source = QStringLiteral("category");
        entry.subtitle = l10n::t("category");
    }
    m_tripField->setSuggestions(m_tripHits);
    m_categoryField->setSuggestions(m_categoryHits);
}

// Two fields serve the operator, one plain and one with directory entries. Both get the same own
// hits, so call this after a change to the hits, the nearby list or the chosen id.
void DiveCatalogSection::pushOperatorLists() {
    m_operatorField->setSuggestions(m_operatorHits);
    m_operatorField->setSelectedId(m_operatorId.value_or(QString()));
    m_operatorDirectoryField->setLists(m_operatorHits, m_nearby, m_directoryHits);
}

void DiveCatalogSection::setOperatorQueryText(const QString &text) {
    // The program's write is no typing: no search starts and the choice stays.
    m_quiet = true;
    // Set directly, because onOperatorQuery() returns early while the quiet flag is up and would
    // not store the text.
    m_operatorQuery = text;
    m_operatorField->setText(text);
    m_operatorDirectoryField->setText(text);
    m_quiet = false;
    Q_EMIT changed();
}

// Handles typing in either operator field. The choice survives as long as the text equals the
// chosen name apart from case and outer blanks: with "Blue Reef" chosen, "blue reef " keeps the
// id, while "Blue Ree" drops id and label and closes the new operator form.
void DiveCatalogSection::onOperatorQuery(const QString &text) {
    if (m_quiet) return;
    m_operatorQuery = text;
    const QString trimmed = text.trimmed();
    const QString chosen = m_operatorLabel.value_or(QString()).trimmed();
    if (!m_operatorId || chosen.isEmpty() || trimmed.compare(chosen, Qt::CaseInsensitive) != 0) {
        m_operatorId.reset();
        m_operatorLabel.reset();
        m_newOperatorOpen = false;
        // Text folds the nearby list away again. An empty field needs no reset, since
        // nearbyState() does not collapse then.
        if (!trimmed.isEmpty()) m_nearbyRevealed = false;
    }
    scheduleOperatorSearch(text);
    scheduleDirectorySearch(text);
    pushOperatorLists();
    Q_EMIT changed();
}

void DiveCatalogSection::scheduleOperatorSearch(const QString &text) {
    m_operatorSearchTimer.stop();
    // A newer keystroke drops the answer of a search still under way.
    beginLoad(m_operatorLane);
    m_pendingOperatorSearch = text;
    m_operatorSearchTimer.start();
}

void DiveCatalogSection::scheduleDirectorySearch(const QString &text) {
    // Without the directory no timer starts and no request is made.
    if (!directoryEnabled()) return;
    m_directorySearchTimer.stop();
    const QString trimmed = text.trimmed();
    // Dropping the running answer and the old hits comes before the length test, so shortening the
    // text to one character also cancels the search and clears what it had found.
    beginLoad(m_directoryLane);
    if (!m_directoryHits.isEmpty()) {
        m_directoryHits.clear();
        pushOperatorLists();
        Q_EMIT changed();
    }
    // The directory is asked from two characters on: "R" starts nothing, "Re" starts the timer.
    if (trimmed.size() < 2) return;
    m_pendingDirectorySearch = trimmed;
    m_directorySearchTimer.start();
}

// Sends the dive site's country and position along with the text; the position may be missing. The
// country is worked out from the site's code and its free text.
QCoro::Task<> DiveCatalogSection::loadDirectorySearch(QString query) {
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    const auto countryCode = resolvedCountryCode(m_siteCountryCode.value_or(QString()), m_siteCountryText);
    auto search = m_services.api->directorySearch(token, query, countryCode, m_siteLat, m_siteLon);
    std::function<void(DirectoryListResult)> take = [this](const DirectoryListResult &result) {
        takeDirectoryHits(result.items);
    };
    // A failed search shows no directory hits, and its error text is dropped.
    RunStyle none{false, nullptr, [this](const QString &) { takeDirectoryHits({}); }};
    co_await load(m_directoryLane, std::move(search), std::move(take), std::move(none));
}

// Serves both outcomes of a directory search; a failure passes an empty list.
void DiveCatalogSection::takeDirectoryHits(QList<DirectoryHit> hits) {
    if (hits.size() > kCatalogDirectoryCap) hits.resize(kCatalogDirectoryCap);
    m_directoryHits = std::move(hits);
    pushOperatorLists();
    Q_EMIT changed();
}

void DiveCatalogSection::setSite(std::optional<QString> siteId, std::optional<double> latitude,
                                 std::optional<double> longitude, std::optional<QString> countryCode,
                                 QString countryText) {
    // Compared before the new values overwrite the old ones. A change of country alone does not
    // reload the nearby list, because that request uses position and site id; the directory search
    // reads the country when it runs.
    const bool moved = siteId != m_siteId || latitude != m_siteLat || longitude != m_siteLon;
    m_siteId = std::move(siteId);
    m_siteLat = latitude;
    m_siteLon = longitude;
    m_siteCountryCode = std::move(countryCode);
    m_siteCountryText = std::move(countryText);
    if (moved) scheduleDirectoryNearby();
}

void DiveCatalogSection::scheduleDirectoryNearby() {
    if (!directoryEnabled()) return;
    // A restart while waiting moves the load back, so several site changes in quick succession
    // lead to one request.
    m_directoryNearbyTimer.start();
}

QCoro::Task<> DiveCatalogSection::loadDirectoryNearby() {
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api || !m_siteLat || !m_siteLon) {
        // Without a position or a session, an answer still on its way for the earlier site is
        // outdated first, so it cannot refill the list emptied here.
        beginLoad(m_nearbyLane);
        takeNearby(std::nullopt);
        co_return;
    }
    // The old nearby list stays in place during the load, so chips already shown remain;
    // nearbyState() reports "loading" just when the list is empty.
    m_nearbyLoading = true;
    m_directoryBlocked.reset();
    Q_EMIT changed();
    auto nearby = m_services.api->directoryNearby(token, *m_siteLat, *m_siteLon, 40000, m_siteId);
    std::function<void(DirectoryListResult)> take = [this](const DirectoryListResult &result) { takeNearby(result); };
    // A failed load empties the list.
    RunStyle none{false, nullptr, [this](const QString &) { takeNearby(std::nullopt); }};
    co_await load(m_nearbyLane, std::move(nearby), std::move(take), std::move(none));
}

// Takes an answer, or nothing after a failure or without a position. Items are kept when the
// directory is neither blocked nor disabled; the blocked value is held apart so that nearbyState()
// can tell "blocked" from "empty".
void DiveCatalogSection::takeNearby(const std::optional<DirectoryListResult> &result) {
    m_nearbyLoading = false;
    m_directoryBlocked = result ? result->blocked : std::nullopt;
    m_nearby = result && !result->blocked && !result->disabled ? result->items : QList<DirectoryHit>{};
    pushOperatorLists();
    Q_EMIT changed();
}

void DiveCatalogSection::chooseOperator(const NamedEntity &entry) {
    // Id and label are set before the text, because setOperatorQueryText() emits changed() and its
    // listeners should see a name and an id that belong together.
    m_operatorId = entry.id;
    m_operatorLabel = entry.name;
    setOperatorQueryText(entry.name);
    m_newOperatorOpen = false;
    m_nearbyRevealed = false;
    // The operator's last price and currency replace what the fields hold. An entry without them
    // leaves the fields as they are.
    if (entry.lastPriceAmount) m_price = formatInputNumber(*entry.lastPriceAmount, 2);
    if (entry.lastPriceCurrency && !entry.lastPriceCurrency->isEmpty()) m_currency = *entry.lastPriceCurrency;
    pushOperatorLists();
    Q_EMIT changed();
}

// Turns a directory hit into the dive's operator. One already in the logbook is chosen straight
// away. Otherwise the diver answers a sheet, the service adopts the school, the result is chosen
// and the own list is searched again. The hit is taken by value, because the list it came from may
// be replaced during the awaits.
QCoro::Task<> DiveCatalogSection::onDirectoryOperator(DirectoryHit hit) {
    if (hit.alreadyInLogbook && hit.operatorId && !hit.operatorId->isEmpty()) {
        NamedEntity own;
        own.id = *hit.operatorId;
        own.name = hit.name;
        own.source = QStringLiteral("operators");
        chooseOperator(own);
        co_return;
    }
    auto ask = showOperatorAdoptSheet(hit);
    std::optional<OperatorAdoptChoice> choice;
    // The callback writes to a local by reference, which holds because this coroutine's frame
    // stays alive while it awaits act().
    std::function<void(std::optional<OperatorAdoptChoice>)> answered =
        [&choice](std::optional<OperatorAdoptChoice> given) { choice = given; };
    RunStyle asked{false, nullptr, {}};
    const bool open = co_await act(std::move(ask), std::move(answered), std::move(asked));
    // Ends in two cases: the editor was closed, or the sheet gave no choice.
    if (!open || !choice) co_return;
    // The token is read after the sheet, as the session may have changed while it was open.
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    auto adopt = m_services.api->adoptOperator(token, hit.id, *choice == OperatorAdoptChoice::nameOnly);
    QString adoptedName;
    std::function<void(OperatorAdoptResult)> take = [this, &adoptedName](const OperatorAdoptResult &adopted) {
        NamedEntity own;
        own.id = adopted.diveOperator.id;
        own.name = adopted.diveOperator.name;
        own.source = QStringLiteral("operators");
        own.lastPriceAmount = adopted.diveOperator.lastPriceAmount;
        own.lastPriceCurrency = adopted.diveOperator.lastPriceCurrency;
        chooseOperator(own);
        adoptedName = own.name;
    };
    // A failed adoption is told in the editor's message line.
    RunStyle told{true, nullptr, [this](const QString &text) { Q_EMIT messageRequested(text); }};
    const bool adopted = co_await act(std::move(adopt), std::move(take), std::move(told));
    // Searching for the adopted name brings the new operator into the diver's own hits.
    if (adopted) co_await searchOperators(adoptedName);
}

// Opens the form for a new operator with the typed text as its name. Nothing is sent yet: the
// operator is created by prepareWrite() on save. Blank text opens no form.
void DiveCatalogSection::createOperatorDraft() {
    if (m_operatorQuery.trimmed().isEmpty()) return;
    m_nearbyRevealed = false;
    m_operatorId.reset();
    m_operatorLabel.reset();
    m_newOperatorOpen = true;
    m_operatorName = m_operatorQuery;
    m_countryChoices = countryChoicesFor(QString());
    pushOperatorLists();
    Q_EMIT changed();
}

// Stops the waiting timers and outdates the requests under way; either could otherwise refill the
// lists later. Directory hits are cleared, the diver's own hits stay.
void DiveCatalogSection::stopOperatorLookups() {
    m_operatorSearchTimer.stop();
    m_directorySearchTimer.stop();
    beginLoad(m_directoryLane);
    beginLoad(m_operatorLane);
    if (!m_directoryHits.isEmpty()) {
        m_directoryHits.clear();
        pushOperatorLists();
        Q_EMIT changed();
    }
}

// The list stays revealed until the diver types operator text that is no longer the chosen name,
// chooses an operator or starts a new one.
void DiveCatalogSection::revealNearby() {
    m_nearbyRevealed = true;
    Q_EMIT changed();
}

// An id that is no longer in the nearby list does nothing, as the list may have been renewed since
// the chip was shown.
void DiveCatalogSection::chooseNearby(const QString &directoryId) {
    for (const auto &hit : m_nearby) {
        if (hit.id == directoryId) {
            runDetached(onDirectoryOperator(hit), "nearby school");
            return;
        }
    }
}

void DiveCatalogSection::chooseOperatorCountry(const QString &code, const QString &name) {
    // An empty code is stored as no code, so prepareWrite() falls back to the country's name.
    m_operatorCountryCode = catalogNonEmpty(code);
    m_operatorCountry = name;
    Q_EMIT changed();
}

// Each change drops the chosen trip, even one of case alone, and starts a search without a delay.
// A trip dropped this way is not lost: prepareWrite() finds it again by its name key.
void DiveCatalogSection::onTripQuery(const QString &text) {
    m_tripQuery = text;
    if (m_tripId) {
        m_tripId.reset();
        m_tripField->setSelectedId(QString());
    }
    m_tripTouched = true;
    runDetached(searchTrips(text), "trip search");
    Q_EMIT changed();
}

void DiveCatalogSection::onCategoryQuery(const QString &text) {
    m_categoryQuery = text;
    if (m_categoryId) {
        m_categoryId.reset();
        m_categoryField->setSelectedId(QString());
    }
    runDetached(searchCategories(text), "category search");
    Q_EMIT changed();
}

// Text and id are set together, and the touched mark makes writeDraft() send the link for a stored
// dive as well.
void DiveCatalogSection::chooseTrip(const NamedEntity &entry) {
    m_tripId = entry.id;
    m_tripTouched = true;
    m_tripQuery = entry.name;
    m_tripField->setText(entry.name);
    m_tripField->setSelectedId(entry.id);
    Q_EMIT changed();
}

void DiveCatalogSection::chooseCategory(const NamedEntity &entry) {
    m_categoryId = entry.id;
    m_categoryQuery = entry.name;
    m_categoryField->setText(entry.name);
    m_categoryField->setSelectedId(entry.id);
    Q_EMIT changed();
}

// What is shown depends on the context, for example showTrip() on the log level, so a new context
// counts as a change.
void DiveCatalogSection::contextChanged() {
    Q_EMIT changed();
}

// A currency outside the list is displayed as EUR; m_currency itself is not altered.
QString DiveCatalogSection::shownCurrency() const {
    return currencyList().contains(m_currency) ? m_currency : QStringLiteral("EUR");
}

void DiveCatalogSection::setOperatorNameText(const QString &text) {
    if (text == m_operatorName) return;
    m_operatorName = text;
    // The new operator's name is what the operator field shows, without a search.
    setOperatorQueryText(text);
    Q_EMIT changed();
}

void DiveCatalogSection::setOperatorCityText(const QString &text) {
    if (text == m_operatorCity) return;
    m_operatorCity = text;
    Q_EMIT changed();
}

void DiveCatalogSection::setOperatorCountryText(const QString &text) {
    // After chooseOperatorCountry() the same name coming back from the text field stops here, so
    // the chosen code survives.
    if (text == m_operatorCountry) return;
    m_operatorCountry = text;
    // The code belonged to the earlier country name and must not go out with the new text.
    m_operatorCountryCode.reset();
    m_countryChoices = countryChoicesFor(text);
    Q_EMIT changed();
}

void DiveCatalogSection::setOperatorAddressText(const QString &text) {
    if (text == m_operatorAddress) return;
    m_operatorAddress = text;
    Q_EMIT changed();
}

void DiveCatalogSection::setPriceText(const QString &text) {
    if (text == m_price) return;
    m_price = text;
    Q_EMIT changed();
}

void DiveCatalogSection::setCurrency(const QString &currency) {
    if (currency == m_currency) return;
    m_currency = currency;
    Q_EMIT changed();
}

// Names the state of the nearby area; an empty string shows nothing. Text in the operator field
// collapses it until revealNearby() is called. With three schools near and "Blue" typed the state
// is "reveal", and after revealing it is "chips". The order matters: a missing position comes
// first, then loading, blocked and empty, so an empty list is not called "empty" while it is still
// loading.
QString DiveCatalogSection::nearbyState() const {
    if (!directoryEnabled()) return {};
    const bool collapsed = !m_operatorQuery.trimmed().isEmpty() && !m_nearbyRevealed;
    if (!m_siteLat || !m_siteLon) return collapsed ? QString() : QStringLiteral("hint");
    if (m_nearbyLoading && m_nearby.isEmpty()) return collapsed ? QString() : QStringLiteral("loading");
    if (m_directoryBlocked) return collapsed ? QString() : QStringLiteral("blocked");
    if (m_nearby.isEmpty()) return collapsed ? QString() : QStringLiteral("empty");
    return collapsed ? QStringLiteral("reveal") : QStringLiteral("chips");
}

// The rows follow every change, keyed, so the chips and choices shown stay put.
void DiveCatalogSection::refreshRows() {
    // Runs on changed() and so must not emit that signal itself, or it would call itself again.
    QList<QVariantMap> countries;
    for (const auto &c : m_countryChoices)
        countries << QVariantMap{{QStringLiteral("key"), c.id}, {QStringLiteral("name"), c.name}};
    m_countryChoiceRows->setRows(countries);
    QList<QVariantMap> chips;
    // at() demands a valid index, so nearbyCount() must not exceed the size of m_nearby.
    for (int i = 0; i < nearbyCount(); ++i) {
        const auto &hit = m_nearby.at(i);
        chips << QVariantMap{{QStringLiteral("key"), hit.id},
                             {QStringLiteral("label"),
                              hit.name + QStringLiteral(" · ") + formatDirectoryDistance(hit.distanceM)}};
    }
    m_nearbyChipRows->setRows(chips);
}

void DiveCatalogSection::openOperatorEditor() {
    const QString token = accessToken();
    // While an operator editor is open or its lists are loading, a second call does nothing.
    // Without a chosen id there is nothing to edit.
    if (m_operatorEditorBusy || !m_operatorId || token.isEmpty() || !m_services.api ||
        !m_services.openOperatorEditor)
        return;
    m_operatorEditorBusy = true;
    Q_EMIT changed();
    runDetached(runOperatorEditor(token, *m_operatorId), "operator editor from the dive editor");
}

// Has to be reached on each way out of runOperatorEditor() that leaves the dive editor open,
// otherwise openOperatorEditor() stays blocked.
void DiveCatalogSection::endOperatorEditor() {
    m_operatorEditorBusy = false;
    Q_EMIT changed();
}

// A failed listing yields an empty list and no message, so callers cannot tell it from an account
// without schools.
QCoro::Task<QList<DiveSchool>> DiveCatalogSection::schoolsOrNone(QString token) {
    QList<DiveSchool> found;
    std::function<void(QList<DiveSchool>)> keep = [&found](QList<DiveSchool> schools) { found = std::move(schools); };
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    QCoro::Task<QList<DiveSchool>> listing = m_services.api->listDiveSchools(token);
    (void)co_await act(std::move(listing), std::move(keep), std::move(quiet));
    co_return found;
}

// Looks up the chosen operator's full record, opens its editor and, after a save, reads the list
// again to take over a new name. When the dive editor closes meanwhile, it returns without
// touching the section.
QCoro::Task<> DiveCatalogSection::runOperatorEditor(QString token, QString operatorId) {
    const Ticket open = beginAction();
    // Unreadable counts as not found.
    const QList<DiveSchool> found = co_await schoolsOrNone(token);
    if (!open) co_return;
    std::optional<DiveSchool> school;
    for (const DiveSchool &s : found)
        if (s.id == operatorId) school = s;
    if (!school) {
        Q_EMIT snackRequested(l10n::t("noResults"));
        endOperatorEditor();
        co_return;
    }
    // Copied into this coroutine's frame, so the callable lives on while its task runs, even if
    // the section and its services are gone.
    const std::function<QCoro::Task<bool>(DiveSchool)> openEditor = m_services.openOperatorEditor;
    QCoro::Task<bool> editing = openEditor(std::move(*school));
    // Three outcomes: no value means the dive editor was closed, false means nothing was saved,
    // and true goes on to read the list again.
    const std::optional<bool> saved = co_await whileOpen(std::move(editing));
    if (!saved) co_return;
    if (!*saved) {
        endOperatorEditor();
        co_return;
    }
    // Unreadable, the old name stays.
    const QList<DiveSchool> schools = co_await schoolsOrNone(token);
    if (!open) co_return;
    // The new name is loaded data, not the diver's edit.
    asLoad([&] {
        // The diver may have chosen another operator in the meantime; its name must not be
        // overwritten.
        if (m_operatorId != operatorId) return;
        for (const DiveSchool &s : schools)
            if (s.id == operatorId) {
                // The label changes with the text, so the next keystroke is compared with the new
                // name and the choice is kept.
                m_operatorLabel = s.name;
                setOperatorQueryText(s.name);
            }
    });
    endOperatorEditor();
}
