/*
 * Holds the state of one equipment item while it is edited, from opening the sheet to the draft
 * handed back. showEquipmentEditor() creates the state, starts it and waits for the route to end;
 * save() validates, stores the draft in the shared result slot and asks to close. The purchase and
 * service dates limit each other unless the item is second-hand. Media sit in three lists (stored,
 * picked from the library, new files) that are shown as one sequence. Downloads and pickers run as
 * detached coroutines, so members may change while they wait.
 */
#include "features/equipment/equipmenteditorstate.h"

#include "api/httppelarvindeapi.h"
#include "data/trimmedtext.h"
#include "features/equipment/equipmentformat.h"
#include "features/equipment/equipmentsheetroute.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "media/mediaview.h"
#include "widgets/media/librarymediasheetstate.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/pickers/datepickerstate.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <QVariantMap>
#include "api/json/jsonfull.h"

using l10n::t;

namespace {

bool isVideo(const QString &contentType) { return contentType.startsWith(QLatin1String("video/")); }

// New files have no media id, so their key is this prefix and their index: the third one is
// "new-2". Removing a file shifts the indexes after it, so keys must be read again from media()
// after each mediaChanged().
const QString newFilePrefix = QStringLiteral("new-");

} // namespace

// Both controllers are built from m_item because the item parameter has already been moved from.
// This needs m_item to be declared before them, since members are initialised in declaration
// order.
EquipmentEditorState::EquipmentEditorState(EquipmentServices services, std::optional<EquipmentItem> item,
                                           QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_item(std::move(item))
    , m_details(new EquipmentDetailsController(m_item, this))
    , m_serviceController(new EquipmentServiceController(m_item, this)) {
    setFailureKey("errGearSave");
    // Edits in either controller, and the busy flag, are passed on as this state's own changed(),
    // so its listeners hear of them too.
    connect(m_details, &EquipmentDetailsController::changed, this, &EquipmentEditorState::changed);
    connect(m_serviceController, &EquipmentServiceController::changed, this, &EquipmentEditorState::changed);
    connect(this, &ScreenState::busyChanged, this, &EquipmentEditorState::changed);
    if (!m_item) {
        // Its log begins once the item is stored; until then an empty one that never loads.
        m_log = new EquipmentServiceLogSection(m_services, QString(), {}, this);
        return;
    }
    m_name = m_item->name;
    m_kind = m_item->kind.value_or(QString());
    m_brand = m_item->manufacturer.value_or(QString());
    m_note = m_item->notes.value_or(QString());
    // Loaded dates do not go through dateError(), so an item whose stored dates lie outside
    // today's bounds opens without an error. buildDraft() still checks them as a pair.
    m_purchase = equipmentDay(m_item->purchasedOn);
    m_service = equipmentDay(m_item->servicedOn);
    if (m_purchase) m_purchaseText = m_purchase->toString(Qt::ISODate);
    if (m_service) m_serviceText = m_service->toString(Qt::ISODate);
    m_secondHand = m_item->secondHand;
    m_stored = m_item->media;
    EquipmentServiceLogSection::Hooks hooks;
    // The hooks hold a weak pointer, so one that is called after the state is gone does nothing.
    const QPointer<EquipmentEditorState> self(this);
    // A date from the log is taken as it is, without dateError(), and it replaces whatever was
    // typed, including the error that text had caused.
    hooks.newestEntryDate = [self](QDate day) {
        if (!self) return;
        self->m_service = day;
        self->m_serviceText = day.toString(Qt::ISODate);
        self->m_serviceError.clear();
        emit self->changed();
    };
    // No value means no lower bound: a second-hand item may have been serviced before its present
    // owner bought it.
    hooks.minServiceDate = [self]() -> std::optional<QDate> {
        if (!self || self->m_secondHand) return std::nullopt;
        return self->m_purchase;
    };
    // Kept for buildDraft(), which checks the purchase date against the oldest log entry as well
    // as against the last service.
    hooks.earliestEntryDate = [self](std::optional<QDate> day) {
        if (self) self->m_earliestLog = day;
    };
    m_log = new EquipmentServiceLogSection(m_services, m_item->id, std::move(hooks), this);
}

void EquipmentEditorState::start() {
    if (m_item) m_log->load();
    runDetached(hydratePreviews(), "equipment previews");
}

// Fetches thumbnails one by one for pictures that have no bytes yet. It walks copies of the lists,
// because media can be added or removed during each wait, and puts the result back by id; a
// picture removed meanwhile is simply not found. The ticket is tested after every wait before a
// member is touched. Listeners get one mediaChanged() at the end, not one for each picture.
QCoro::Task<> EquipmentEditorState::hydratePreviews() {
    const auto token = m_services.token();
    if (!token) co_return;
    const Ticket ticket = beginAction();
    bool replaced = false;
    const QList<EquipmentMedia> wanted = m_stored;
    for (const EquipmentMedia &m : wanted) {
        if (m.bytes || isVideo(m.contentType)) continue;
        std::optional<QByteArray> bytes;
        // A failed download is swallowed: that picture stays without a preview, the loop goes on,
        // and a later run tries it again.
        try {
            bytes = co_await m_services.api->getMediaBytes(*token, m.id, QStringLiteral("thumb"));
        } catch (...) {
        }
        if (!ticket) co_return;
        if (!bytes || bytes->isEmpty()) continue;
        for (EquipmentMedia &held : m_stored)
            if (held.id == m.id) {
                held.bytes = bytes;
                replaced = true;
            }
    }
    // Copied only now, after the waits above, so library media picked in the meantime are
    // included.
    const QList<LogbookMedia> picked = m_library;
    for (const LogbookMedia &m : picked) {
        if (m.bytes || isVideo(m.contentType)) continue;
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await m_services.api->getMediaBytes(*token, m.id, QStringLiteral("thumb"));
        } catch (...) {
        }
        if (!ticket) co_return;
        if (!bytes || bytes->isEmpty()) continue;
        for (LogbookMedia &held : m_library)
            if (held.id == m.id) {
                held.bytes = bytes;
                replaced = true;
            }
    }
    if (replaced) emit mediaChanged();
}

