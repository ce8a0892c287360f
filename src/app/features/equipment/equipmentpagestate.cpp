/*
 * Runs the equipment page: it loads the items and kit sets into two list models, opens their
 * editors and sends the resulting drafts to the server. Editors only return drafts; each write or
 * delete becomes an action passed to run(), which turns it away while another is busy and can
 * offer the same action again after a failure. Set rows take their names from the loaded items, so
 * items load first and a changed item list redraws the sets too. Waits whose result touches the
 * page go through load(), whileOpen() or a ticket, as the page may close meanwhile.
 */
#include "features/equipment/equipmentpagestate.h"

#include "api/accountrequests.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "features/equipment/equipmentformat.h"
#include "features/equipment/equipmenteditorstate.h"
#include "features/equipment/kitseteditorstate.h"
#include "l10n/uicopy.h"
#include "media/mediaview.h"
#include "media/uploadtilestate.h"
#include "offline/mediauploadboard.h"
#include "platform/detached.h"
#include "features/equipment/equipmentsheetroute.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>

using l10n::t;

namespace {

// Uploading, attaching and detaching all name the owner by this type together with the item's id,
// so the three have to agree.
const QString entityType = QStringLiteral("personal_equipment");

// Parts run from the summary to the service state. Empty ones are skipped, since the summary
// itself can be empty and would leave a stray separator at the front.
QString tileSubtitle(const EquipmentItem &item) {
    QStringList parts;
    const auto add = [&](const QString &part) {
        if (!part.isEmpty()) parts << part;
    };
    add(equipmentSummary(item));
    add(item.kind.value_or(QString()));
    add(item.manufacturer.value_or(QString()));
    if (const auto day = equipmentDay(item.purchasedOn))
        add(t("purchaseOn", {{QStringLiteral("date"), equipmentDate(*day)}}));
    if (const auto day = equipmentDay(item.servicedOn))
        add(t("serviceOn", {{QStringLiteral("date"), equipmentDate(*day)}}));
    if (!item.media.isEmpty()) add(t("nMedia", {{QStringLiteral("count"), QString::number(item.media.size())}}));
    add(equipmentServiceLabel(item).value_or(QString()));
    return parts.join(QStringLiteral(" · "));
}

// Each entry carries the item's id beside its own, the pair openMedia() takes. Media without bytes
// get an invalid QVariant rather than an empty array, so the two can be told apart.
QVariantList tileMedia(const EquipmentItem &item) {
    QVariantList out;
    for (const EquipmentMedia &m : item.media)
        out << QVariantMap{{QStringLiteral("id"), m.id},
                           {QStringLiteral("itemId"), item.id},
                           {QStringLiteral("isVideo"), m.contentType.startsWith(QLatin1String("video/"))},
                           {QStringLiteral("bytes"), m.bytes ? QVariant(*m.bytes) : QVariant()}};
    return out;
}

// A picked day is sent as midnight in local time; no day stays none.
std::optional<Instant> dayInstant(const std::optional<QDate> &day) {
    if (!day) return std::nullopt;
    return Instant::fromDateTime(QDateTime(*day, QTime(0, 0)));
}

// Media are not among these fields: writeItem() detaches, attaches and uploads them in calls of
// its own.
EquipmentFields fieldsOf(const EquipmentDraft &draft) {
    EquipmentFields f;
    f.details = draft.extra;
    f.category = draft.kind;
    f.manufacturer = draft.brand;
    f.name = draft.name;
    f.notes = draft.note;
    f.purchasedOn = dayInstant(draft.purchasedOn);
    f.servicedOn = dayInstant(draft.servicedOn);
    return f;
}

// Everything but the client is taken by value, because the coroutine's frame must own what it
// still needs after a suspension.
QCoro::Task<QString> uploadOne(HttpPelarvindeApi *api, QString token, PickedImageFile file, QString itemId) {
    MediaUploadOptions options;
    options.role = QStringLiteral("gallery");
    co_return co_await api->uploadEntityMedia(std::move(token), file.bytes, file.contentType, std::move(itemId),
                                              entityType, file.name, std::move(options));
}

// The draft's new files that earlier attempts of the write did not upload, one after another.
// The write outlives the batch that runs this.
QCoro::Task<> uploadNewFiles(HttpPelarvindeApi *api, QString token, EquipmentPageState::ItemWrite *write,
                             QString itemId) {
    for (int i = 0; i < write->draft.newFiles.size(); ++i) {
        if (write->uploaded.contains(i)) continue;
        // The client tracks the upload on the application's board itself.
        co_await uploadOne(api, token, write->draft.newFiles[i], itemId);
        // Marked only once the upload has returned. If the second of three files throws, the set
        // holds index 0 and the next attempt sends 1 and 2. The marks are positions, so the
        // draft's file list must not change between attempts.
        write->uploaded.insert(i);
    }
}

} // namespace

