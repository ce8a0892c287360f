/*
 * Edits a kit set in memory and hands the outcome back through a shared result slot. The
 * constructor copies the existing set, toggling and typing change the copy, and each change signal
 * rebuilds the item rows. Saving puts a draft into the slot and then asks the sheet to close; a
 * sheet closed any other way leaves the slot empty, which the awaiting function returns as no
 * draft.
 */
#include "features/equipment/kitseteditorstate.h"

#include "features/equipment/equipmentformat.h"
#include "l10n/uicopy.h"
#include "features/equipment/equipmentsheetroute.h"
#include "widgets/navigator/appnavigator.h"

#include <QPointer>
#include <QVariantMap>

EquipmentSetEditorState::EquipmentSetEditorState(EquipmentServices services,
                                                 std::optional<EquipmentKitSet> existing,
                                                 QList<EquipmentItem> items, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_existing(std::move(existing))
    , m_items(std::move(items)) {
    if (m_existing) {
        m_name = m_existing->name;
        m_isDefault = m_existing->isDefault;
        m_selection = m_existing->equipmentIds;
    }
    // Filled once by hand, since the connection below only reacts to later changes.
    m_itemRows->setRows(rows());
    connect(this, &EquipmentSetEditorState::changed, this, [this] { m_itemRows->setRows(rows()); });
}

QList<QVariantMap> EquipmentSetEditorState::rows() const {
    QList<QVariantMap> out;
    for (const EquipmentItem &item : m_items) {
        const bool ticked = m_selection.contains(item.id);
        // Unticking a retired item therefore removes its row at the next rebuild, and it can't be
        // ticked again in this sheet.
        if (item.retiredAt && !ticked) continue;
        out << QVariantMap{{QStringLiteral("itemId"), item.id},
                           {QStringLiteral("name"), item.name},
                           {QStringLiteral("summary"), equipmentSummary(item)},
                           {QStringLiteral("ticked"), ticked}};
    }
    return out;
}

void EquipmentSetEditorState::toggle(const QString &itemId, bool ticked) {
    // The check keeps an id from entering twice, and appending keeps the order of ticking: with A
    // and B ticked, unticking and reticking A gives B, A.
    if (ticked && !m_selection.contains(itemId))
        m_selection << itemId;
    else if (!ticked)
        m_selection.removeAll(itemId);
    emit changed();
}

std::optional<EquipmentSetDraft> EquipmentSetEditorState::buildDraft() {
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        m_services.say(l10n::t("enterName"));
        return std::nullopt;
    }
    // The selection goes out whole, including ids of the existing set that match none of the
    // offered items.
    return EquipmentSetDraft{name, m_isDefault, m_selection};
}

void EquipmentSetEditorState::save() {
    auto d = buildDraft();
    if (!d) return;
    *m_result = std::move(d);
    emit closeRequested();
}

QCoro::Task<std::optional<EquipmentSetDraft>> showEquipmentSetEditor(EquipmentServices services,
                                                                     std::optional<EquipmentKitSet> existing,
                                                                     QList<EquipmentItem> items) {
    auto *state = new EquipmentSetEditorState(std::move(services), std::move(existing), std::move(items));
    const QPointer<EquipmentSetEditorState> watched(state);
    RouteSpec route = equipmentSheetRoute(QStringLiteral("EquipmentSetEditorSheet"), QStringLiteral("equipment-set-editor"), state, 640, true);
    // Taken before the wait, because the state may be gone once the route has closed; the shared
    // pointer keeps the result readable, and the guarded pointer tells whether the state still
    // exists.
    const auto slot = state->resultSlot();
    co_await showRoute(std::move(route));
    if (watched) watched->close();
    co_return *slot;
}
