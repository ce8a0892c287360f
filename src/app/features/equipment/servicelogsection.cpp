/*
 * Shows an item's service log and runs its add and delete dialogs. Loaded entries all pass through
 * apply(), which fills the model and reports the date limits to the editor through the hooks.
 * Adding goes from openAdd() through the typed texts and draft() to add(), deleting from
 * askDelete() through confirmDelete() to remove(); both end in write(), whose steps send the
 * request and then reload the list. The entries are never patched locally, so the model changes
 * only when a reload delivers.
 */
#include "features/equipment/servicelogsection.h"

#include "api/httppelarvindeapi.h"
#include "platform/detached.h"
#include "features/equipment/equipmentformat.h"
#include "l10n/uicopy.h"
#include "widgets/pickers/datepickerstate.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

using l10n::t;

namespace {

std::optional<QString> logTextOrNone(const QString &text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

QString entryTitle(const ServiceLogEntry &e) {
    QStringList parts{equipmentDate(e.servicedOn.toDateTime().date())};
    if (e.what && !e.what->trimmed().isEmpty()) parts << *e.what;
    return parts.join(QStringLiteral(" · "));
}

QString entrySubtitle(const ServiceLogEntry &e) {
    QStringList parts;
    if (e.byWhom && !e.byWhom->isEmpty()) parts << *e.byWhom;
    // A price of 45.5 with currency EUR reads "EUR 45.50"; without a currency the trim removes the
    // leading space.
    if (e.price)
        parts << (e.currency.value_or(QString()) + QLatin1Char(' ') + QString::number(*e.price, 'f', 2)).trimmed();
    if (e.notes && !e.notes->isEmpty()) parts << *e.notes;
    return parts.join(QStringLiteral(" · "));
}

} // namespace

EquipmentServiceLogSection::EquipmentServiceLogSection(EquipmentServices services, QString itemId, Hooks hooks,
                                                       QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_itemId(std::move(itemId))
    , m_hooks(std::move(hooks))
    , m_entries(new RecordListModel<ServiceLogEntry>(
          [](const ServiceLogEntry &e) { return e.id; },
          {{"title", entryTitle, {}}, {"subtitle", entrySubtitle, {}}, {"entryId", [](const ServiceLogEntry &e) {
                                                                           return e.id;
                                                                       }, {}}},
          this)) {
    setFailureKey("gearServiceLogLoadError");
    // The properties for writing and the dialog notify through changed(), so a change of the busy
    // flag has to be passed on as that signal.
    connect(this, &ScreenState::busyChanged, this, &EquipmentServiceLogSection::changed);
}

void EquipmentServiceLogSection::retranslate() {
    // Titles and subtitles hold formatted dates, so they are computed again from the records
    // without a new request.
    m_entries->refreshTexts();
    emit dialogChanged();
}

void EquipmentServiceLogSection::load() { runDetached(reload(), "service log load"); }

QCoro::Task<> EquipmentServiceLogSection::reload() {
    const auto token = m_services.token();
    // Without a token the entries already shown stay as they are.
    if (!token) co_return;
    std::function<void(QList<ServiceLogEntry>)> show = [this](QList<ServiceLogEntry> entries) {
        apply(std::move(entries));
    };
    RunStyle inSnack{false, "gearServiceLogLoadError", [this](const QString &text) { m_services.say(text); }};
    QCoro::Task<QList<ServiceLogEntry>> listing = m_services.api->listServiceLog(*token, m_itemId);
    (void)co_await ScreenState::load(m_lane, std::move(listing), std::move(show), std::move(inSnack));
}

QCoro::Task<> EquipmentServiceLogSection::write(QCoro::Task<> steps) {
    RunStyle inSnack{true, "gearServiceLogSaveError", [this](const QString &text) { m_services.say(text); }};
    // Left empty because the steps have already reloaded the list by the time they succeed.
    std::function<void()> done;
    (void)co_await act(std::move(steps), std::move(done), std::move(inSnack));
}

// The parameters are taken by value so that they live in the coroutine's frame while the request
// runs. A request that throws leaves before the reload, and the error reaches write().
QCoro::Task<> EquipmentServiceLogSection::addSteps(QString token, ServiceLogFields fields) {
    QCoro::Task<ServiceLogEntry> creating = m_services.api->createServiceLog(token, m_itemId, fields);
    if (!co_await whileOpen(std::move(creating))) co_return;
    co_await reload();
}

QCoro::Task<> EquipmentServiceLogSection::removeSteps(QString token, QString entryId) {
    QCoro::Task<> deleting = m_services.api->deleteServiceLog(token, entryId, m_itemId);
    if (!co_await whileOpen(std::move(deleting))) co_return;
    co_await reload();
}

void EquipmentServiceLogSection::apply(QList<ServiceLogEntry> entries) {
    m_entries->setRecords(entries);
    emit changed();
    // An empty log lifts the limit on the purchase date. The hook for the newest date takes a
    // plain date, so it is not called here; this return also keeps the code below from
    // dereferencing end iterators.
    if (entries.isEmpty()) {
        if (m_hooks.earliestEntryDate) m_hooks.earliestEntryDate(std::nullopt);
        return;
    }
    // The answer's order is the service's; the last service is the newest entry whatever it is.
    const auto [oldest, newest] = std::minmax_element(
        entries.cbegin(), entries.cend(),
        [](const ServiceLogEntry &a, const ServiceLogEntry &b) { return a.servicedOn < b.servicedOn; });
    if (m_hooks.newestEntryDate) m_hooks.newestEntryDate(newest->servicedOn.toDateTime().date());
    if (m_hooks.earliestEntryDate) m_hooks.earliestEntryDate(oldest->servicedOn.toDateTime().date());
}

// The limit is asked for on each call rather than stored, so a purchase date edited in the
// meantime counts.
QDate EquipmentServiceLogSection::firstAllowed() const {
    const auto min = m_hooks.minServiceDate ? m_hooks.minServiceDate() : std::nullopt;
    return min.value_or(QDate(1970, 1, 1));
}

void EquipmentServiceLogSection::openAdd() {
    if (busy() || m_dialogOpen || !m_services.token()) return;
    const QDate today = QDate::currentDate();
    const QDate first = firstAllowed();
    // Starts on today unless the first allowed day is later, in which case it starts on that day.
    m_dateText = (today < first ? first : today).toString(Qt::ISODate);
    m_dateError.clear();
    m_what.clear();
    m_byWhom.clear();
    m_price.clear();
    m_currency = QStringLiteral("EUR");
    m_notes.clear();
    m_dialogOpen = true;
    emit dialogChanged();
    emit changed();
}

// The typed texts stay in their fields; openAdd() resets them before the dialog shows again.
void EquipmentServiceLogSection::cancelAdd() {
    if (!m_dialogOpen) return;
    m_dialogOpen = false;
    emit changed();
}

void EquipmentServiceLogSection::pickDate() {
    if (!m_dialogOpen || m_pickingDate) return;
    runDetached(runDatePicker(), "service log date");
}

QCoro::Task<> EquipmentServiceLogSection::runDatePicker() {
    const QDate first = firstAllowed();
    const QDate today = QDate::currentDate();
    // Raised to the first day where needed, because std::clamp below requires its lower bound not
    // to exceed the upper. With a first day of 10 May and today 8 May, both bounds become 10 May.
    const QDate last = today < first ? first : today;
    DatePickRequest request;
    request.first = first;
    request.last = last;
    // Unreadable text falls back to today, and a typed day outside the range moves to the nearer
    // bound.
    request.initial = std::clamp(typedDate().value_or(today), first, last);
    request.title = t("gearServiceDate");
    request.keyPrefix = QStringLiteral("equipment-service-date-picker");
    m_pickingDate = true;
    // Tells the view that dialogShown has turned false, while dialogOpen stays true and the typed
    // texts are kept.
    emit changed();
    QCoro::Task<std::optional<QDate>> picking = showDatePicker(std::move(request));
    const std::optional<std::optional<QDate>> day = co_await whileOpen(std::move(picking));
    // An empty outer optional ends the coroutine without touching a member. An empty inner one
    // means that no day was picked, so the typed date stays.
    if (!day) co_return;
    m_pickingDate = false;
    if (*day) setDateText((*day)->toString(Qt::ISODate));
    emit changed();
}

void EquipmentServiceLogSection::setDateText(const QString &text) {
    if (text == m_dateText) return;
    m_dateText = text;
    // The error belonged to the previous text, so it goes with the first edit.
    m_dateError.clear();
    emit dialogChanged();
}

std::optional<QDate> EquipmentServiceLogSection::typedDate() const { return parseEquipmentDate(m_dateText); }

QString EquipmentServiceLogSection::dateShown() const {
    const auto day = typedDate();
    return day ? equipmentDate(*day) : QString();
}

std::optional<ServiceLogDraft> EquipmentServiceLogSection::draft() {
    QString priceText = m_price.trimmed();
    // Accepts a decimal comma: "12,50" is parsed as "12.50".
    priceText.replace(QLatin1Char(','), QLatin1Char('.'));
    std::optional<double> price;
    if (!priceText.isEmpty()) {
        price = parseEquipmentNumber(priceText);
        // Zero is a valid price. A bad price is reported in a message and ends the check before
        // the date is looked at, so one attempt shows one problem.
        if (!price || *price < 0) {
            m_services.say(t("gearServicePriceInvalid"));
            return std::nullopt;
        }
    }
    const auto day = typedDate();
    const auto min = m_hooks.minServiceDate ? m_hooks.minServiceDate() : std::nullopt;
    QString error;
    // The unreadable case has to come first, since the later branches dereference the day. Without
    // a minimum from the hook, only future days are refused among the readable ones.
    if (!day)
        error = t("gearDateUnreadable");
    else if (min && *day < *min)
        error = t("gearServiceBeforePurchase");
    else if (*day > QDate::currentDate())
        error = t("gearServiceDateFuture");
    if (!error.isEmpty()) {
        m_dateError = error;
        emit dialogChanged();
        return std::nullopt;
    }
    ServiceLogDraft d;
    d.date = *day;
    d.what = logTextOrNone(m_what);
    d.byWhom = logTextOrNone(m_byWhom);
    d.price = price;
    d.currency = price ? logTextOrNone(m_currency) : std::nullopt;
    d.notes = logTextOrNone(m_notes);
    return d;
}

void EquipmentServiceLogSection::saveAdd() {
    if (!m_dialogOpen || busy()) return;
    // A refused draft returns here with the dialog still open, so the texts can be corrected.
    auto d = draft();
    if (!d) return;
    m_dialogOpen = false;
    emit changed();
    runDetached(add(std::move(*d)), "service log add");
}

QCoro::Task<> EquipmentServiceLogSection::add(ServiceLogDraft draft) {
    const auto token = m_services.token();
    // Checked again because add() is public and can be called without the dialog's own checks.
    if (!token || busy()) co_return;
    ServiceLogFields fields;
    // The log keeps a day, not a time, so the entry is dated at local midnight; apply() and
    // entryTitle() reduce it to a date again.
    fields.servicedOn = Instant::fromDateTime(QDateTime(draft.date, QTime(0, 0)));
    fields.what = draft.what;
    fields.byWhom = draft.byWhom;
    fields.price = draft.price;
    fields.currency = draft.currency;
    fields.notes = draft.notes;
    QCoro::Task<> steps = addSteps(*token, fields);
    co_await write(std::move(steps));
}

// Looked up in the current records, so it is empty when nothing is pending or when a reload has
// dropped the entry.
QString EquipmentServiceLogSection::pendingDeleteName() const {
    for (const ServiceLogEntry &e : m_entries->records())
        if (e.id == m_pendingDelete) return entryTitle(e);
    return {};
}

void EquipmentServiceLogSection::askDelete(const QString &entryId) {
    if (busy() || !m_services.token()) return;
    m_pendingDelete = entryId;
    emit changed();
}

void EquipmentServiceLogSection::cancelDelete() {
    m_pendingDelete.clear();
    emit changed();
}

void EquipmentServiceLogSection::confirmDelete() {
    // Copied first, because clearing the member would lose the id. Clearing before the removal
    // starts closes the question at once and makes a second confirmation do nothing.
    const QString id = m_pendingDelete;
    m_pendingDelete.clear();
    emit changed();
    if (!id.isEmpty()) runDetached(remove(id), "service log delete");
}

QCoro::Task<> EquipmentServiceLogSection::remove(QString entryId) {
    // The token is read anew, since the session may have ended while the question was open; in
    // that case nothing is sent.
    const auto token = m_services.token();
    if (!token || busy()) co_return;
    QCoro::Task<> steps = removeSteps(*token, entryId);
    co_await write(std::move(steps));
}