EquipmentPageState::EquipmentPageState(EquipmentServices services, Options options, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_options(std::move(options))
    , m_itemModel(new KeyedListModel("itemId", {"itemId", "name", "subtitle", "media"}, this))
    , m_setModel(new KeyedListModel("setId", {"setId", "name", "subtitle", "isDefault"}, this))
    , m_upload(new UploadTileState(nullptr, this)) {
    setFailureKey("errGearSave");
    connect(this, &ScreenState::busyChanged, this, &EquipmentPageState::writingChanged);
    // The services are copied from the member, as the constructor's parameter has already been
    // moved from. Each function owns its copy and does not refer to the page.
    m_editors.item = [services = m_services](std::optional<EquipmentItem> item) {
        return showEquipmentEditor(services, std::move(item));
    };
    m_editors.set = [services = m_services](std::optional<EquipmentKitSet> set, QList<EquipmentItem> items) {
        return showEquipmentSetEditor(services, std::move(set), std::move(items));
    };
}

EquipmentPageState::~EquipmentPageState() = default;

// The rows hold translated text, not keys, so both lists are built anew.
void EquipmentPageState::retranslate() {
    showItems();
    showSets();
}

void EquipmentPageState::showItems() {
    QList<QVariantMap> rows;
    for (const EquipmentItem &item : m_items)
        rows << QVariantMap{{QStringLiteral("itemId"), item.id},
                            {QStringLiteral("name"), item.name},
                            {QStringLiteral("subtitle"), tileSubtitle(item)},
                            {QStringLiteral("media"), tileMedia(item)}};
    m_itemModel->setRows(std::move(rows));
}

void EquipmentPageState::showSets() {
    QList<QVariantMap> rows;
    for (const EquipmentKitSet &set : m_sets) {
        QStringList names;
        // An id without a loaded item is passed over, so a set of two items of which one was
        // deleted shows just the other's name.
        for (const QString &id : set.equipmentIds)
            if (const EquipmentItem *item = itemById(id)) names << item->name;
        rows << QVariantMap{{QStringLiteral("setId"), set.id},
                            {QStringLiteral("name"), set.name},
                            {QStringLiteral("subtitle"), names.join(QStringLiteral(", "))},
                            {QStringLiteral("isDefault"), set.isDefault}};
    }
    m_setModel->setRows(std::move(rows));
}

// The pointer leads into m_items and is good only until that list is replaced or shortened. Code
// that goes on after a wait takes a copy of the item, as edit() and viewMedia() do through their
// by-value parameters.
const EquipmentItem *EquipmentPageState::itemById(const QString &id) const {
    for (const EquipmentItem &item : m_items)
        if (item.id == id) return &item;
    return nullptr;
}

// The same limit holds here: the pointer ends with the next change of m_sets.
const EquipmentKitSet *EquipmentPageState::setById(const QString &id) const {
    for (const EquipmentKitSet &set : m_sets)
        if (set.id == id) return &set;
    return nullptr;
}

void EquipmentPageState::start() { runDetached(reload(), "equipment load"); }

// Without a token nothing is loaded and the lists stay as they are.
QCoro::Task<> EquipmentPageState::reload() {
    const auto token = m_services.token();
    if (!token) co_return;
    std::function<void(QList<EquipmentItem>)> show = [this](QList<EquipmentItem> items) {
        m_items = std::move(items);
        showItems();
        // The requested item is looked for once, found or not.
        if (m_options.openItemId && !m_options.openItemId->isEmpty() && !m_itemRequestHandled) {
            m_itemRequestHandled = true;
            if (const EquipmentItem *item = itemById(*m_options.openItemId)) {
                // Copied because the list may be replaced before the timer fires.
                const EquipmentItem found = *item;
                // Opening waits for the next turn of the event loop, so the load is not held up
                // inside this callback. With the page as the timer's context, the call is dropped
                // if the page is destroyed first.
                QTimer::singleShot(0, this, [this, found] { runDetached(edit(found), "equipment editor"); });
            }
        }
    };
    // The page's buttons stay as they are while it loads; the sets load even when the items failed.
    auto failed = std::make_shared<bool>(false);
    RunStyle inSnack{false, "errGearLoad", [this](const QString &text) { m_services.say(text); }};
    inSnack.afterFailure = [failed] { *failed = true; };
    QCoro::Task<QList<EquipmentItem>> listing = m_services.api->listEquipment(*token);
    // The flag tells two false results apart: after a reported failure the reload goes on to the
    // sets, otherwise it ends here.
    if (!co_await load(std::move(listing), std::move(show), std::move(inSnack)) && !*failed) co_return;
    QCoro::Task<> sets = reloadSets();
    if (!co_await whileOpen(std::move(sets))) co_return;
    // Handled once, so a later reload does not open the editor again. It comes after both loads
    // because the kit-set editor is given m_items to choose from. Any value other than "set" opens
    // the item editor.
    if (m_options.openNew && !m_newRequestHandled) {
        m_newRequestHandled = true;
        const bool set = *m_options.openNew == QLatin1String("set");
        QTimer::singleShot(0, this, [this, set] {
            if (set)
                runDetached(editKitSet(std::nullopt), "kit-set editor");
            else
                runDetached(edit(std::nullopt), "equipment editor");
        });
    }
}

// The old sets stay in place when loading fails, as m_sets changes only when a new list arrives.
// The failure is reported here and the result dropped, so callers carry on either way.
QCoro::Task<> EquipmentPageState::reloadSets() {
    const auto token = m_services.token();
    if (!token) co_return;
    std::function<void(QList<EquipmentKitSet>)> show = [this](QList<EquipmentKitSet> sets) {
        m_sets = std::move(sets);
        showSets();
    };
    RunStyle inSnack{false, "kitSetLoadError", [this](const QString &text) { m_services.say(text); }};
    QCoro::Task<QList<EquipmentKitSet>> listing = m_services.api->listEquipmentSets(*token);
    (void)co_await load(m_setsLane, std::move(listing), std::move(show), std::move(inSnack));
}

// The action may be called more than once, since a retry starts it from the top. One whose steps
// must not be repeated has to carry its own record of what is done, as ItemWrite does for an item.
// A refusal because of a busy page or a missing token returns false without a message.
QCoro::Task<bool> EquipmentPageState::run(std::function<QCoro::Task<>()> action) {
    if (busy() || !m_services.token()) co_return false;
    // A full storage is not worth trying again.
    auto canRetry = std::make_shared<bool>(true);
    RunStyle offerRetry{true, "errGearSave", [this, action, canRetry](const QString &message) {
                            if (!m_services.showRetry) {
                                m_services.say(message);
                                return;
                            }
                            // The snack bar may outlive the page.
                            const QPointer<EquipmentPageState> self(this);
                            // The retry goes through run() again, so the busy and token checks
                            // apply afresh.
                            auto retry = [self, action] {
                                if (self) runDetached(self->run(action), "equipment retry");
                            };
                            m_services.showRetry(message, std::move(retry), *canRetry);
                        }};
    // This only notes the kind of failure; false means it was not taken over here.
    offerRetry.takesFailure = [canRetry](const std::exception_ptr &failure) {
        *canRetry = !isStorageQuotaError(failure);
        return false;
    };
    QCoro::Task<> writing = action();
    // Left empty, as the actions refresh the page themselves.
    std::function<void()> done;
    co_return co_await act(std::move(writing), std::move(done), std::move(offerRetry));
}

void EquipmentPageState::addItem() {
    if (!busy()) runDetached(edit(std::nullopt), "equipment editor");
}

void EquipmentPageState::editItem(const QString &itemId) {
    if (busy()) return;
    if (const EquipmentItem *item = itemById(itemId)) runDetached(edit(*item), "equipment editor");
}

// The item is a copy from before the edit. Its media list later tells writeItem() what the draft
// has dropped.
QCoro::Task<> EquipmentPageState::edit(std::optional<EquipmentItem> item) {
    QCoro::Task<std::optional<EquipmentDraft>> editing = m_editors.item(item);
    const std::optional<std::optional<EquipmentDraft>> draft = co_await whileOpen(std::move(editing));
    // The outer optional is empty when the page closed meanwhile, the inner one when the editor
    // was dismissed. Neither writes anything.
    if (!draft || !*draft) co_return;
    // The action holds this by shared pointer and run() copies the action into the retry, so all
    // attempts work on one record of progress.
    auto write = std::make_shared<ItemWrite>();
    write->existing = item;
    write->draft = **draft;
    // Named first: a temporary in the awaited expression would be destroyed twice (GCC 12).
    std::function<QCoro::Task<>()> action = [this, write] { return writeItem(write.get()); };
    co_await run(std::move(action));
}

// Saves the fields first, because media need the id of a stored item, then detaches, attaches and
// uploads, and last reads the list again. Take a new item with three files whose second upload
// fails: the retry finds it in created, skips the creation and sends the remaining two. For an
// existing item the patch is sent again with the same fields.
QCoro::Task<> EquipmentPageState::writeItem(ItemWrite *write) {
    // The caller's action owns the write and outlives this call.
    const auto token = m_services.token();
    if (!token) co_return;
    HttpPelarvindeApi *api = m_services.api;
    EquipmentItem stored;
    if (write->created) {
        stored = *write->created;
    } else if (write->existing) {
        stored = co_await api->patchEquipment(*token, write->existing->id, fieldsOf(write->draft));
        // With media a, b and c stored and a and c kept, only b is detached. Noting it straight
        // after the call spares a retry from detaching it twice.
        for (const EquipmentMedia &m : write->existing->media) {
            if (write->draft.keptMediaIds.contains(m.id) || write->detached.contains(m.id)) continue;
            co_await api->detachMedia(*token, stored.id, entityType, m.id);
            write->detached.insert(m.id);
        }
    } else {
        stored = co_await api->createEquipment(*token, fieldsOf(write->draft));
        // Recorded before any media step, so that a later failure cannot lead to a second item on
        // retry.
        write->created = stored;
    }
    // Kept ids the server's reply does not list still have to be attached. Adding each one to the
    // list afterwards keeps a repeated id from being attached twice.
    QStringList present;
    for (const EquipmentMedia &m : stored.media)
        present << m.id;
    for (const QString &id : write->draft.keptMediaIds)
        if (!present.contains(id)) {
            co_await api->attachMedia(*token, stored.id, entityType, id, QStringLiteral("gallery"), 0);
            present << id;
        }
    // Only what is left counts: five files with two already uploaded make a batch of three, and
    // with none left no batch is started.
    int pending = 0;
    for (int i = 0; i < write->draft.newFiles.size(); ++i)
        if (!write->uploaded.contains(i)) ++pending;
    if (pending > 0) {
        // One batch, so the progress tile counts the files as "n of total".
        std::function<QCoro::Task<>()> uploads = [api, token = *token, write, itemId = stored.id] {
            // This lambda is no coroutine itself. The token and id are copied into the frame of
            // the task it returns, which therefore does not lean on the captures.
            return uploadNewFiles(api, token, write, itemId);
        };
        co_await mediaUploadBoard().runBatch(pending, std::move(uploads));
    }
    // The reply in stored is older than the attachments and uploads, so the list is fetched anew.
    // If the page has closed by now the write is complete all the same, and only the redraw is
    // skipped.
    QCoro::Task<QList<EquipmentItem>> listing = api->listEquipment(*token);
    std::optional<QList<EquipmentItem>> items = co_await whileOpen(std::move(listing));
    if (!items) co_return;
    m_items = std::move(*items);
    showItems();
    showSets();
}

void EquipmentPageState::addSet() {
    if (!busy()) runDetached(editKitSet(std::nullopt), "kit-set editor");
}

void EquipmentPageState::editSet(const QString &setId) {
    if (busy()) return;
    if (const EquipmentKitSet *set = setById(setId)) runDetached(editKitSet(*set), "kit-set editor");
}

QCoro::Task<> EquipmentPageState::editKitSet(std::optional<EquipmentKitSet> set) {
    // The editor gets its own copy of the loaded items, so a reload behind it does not change its
    // choices.
    QCoro::Task<std::optional<EquipmentSetDraft>> editing = m_editors.set(set, m_items);
    const std::optional<std::optional<EquipmentSetDraft>> draft = co_await whileOpen(std::move(editing));
    if (!draft || !*draft) co_return;
    const std::optional<QString> setId = set ? std::optional<QString>(set->id) : std::nullopt;
    const EquipmentSetDraft d = **draft;
    // Id and draft are captured by value, so a retry sends exactly what was saved in the editor.
    std::function<QCoro::Task<>()> action = [this, setId, d] { return writeSet(setId, d); };
    co_await run(std::move(action));
}

// An id means an existing set is patched, none that a new one is created.
QCoro::Task<> EquipmentPageState::writeSet(std::optional<QString> setId, EquipmentSetDraft draft) {
    const auto token = m_services.token();
    if (!token) co_return;
    QCoro::Task<EquipmentKitSet> writing =
        setId ? m_services.api->patchEquipmentSet(*token, draft.equipmentIds, *setId, draft.isDefault, draft.name)
              : m_services.api->createEquipmentSet(*token, draft.equipmentIds, draft.isDefault, draft.name);
    if (!co_await whileOpen(std::move(writing))) co_return;
    // reloadSets() reports its own loading failure, so a failed reread does not come back as an
    // offer to write the set again.
    co_await reloadSets();
}

// Only remembers what to delete; nothing is sent before confirmDelete(). The name is copied so the
// question can show it without looking the item up again. An unknown id or a busy page leaves the
// pending values untouched.
void EquipmentPageState::askDeleteItem(const QString &itemId) {
    const EquipmentItem *item = itemById(itemId);
    if (!item || busy()) return;
    m_pendingKind = QStringLiteral("item");
    m_pendingId = itemId;
    m_pendingName = item->name;
    emit pendingDeleteChanged();
}

void EquipmentPageState::askDeleteSet(const QString &setId) {
    const EquipmentKitSet *set = setById(setId);
    if (!set || busy()) return;
    m_pendingKind = QStringLiteral("set");
    m_pendingId = setId;
    m_pendingName = set->name;
    emit pendingDeleteChanged();
}

void EquipmentPageState::cancelDelete() {
    m_pendingKind.clear();
    m_pendingId.clear();
    m_pendingName.clear();
    emit pendingDeleteChanged();
}

void EquipmentPageState::confirmDelete() {
    // Copied first, since cancelDelete() clears both members.
    const QString kind = m_pendingKind;
    const QString id = m_pendingId;
    cancelDelete();
    // A second confirmation finds the id already cleared and ends here, so one question leads to
    // at most one delete.
    if (id.isEmpty()) return;
    const bool item = kind == QLatin1String("item");
    std::function<QCoro::Task<>()> action = [this, id, item] { return item ? deleteItem(id) : deleteSet(id); };
    runDetached(run(std::move(action)), "equipment delete");
}

QCoro::Task<> EquipmentPageState::deleteItem(QString itemId) {
    const auto token = m_services.token();
    if (!token) co_return;
    QCoro::Task<> deleting = m_services.api->deleteEquipment(*token, itemId);
    if (!co_await whileOpen(std::move(deleting))) co_return;
    // The row is taken out locally instead of reloading, and only after the server call has
    // succeeded. The sets are redrawn because their subtitles may name the item.
    m_items.removeIf([&](const EquipmentItem &item) { return item.id == itemId; });
    showItems();
    showSets();
}

QCoro::Task<> EquipmentPageState::deleteSet(QString setId) {
    const auto token = m_services.token();
    if (!token) co_return;
    QCoro::Task<> deleting = m_services.api->deleteEquipmentSet(*token, setId);
    if (!co_await whileOpen(std::move(deleting))) co_return;
    co_await reloadSets();
}

void EquipmentPageState::openMedia(const QString &itemId, const QString &mediaId) {
    const EquipmentItem *item = itemById(itemId);
    if (!item) return;
    // An unknown media id opens the viewer at the first entry.
    int index = 0;
    for (int i = 0; i < item->media.size(); ++i)
        if (item->media[i].id == mediaId) index = i;
    runDetached(viewMedia(*item, index), "equipment viewer");
}

// Builds one view per medium in the item's order, so the index found by openMedia() still fits.
// Only videos need a request for an address, and they are asked for one after another before the
// viewer opens.
QCoro::Task<> EquipmentPageState::viewMedia(EquipmentItem item, int index) {
    const Ticket ticket = beginAction();
    const auto token = m_services.token();
    QList<MediaViewItem> views;
    for (const EquipmentMedia &m : item.media) {
        const bool video = m.contentType.startsWith(QLatin1String("video/"));
        std::optional<QString> address;
        if (video && token) {
            // Without an address the video shows its placeholder.
            try {
                address = co_await m_services.api->getMediaUrl(*token, m.id, QStringLiteral("original"));
            } catch (...) {
            }
            // The wait may have outlasted the action, so the ticket is tested before going on.
            if (!ticket) co_return;
        }
        MediaViewItem view;
        view.url = mediaViewerUrl(m.contentType, m.bytes, m.id, address);
        if (video) view.bytes = m.bytes;
        view.headers = mediaAuthHeaders(view.url, token);
        view.isVideo = video;
        view.mediaId = m.id;
        view.contentType = m.contentType;
        views << view;
    }
    // The empty check also protects the clamp below, whose upper bound would be -1, under its
    // lower bound of 0.
    if (!ticket || views.isEmpty()) co_return;
    const int at = std::clamp(index, 0, int(views.size()) - 1);
    openMediaViewer(std::move(views), at);
}

// Completes when the sheet's route is done. Loading starts before the route is shown, so the page
// may appear while its lists are still empty.
QCoro::Task<> showEquipmentSheet(EquipmentServices services, EquipmentPageState::Options options) {
    auto *state = new EquipmentPageState(std::move(services), std::move(options));
    // The state may be gone once the route has finished. The guarded pointer then reads as null
    // and close() is skipped.
    const QPointer<EquipmentPageState> watched(state);
    RouteSpec route = equipmentSheetRoute(QStringLiteral("EquipmentPage"), QStringLiteral("equipment-sheet"), state, 720, false);
    state->start();
    co_await showRoute(std::move(route));
    if (watched) watched->close();
}