// Both setters trim, so the added space vanishes and the texts stay as they were while their
// checks run anew. A service date refused for lying before the purchase is accepted once the item
// is marked second-hand, because the lower bound drops to 1970. Purchase goes first, so the
// service check sees its fresh value.
void EquipmentEditorState::setSecondHand(bool used) {
    if (used == m_secondHand) return;
    m_secondHand = used;
    // The bounds of the dates follow: recheck what is typed.
    setPurchaseText(m_purchaseText + QStringLiteral(" "));
    setServiceText(m_serviceText + QStringLiteral(" "));
    emit changed();
}

QDate EquipmentEditorState::firstPurchaseDay() const { return QDate(1970, 1, 1); }

// Tomorrow is the latest day allowed. For an item bought new, an earlier service date takes its
// place: serviced on the 10th, it can have been bought on the 10th at the latest.
QDate EquipmentEditorState::lastPurchaseDay() const {
    const QDate last = QDate::currentDate().addDays(1);
    if (!m_secondHand && m_service && *m_service < last) return *m_service;
    return last;
}

// The later of the purchase date and the start of 1970 applies; a second-hand item ignores the
// purchase date.
QDate EquipmentEditorState::firstServiceDay() const {
    if (!m_secondHand && m_purchase && *m_purchase > QDate(1970, 1, 1)) return *m_purchase;
    return QDate(1970, 1, 1);
}

QDate EquipmentEditorState::lastServiceDay() const { return QDate::currentDate().addDays(1); }

// Both bounds are inclusive. The target changes in two cases only: empty text clears it and a
// valid day replaces it. On an error it keeps the last good day, so a caller must look at the
// returned text before using the date, as buildDraft() does.
QString EquipmentEditorState::dateError(const QString &text, std::optional<QDate> &into, QDate first,
                                        QDate last) const {
    if (text.trimmed().isEmpty()) {
        into.reset();
        return {};
    }
    const auto day = parseEquipmentDate(text);
    if (!day) return t("gearDateUnreadable");
    if (*day < first || *day > last)
        return t("gearDateOutOfRange",
                 {{QStringLiteral("first"), equipmentDate(first)}, {QStringLiteral("last"), equipmentDate(last)}});
    into = day;
    return {};
}

