#include "features/equipment/equipmentpagestate.h"

#include "api/accountrequests.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "features/equipment/equipmentformat.h"
#include "features/equipment/equipmenteditorstate.h"
#include "features/equipment/kitseteditorstate.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "features/equipment/equipmentsheetroute.h"
#include "widgets/navigator/appnavigator.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

using l10n::t;

namespace {

const QString entityType = QStringLiteral("personal_equipment");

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

QVariantList tileMedia(const EquipmentItem &item) {
    QVariantList out;
    for (const EquipmentMedia &m : item.media)
        out << QVariantMap{{QStringLiteral("id"), m.id},
                           {QStringLiteral("isVideo"), m.contentType.startsWith(QLatin1String("video/"))},
                           {QStringLiteral("bytes"), m.bytes ? QVariant(*m.bytes) : QVariant()}};
    return out;
}

std::optional<Instant> dayInstant(const std::optional<QDate> &day) {
    if (!day) return std::nullopt;
    return Instant::fromDateTime(QDateTime(*day, QTime(0, 0)));
}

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

QCoro::Task<QString> uploadOne(HttpPelarvindeApi *api, QString token, PickedImageFile file, QString itemId) {
    MediaUploadOptions options;
    options.role = QStringLiteral("gallery");
    co_return co_await api->uploadEntityMedia(std::move(token), file.bytes, file.contentType, std::move(itemId),
                                              entityType, file.name, std::move(options));
}

} // namespace

EquipmentPageState::EquipmentPageState(EquipmentServices services, Options options, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_options(std::move(options))
    , m_itemModel(new KeyedListModel("itemId", {"itemId", "name", "subtitle", "media"}, this))
    , m_setModel(new KeyedListModel("setId", {"setId", "name", "subtitle", "isDefault"}, this)) {
    setFailureKey("errGearSave");
    m_editors.item = [services = m_services](std::optional<EquipmentItem> item) {
        return showEquipmentEditor(services, std::move(item));
    };
    m_editors.set = [services = m_services](std::optional<EquipmentKitSet> set, QList<EquipmentItem> items) {
        return showEquipmentSetEditor(services, std::move(set), std::move(items));
    };
}

EquipmentPageState::~EquipmentPageState() = default;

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
        for (const QString &id : set.equipmentIds)
            if (const EquipmentItem *item = itemById(id)) names << item->name;
        rows << QVariantMap{{QStringLiteral("setId"), set.id},
                            {QStringLiteral("name"), set.name},
                            {QStringLiteral("subtitle"), names.join(QStringLiteral(", "))},
                            {QStringLiteral("isDefault"), set.isDefault}};
    }
    m_setModel->setRows(std::move(rows));
}

const EquipmentItem *EquipmentPageState::itemById(const QString &id) const {
    for (const EquipmentItem &item : m_items)
        if (item.id == id) return &item;
    return nullptr;
}

const EquipmentKitSet *EquipmentPageState::setById(const QString &id) const {
    for (const EquipmentKitSet &set : m_sets)
        if (set.id == id) return &set;
    return nullptr;
}

void EquipmentPageState::start() { runDetached(reload(), "equipment load"); }

