#pragma once

#include "api/records/equipment.h"
#include "features/equipment/equipmentdraft.h"
#include "features/equipment/equipmentservices.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// The sheet in which a kit set is made or edited: its name, the default flag and its
// items in the order they were ticked. It writes nothing: saving closes with a draft.
class EquipmentSetEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showEquipmentSetEditor")
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(bool isDefault MEMBER m_isDefault NOTIFY changed)
    Q_PROPERTY(KeyedListModel *itemRows READ itemRows CONSTANT)
public:
    EquipmentSetEditorState(EquipmentServices services, std::optional<EquipmentKitSet> existing,
                            QList<EquipmentItem> items, QObject *parent = nullptr);

    bool isNew() const { return !m_existing; }
    // The offered items: those not retired, and a retired one only while it is ticked.
    // Each row: itemId, name, summary, ticked. Kept as a model, so typing the name leaves the
    // item boxes as they are.
    QList<QVariantMap> rows() const;
    KeyedListModel *itemRows() const { return m_itemRows; }
    QStringList selection() const { return m_selection; }

    Q_INVOKABLE void toggle(const QString &itemId, bool ticked);
    Q_INVOKABLE void save();
    std::optional<EquipmentSetDraft> buildDraft();
    const std::optional<EquipmentSetDraft> &result() const { return *m_result; }
    // Outlives the state, which goes with its sheet.
    std::shared_ptr<std::optional<EquipmentSetDraft>> resultSlot() const { return m_result; }

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    void retranslate() override { emit changed(); }

    EquipmentServices m_services;
    std::optional<EquipmentKitSet> m_existing;
    QList<EquipmentItem> m_items;
    QString m_name;
    bool m_isDefault = false;
    QStringList m_selection;
    std::shared_ptr<std::optional<EquipmentSetDraft>> m_result = std::make_shared<std::optional<EquipmentSetDraft>>();
    KeyedListModel *m_itemRows = new KeyedListModel("itemId", {"itemId", "name", "summary", "ticked"}, this);
};

// Opens the kit-set editor as a sheet; completes with the draft when saved, none when dismissed.
[[nodiscard]] QCoro::Task<std::optional<EquipmentSetDraft>>
showEquipmentSetEditor(EquipmentServices services, std::optional<EquipmentKitSet> existing,
                       QList<EquipmentItem> items);