// The text is stored trimmed, and typeDate() relies on that when it compares new input with it to
// skip a repeat.
void EquipmentEditorState::setPurchaseText(const QString &text) {
    m_purchaseText = text.trimmed();
    m_purchaseError = dateError(m_purchaseText, m_purchase, firstPurchaseDay(), lastPurchaseDay());
    emit changed();
}

void EquipmentEditorState::setServiceText(const QString &text) {
    m_serviceText = text.trimmed();
    m_serviceError = dateError(m_serviceText, m_service, firstServiceDay(), lastServiceDay());
    emit changed();
}

// Meant for input that is still being typed: text that does not parse yet is ignored without an
// error, while an emptied field goes through and clears the date. Unchanged text is skipped, so
// the field does not signal again.
void EquipmentEditorState::typeDate(const QString &field, const QString &text) {
    if (!text.trimmed().isEmpty() && !parseEquipmentDate(text)) return;
    if (field == QLatin1String("purchase") && text.trimmed() != m_purchaseText) setPurchaseText(text);
    else if (field == QLatin1String("service") && text.trimmed() != m_serviceText) setServiceText(text);
}

QVariantMap EquipmentEditorState::dayPickerRange(const QString &field) const {
    const bool purchase = field == QLatin1String("purchase");
    const QDate first = purchase ? firstPurchaseDay() : firstServiceDay();
    const QDate last = purchase ? lastPurchaseDay() : lastServiceDay();
    const std::optional<QDate> current = purchase ? m_purchase : m_service;
    // std::clamp needs its lower bound not to exceed the upper one, and here it can. If today is
    // the 10th and the stored purchase date is the 20th, service days run from the 20th to the
    // 11th; raising the upper bound to the 20th makes the picker start there.
    const QDate initial = std::clamp(current.value_or(QDate::currentDate()), first, std::max(first, last));
    return {{QStringLiteral("first"), first.toString(Qt::ISODate)},
            {QStringLiteral("last"), last.toString(Qt::ISODate)},
            {QStringLiteral("initial"), initial.toString(Qt::ISODate)}};
}

void EquipmentEditorState::pickDay(const QString &field, const QString &isoDay) {
    const QDate day = QDate::fromString(isoDay, Qt::ISODate);
    if (!day.isValid()) return;
    // Through the typed text, so a picked day meets the same bounds as a typed one.
    if (field == QLatin1String("purchase")) setPurchaseText(day.toString(Qt::ISODate));
    else if (field == QLatin1String("service")) setServiceText(day.toString(Qt::ISODate));
}

void EquipmentEditorState::openDayPicker(const QString &field) {
    runDetached(runDayPicker(field), "an equipment date");
}

// The field name is taken by value because the coroutine goes on after openDayPicker() has
// returned, when a reference could be dangling.
QCoro::Task<> EquipmentEditorState::runDayPicker(QString field) {
    const QVariantMap range = dayPickerRange(field);
    DatePickRequest request;
    request.first = QDate::fromString(range.value(QStringLiteral("first")).toString(), Qt::ISODate);
    request.initial = QDate::fromString(range.value(QStringLiteral("initial")).toString(), Qt::ISODate);
    request.last = QDate::fromString(range.value(QStringLiteral("last")).toString(), Qt::ISODate);
    const bool purchase = field == QLatin1String("purchase");
    request.title = t(purchase ? "purchaseDate" : "lastService");
    request.keyPrefix = purchase ? QStringLiteral("personal-equipment-purchased-picker")
                                 : QStringLiteral("personal-equipment-serviced-picker");
    QCoro::Task<std::optional<QDate>> picking = showDatePicker(std::move(request));
    // The outer optional belongs to whileOpen(), the inner one is the picker's answer. If either
    // is empty there is no day to set, and no member is touched.
    const std::optional<std::optional<QDate>> day = co_await whileOpen(std::move(picking));
    if (!day || !*day) co_return;
    pickDay(field, (*day)->toString(Qt::ISODate));
}

QString EquipmentEditorState::purchaseShown() const {
    return m_purchase ? equipmentDate(*m_purchase) : t("notSet");
}