QCoro::Task<> EquipmentPageState::reload() {
    const auto token = m_services.token();
    if (!token) co_return;
    const Ticket ticket = beginLoad();
    try {
        QList<EquipmentItem> items = co_await m_services.api->listEquipment(*token);
        if (!ticket) co_return;
        m_items = std::move(items);
        showItems();
        // The requested item is looked for once, found or not.
        if (m_options.openItemId && !m_options.openItemId->isEmpty() && !m_itemRequestHandled) {
            m_itemRequestHandled = true;
            if (const EquipmentItem *item = itemById(*m_options.openItemId)) {
                const EquipmentItem found = *item;
                QTimer::singleShot(0, this, [this, found] { runDetached(edit(found), "equipment editor"); });
            }
        }
    } catch (...) {
        if (!ticket) co_return;
        m_services.say(describeFailure(std::current_exception(), "errGearLoad"));
    }
    co_await reloadSets();
    if (!ticket) co_return;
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

QCoro::Task<> EquipmentPageState::reloadSets() {
    const auto token = m_services.token();
    if (!token) co_return;
    const Ticket ticket = beginAction();
    try {
        QList<EquipmentKitSet> sets = co_await m_services.api->listEquipmentSets(*token);
        if (!ticket) co_return;
        m_sets = std::move(sets);
        showSets();
    } catch (...) {
        if (ticket) m_services.say(describeFailure(std::current_exception(), "kitSetLoadError"));
    }
}

QCoro::Task<bool> EquipmentPageState::run(std::function<QCoro::Task<>()> action) {
    if (m_writing || !m_services.token()) co_return false;
    const Ticket ticket = beginAction();
    m_writing = true;
    emit writingChanged();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return false;
    m_writing = false;
    emit writingChanged();
    if (!failure) co_return true;
    const QString message = describeFailure(failure, "errGearSave");
    const bool canRetry = !isStorageQuotaError(failure);
    const QPointer<EquipmentPageState> self(this);
    auto retry = [self, action] {
        if (self) runDetached(self->run(action), "equipment retry");
    };
    if (m_services.showRetry)
        m_services.showRetry(message, std::move(retry), canRetry);
    else
        m_services.say(message);
    co_return false;
}

void EquipmentPageState::addItem() {
    if (!m_writing) runDetached(edit(std::nullopt), "equipment editor");
}

void EquipmentPageState::editItem(const QString &itemId) {
    if (m_writing) return;
    if (const EquipmentItem *item = itemById(itemId)) runDetached(edit(*item), "equipment editor");
}

QCoro::Task<> EquipmentPageState::edit(std::optional<EquipmentItem> item) {
    const Ticket ticket = beginAction();
    const std::optional<EquipmentDraft> draft = co_await m_editors.item(item);
    if (!ticket || !draft) co_return;
    auto write = std::make_shared<ItemWrite>();
    write->existing = item;
    write->draft = *draft;
    const QPointer<EquipmentPageState> self(this);
    // Named first: a temporary in the awaited expression would be destroyed twice (GCC 12).
    std::function<QCoro::Task<>()> action = [self, write]() -> QCoro::Task<> {
        if (!self) return []() -> QCoro::Task<> { co_return; }();
        return self->writeItem(write.get());
    };
    co_await run(std::move(action));
}

QCoro::Task<> EquipmentPageState::writeItem(ItemWrite *write) {
    // The caller's action owns the write and outlives this call.
    const auto token = m_services.token();
    if (!token) co_return;
    const Ticket ticket = beginAction();
    HttpPelarvindeApi *api = m_services.api;
    EquipmentItem stored;
    if (write->created) {
        stored = *write->created;
    } else if (write->existing) {
        stored = co_await api->patchEquipment(*token, write->existing->id, fieldsOf(write->draft));
        for (const EquipmentMedia &m : write->existing->media) {
            if (write->draft.keptMediaIds.contains(m.id) || write->detached.contains(m.id)) continue;
            co_await api->detachMedia(*token, stored.id, entityType, m.id);
            write->detached.insert(m.id);
        }
    } else {
        stored = co_await api->createEquipment(*token, fieldsOf(write->draft));
        write->created = stored;
    }
    QStringList present;
    for (const EquipmentMedia &m : stored.media)
        present << m.id;
    for (const QString &id : write->draft.keptMediaIds)
        if (!present.contains(id)) {
            co_await api->attachMedia(*token, stored.id, entityType, id, QStringLiteral("gallery"), 0);
            present << id;
        }
    for (int i = 0; i < write->draft.newFiles.size(); ++i) {
        if (write->uploaded.contains(i)) continue;
        // The client tracks the upload on the application's board itself.
        co_await uploadOne(api, *token, write->draft.newFiles[i], stored.id);
        write->uploaded.insert(i);
    }
    QList<EquipmentItem> items = co_await api->listEquipment(*token);
    if (!ticket) co_return;
    m_items = std::move(items);
    showItems();
    showSets();
}

void EquipmentPageState::addSet() {
    if (!m_writing) runDetached(editKitSet(std::nullopt), "kit-set editor");
}

void EquipmentPageState::editSet(const QString &setId) {
    if (m_writing) return;
    if (const EquipmentKitSet *set = setById(setId)) runDetached(editKitSet(*set), "kit-set editor");
}

QCoro::Task<> EquipmentPageState::editKitSet(std::optional<EquipmentKitSet> set) {
    const Ticket ticket = beginAction();
    const std::optional<EquipmentSetDraft> draft = co_await m_editors.set(set, m_items);
    if (!ticket || !draft) co_return;
    const QPointer<EquipmentPageState> self(this);
    const std::optional<QString> setId = set ? std::optional<QString>(set->id) : std::nullopt;
    const EquipmentSetDraft d = *draft;
    std::function<QCoro::Task<>()> action = [self, setId, d]() -> QCoro::Task<> {
        if (!self) return []() -> QCoro::Task<> { co_return; }();
        return self->writeSet(setId, d);
    };
    co_await run(std::move(action));
}

QCoro::Task<> EquipmentPageState::writeSet(std::optional<QString> setId, EquipmentSetDraft draft) {
    const auto token = m_services.token();
    if (!token) co_return;
    const Ticket ticket = beginAction();
    if (setId)
        co_await m_services.api->patchEquipmentSet(*token, draft.equipmentIds, *setId, draft.isDefault, draft.name);
    else
        co_await m_services.api->createEquipmentSet(*token, draft.equipmentIds, draft.isDefault, draft.name);
    if (!ticket) co_return;
    co_await reloadSets();
}

void EquipmentPageState::askDeleteItem(const QString &itemId) {
    const EquipmentItem *item = itemById(itemId);
    if (!item || m_writing) return;
    m_pendingKind = QStringLiteral("item");
    m_pendingId = itemId;
    m_pendingName = item->name;
    emit pendingDeleteChanged();
}

void EquipmentPageState::askDeleteSet(const QString &setId) {
    const EquipmentKitSet *set = setById(setId);
    if (!set || m_writing) return;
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
    const QString kind = m_pendingKind;
    const QString id = m_pendingId;
    cancelDelete();
    if (id.isEmpty()) return;
    const QPointer<EquipmentPageState> self(this);
    const bool item = kind == QLatin1String("item");
    runDetached(run([self, id, item]() -> QCoro::Task<> {
                    if (!self) return []() -> QCoro::Task<> { co_return; }();
                    return item ? self->deleteItem(id) : self->deleteSet(id);
                }),
                "equipment delete");
}

QCoro::Task<> EquipmentPageState::deleteItem(QString itemId) {
    const auto token = m_services.token();
    if (!token) co_return;
    const Ticket ticket = beginAction();
    co_await m_services.api->deleteEquipment(*token, itemId);
    if (!ticket) co_return;
    m_items.removeIf([&](const EquipmentItem &item) { return item.id == itemId; });
    showItems();
    showSets();
}

QCoro::Task<> EquipmentPageState::deleteSet(QString setId) {
    const auto token = m_services.token();
    if (!token) co_return;
    const Ticket ticket = beginAction();
    co_await m_services.api->deleteEquipmentSet(*token, setId);
    if (!ticket) co_return;
    co_await reloadSets();
}

QCoro::Task<> showEquipmentSheet(EquipmentServices services, EquipmentPageState::Options options) {
    auto *state = new EquipmentPageState(std::move(services), std::move(options));
    const QPointer<EquipmentPageState> watched(state);
    RouteSpec route = equipmentSheetRoute(QStringLiteral("EquipmentPage"), QStringLiteral("equipment-sheet"), state, 720, false);
    state->start();
    co_await showRoute(std::move(route));
    if (watched) watched->close();
}