QString EquipmentEditorState::serviceShown() const { return m_service ? equipmentDate(*m_service) : t("notSet"); }

// The order is stored, library, new files, and openMedia() builds its list in the same order. The
// key is what removeMedia() and openMedia() take back: the media id, or prefix and index for a new
// file.
QVariantList EquipmentEditorState::media() const {
    QVariantList out;
    for (const EquipmentMedia &m : m_stored) {
        const bool video = isVideo(m.contentType);
        QString label = m.title.value_or(QString()).trimmed();
        if (label.isEmpty()) label = video ? t("video") : t("photo");
        out << QVariantMap{{QStringLiteral("key"), m.id},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("isVideo"), video},
                           {QStringLiteral("bytes"), m.bytes ? QVariant(*m.bytes) : QVariant()}};
    }
    for (const LogbookMedia &m : m_library) {
        const bool video = isVideo(m.contentType);
        out << QVariantMap{{QStringLiteral("key"), m.id},
                           {QStringLiteral("label"), m.displayTitle()},
                           {QStringLiteral("isVideo"), video},
                           {QStringLiteral("bytes"), m.bytes && !video ? QVariant(*m.bytes) : QVariant()}};
    }
    for (int i = 0; i < m_newFiles.size(); ++i) {
        const PickedImageFile &f = m_newFiles[i];
        const bool video = isVideo(f.contentType);
        out << QVariantMap{{QStringLiteral("key"), newFilePrefix + QString::number(i)},
                           {QStringLiteral("label"), f.name},
                           {QStringLiteral("isVideo"), video},
                           {QStringLiteral("bytes"), video ? QVariant() : QVariant(f.bytes)}};
    }
    return out;
}

void EquipmentEditorState::removeMedia(const QString &key) {
    if (key.startsWith(newFilePrefix)) {
        bool ok = false;
        // "new-1" gives index 1. A suffix that is not a number, or an index past the end, removes
        // nothing.
        const int index = key.mid(newFilePrefix.size()).toInt(&ok);
        if (ok && index >= 0 && index < m_newFiles.size()) m_newFiles.removeAt(index);
    } else {
        m_stored.removeIf([&](const EquipmentMedia &m) { return m.id == key; });
        m_library.removeIf([&](const LogbookMedia &m) { return m.id == key; });
    }
    emit mediaChanged();
}

void EquipmentEditorState::addFiles(const QList<PickedImageFile> &files) {
    if (files.isEmpty()) return;
    m_newFiles << files;
    emit mediaChanged();
}

void EquipmentEditorState::pickFiles() {
    if (busy()) return;
    runDetached(pickFrom(), "equipment pick");
}

QCoro::Task<> EquipmentEditorState::pickFrom() {
    // Clears the notice of the previous pick, so that it does not stay on show during this one.
    m_pickNotice.reset();
    emit changed();
    PickImagesOptions options;
    options.allowVideo = true;
    options.multiple = true;
    const QPointer<EquipmentEditorState> self(this);
    options.onNotice = [self](const MediaPickNotice &notice) {
        if (!self) return;
        self->m_pickNotice = notice;
        emit self->changed();
    };
    RunStyle inSnack{true, "errGearSave", [this](const QString &text) { m_services.say(text); }};
    std::function<void(QList<PickedImageFile>)> add = [this](QList<PickedImageFile> files) { addFiles(files); };
    QCoro::Task<QList<PickedImageFile>> picking = pickImages(QPointer<QObject>(this), options);
    (void)co_await act(std::move(picking), std::move(add), std::move(inSnack));
}

void EquipmentEditorState::pickLibrary() {
    if (busy()) return;
    runDetached(pickFromLibrary(), "equipment library pick");
}

QCoro::Task<> EquipmentEditorState::pickFromLibrary() {
    const auto token = m_services.token();
    if (!token || !m_services.api) co_return;
    // These ids serve twice: the sheet shows them as held, and the callback below uses them to
    // leave out media the item already has.
    QSet<QString> known;
    for (const EquipmentMedia &m : std::as_const(m_stored)) known.insert(m.id);
    for (const LogbookMedia &m : std::as_const(m_library)) known.insert(m.id);
    RunStyle inSnack{true, "errGearSave", [this](const QString &text) { m_services.say(text); }};
    // The callback owns a copy of the known ids and adds each id it accepts, so a medium listed
    // twice in the answer is still added once. An empty answer changes nothing.
    std::function<void(std::optional<QList<LogbookMedia>>)> add =
        [this, known](std::optional<QList<LogbookMedia>> chosen) mutable {
            if (!chosen || chosen->isEmpty()) return;
            for (const LogbookMedia &m : *chosen)
                if (!known.contains(m.id)) {
                    known.insert(m.id);
                    m_library << m;
                }
            emit mediaChanged();
            // This goes over both lists again but skips entries that have bytes, so it fetches the
            // newly picked pictures and any that failed before.
            runDetached(hydratePreviews(), "equipment previews");
        };
    QCoro::Task<std::optional<QList<LogbookMedia>>> choosing = chooseFromLibrary(*token, known);
    (void)co_await act(std::move(choosing), std::move(add), std::move(inSnack));
}

// Token and ids are taken by value so that they live in the coroutine frame across the waits.
QCoro::Task<std::optional<QList<LogbookMedia>>> EquipmentEditorState::chooseFromLibrary(QString token,
                                                                                         QSet<QString> known) {
    QCoro::Task<LogbookMediaList> listing = m_services.api->listLibraryMedia(token, 80);
    const std::optional<LogbookMediaList> page = co_await whileOpen(std::move(listing));
    // An interrupted listing returns the same empty answer as a sheet left without a choice, so
    // the caller needs no extra case.
    if (!page) co_return std::nullopt;
    QList<LogbookMedia> offered;
    for (const LogbookMedia &m : page->items)
        if (m.contentType.startsWith(QLatin1String("image/")) || isVideo(m.contentType)) offered << m;
    // What the item holds already shows ticked, so the diver sees it is there.
    LibraryPickOptions options;
    options.held = known;
    options.keyPrefix = QStringLiteral("equipment-library");
    options.titleKey = QStringLiteral("pickFromLog");
    options.emptyKey = QStringLiteral("logbookNoMedia");
    options.kindLines = true;
    options.addsNone = true;
    options.heightShare = 0.7;
    // The index counts within the offered list, so the viewer items must be built from that list
    // one for one and in its order. List and token are captured by copy because the sheet may call
    // this while the coroutine is suspended.
    options.preview = [offered, token](int at) {
        QList<MediaViewItem> items;
        for (const LogbookMedia &m : offered) {
            MediaViewItem view;
            view.url = mediaViewerUrl(m.contentType, m.bytes, m.id, m.url);
            if (m.isVideo()) view.bytes = m.bytes;
            view.headers = mediaAuthHeaders(m.url, token);
            view.isVideo = m.isVideo();
            view.mediaId = m.id;
            view.contentType = m.contentType;
            items << view;
        }
        openMediaViewer(std::move(items), at);
    };
    // A chooser supplied by the services replaces the built-in sheet; it receives the offered list
    // but none of the options above.
    QCoro::Task<std::optional<QList<LogbookMedia>>> choosing =
        m_services.chooseLibrary ? m_services.chooseLibrary(offered) : showLibraryMediaSheet(offered, options);
    co_return co_await std::move(choosing);
}

// Builds the viewer's list from all three media lists and notes the position of the key on the
// way. With two stored media and one from the library, "new-1" opens at index 2 + 1 + 1 = 4. An
// unknown key opens at the first item.
void EquipmentEditorState::openMedia(const QString &key) {
    QList<MediaViewItem> items;
    int at = 0;
    const auto add = [&](const QString &id, const QString &contentType, const std::optional<QByteArray> &bytes,
                         const std::optional<QString> &url) {
        if (id == key) at = int(items.size());
        MediaViewItem view;
        view.url = mediaViewerUrl(contentType, bytes, id, url);
        view.bytes = bytes;
        view.headers = mediaAuthHeaders(url, m_services.token());
        view.mediaId = id;
        view.contentType = contentType;
        items << view;
    };
    for (const EquipmentMedia &m : std::as_const(m_stored)) add(m.id, m.contentType, m.bytes, std::nullopt);
    for (const LogbookMedia &m : std::as_const(m_library)) add(m.id, m.contentType, m.bytes, m.url);
    // New files exist only locally, so they go in with their bytes and have no media id, address
    // or request headers.
    for (int i = 0; i < m_newFiles.size(); ++i) {
        const PickedImageFile &f = m_newFiles[i];
        if (newFilePrefix + QString::number(i) == key) at = int(items.size());
        MediaViewItem view;
        view.url = mediaViewerUrl(f.contentType, f.bytes, std::nullopt, std::nullopt);
        view.bytes = f.bytes;
        view.contentType = f.contentType;
        items << view;
    }
    openMediaViewer(std::move(items), at);
}

void EquipmentEditorState::clearPickNotice() {
    m_pickNotice.reset();
    emit changed();
}

// The checks stop at the first failure, say one message and return nothing, leaving the form as it
// was. The draft is put together only after all of them pass.
std::optional<EquipmentDraft> EquipmentEditorState::buildDraft() {
    if (m_name.trimmed().isEmpty()) {
        m_services.say(t("enterName"));
        return std::nullopt;
    }
    // This must come before the dates are used: after a refused text the date member still holds
    // the last good day, which would otherwise be saved without a word.
    if (!m_purchaseError.isEmpty() || !m_serviceError.isEmpty()) {
        m_services.say(!m_purchaseError.isEmpty() ? m_purchaseError : m_serviceError);
        return std::nullopt;
    }
    // The second check is needed because the log can reach further back than the last service
    // date.
    if (!equipmentDatesOk(m_purchase, m_service, m_secondHand) ||
        !equipmentDatesOk(m_purchase, m_earliestLog, m_secondHand)) {
        m_services.say(t("purchaseBeforeService"));
        return std::nullopt;
    }
    if (const auto key = m_serviceController->validate()) {
        m_services.say(t(key->toUtf8().constData()));
        return std::nullopt;
    }
    EquipmentDraft d;
    d.name = m_name.trimmed();
    d.kind = trimmedOrNone(m_kind);
    d.brand = trimmedOrNone(m_brand);
    d.note = trimmedOrNone(m_note);
    d.purchasedOn = m_purchase;
    d.servicedOn = m_service;
    for (const EquipmentMedia &m : m_stored)
        d.keptMediaIds << m.id;
    // The id check keeps a medium that is in both lists from being sent twice.
    for (const LogbookMedia &m : m_library)
        if (!d.keptMediaIds.contains(m.id)) d.keptMediaIds << m.id;
    d.newFiles = m_newFiles;
    Json extra = m_details->toJson();
    // Kept in a named variable because items() refers to the object it is called on; a temporary
    // could be gone before the loop ends.
    const Json interval = m_serviceController->toJson();
    // On an equal key the interval's value replaces the one from the details.
    for (const auto &[key, value] : interval.items())
        extra[key] = value;
    extra["second_hand"] = m_secondHand;
    d.extra = JsonBox(std::move(extra));
    return d;
}

// The result is written before closeRequested(), since showEquipmentEditor() reads it once the
// route has ended. If validation fails nothing is emitted and the sheet stays open.
void EquipmentEditorState::save() {
    auto d = buildDraft();
    if (!d) return;
    *m_result = std::move(d);
    emit closeRequested();
}

QCoro::Task<std::optional<EquipmentDraft>> showEquipmentEditor(EquipmentServices services,
                                                               std::optional<EquipmentItem> item) {
    auto *state = new EquipmentEditorState(std::move(services), std::move(item));
    const QPointer<EquipmentEditorState> watched(state);
    RouteSpec route = equipmentSheetRoute(QStringLiteral("EquipmentEditorSheet"), QStringLiteral("equipment-editor"), state, 640, true);
    state->start();
    // The slot is fetched before the wait because the state may be deleted by the time the route
    // ends; the slot can still be read then. save() is what puts a draft into it.
    const auto slot = state->resultSlot();
    co_await showRoute(std::move(route));
    // Closes the state only if it still exists after the route has ended.
    if (watched) watched->close();
    co_return *slot;
}
