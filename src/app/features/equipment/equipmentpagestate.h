#pragma once

#include "api/records/equipment.h"
#include "features/equipment/equipmentdraft.h"
#include "features/equipment/equipmentservices.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class UploadTileState;

// The diver's gear list and kit sets. Every write of items and kit sets starts here: the
// editors only return drafts, which this page turns into the service's calls, one write
// at a time.
class EquipmentPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showEquipmentSheet")
    Q_MOC_INCLUDE("media/uploadtilestate.h")
    Q_PROPERTY(KeyedListModel *items READ items CONSTANT)
    Q_PROPERTY(KeyedListModel *sets READ sets CONSTANT)
    Q_PROPERTY(bool writing READ writing NOTIFY writingChanged)
    Q_PROPERTY(QString pendingDeleteName READ pendingDeleteName NOTIFY pendingDeleteChanged)
    // The progress of the item's uploads, at the top of the page.
    Q_PROPERTY(UploadTileState *upload READ upload CONSTANT)
public:
    // `openItemId`: an item whose editor opens once the list has loaded; `openNew`: "set"
    // opens the kit-set editor for a new set, any other text the item editor for a new item.
    struct Options {
        std::optional<QString> openItemId;
        std::optional<QString> openNew;
    };
    // The editors, replaceable where a test answers them itself.
    struct Editors {
        std::function<QCoro::Task<std::optional<EquipmentDraft>>(std::optional<EquipmentItem>)> item;
        std::function<QCoro::Task<std::optional<EquipmentSetDraft>>(std::optional<EquipmentKitSet>,
                                                                     QList<EquipmentItem>)>
            set;
    };
    EquipmentPageState(EquipmentServices services, Options options, QObject *parent = nullptr);
    ~EquipmentPageState() override;

    KeyedListModel *items() const { return m_itemModel; }
    KeyedListModel *sets() const { return m_setModel; }
    const QList<EquipmentItem> &itemList() const { return m_items; }
    const QList<EquipmentKitSet> &setList() const { return m_sets; }
    bool writing() const { return busy(); }
    QString pendingDeleteName() const { return m_pendingName; }
    UploadTileState *upload() const { return m_upload; }
    void setEditors(Editors editors) { m_editors = std::move(editors); }

    [[nodiscard]] QCoro::Task<> reload();
    void start();
    Q_INVOKABLE void addItem();
    Q_INVOKABLE void editItem(const QString &itemId);
    Q_INVOKABLE void addSet();
    Q_INVOKABLE void editSet(const QString &setId);
    Q_INVOKABLE void askDeleteItem(const QString &itemId);
    Q_INVOKABLE void askDeleteSet(const QString &setId);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    // The viewer over the item's photos and videos, at this one.
    Q_INVOKABLE void openMedia(const QString &itemId, const QString &mediaId);

    [[nodiscard]] QCoro::Task<> edit(std::optional<EquipmentItem> item);
    [[nodiscard]] QCoro::Task<> editKitSet(std::optional<EquipmentKitSet> set);
    // One write of an item draft: what an attempt created, uploaded and detached stays
    // remembered for its retries.
    struct ItemWrite {
        std::optional<EquipmentItem> existing;
        EquipmentDraft draft;
        std::optional<EquipmentItem> created;
        QSet<int> uploaded;
        QSet<QString> detached;
    };
    // Runs a write unless one runs: busy meanwhile, a failure in the upload failure
    // message with a retry of the same action (none for a full account). Completes with
    // whether it succeeded.
    [[nodiscard]] QCoro::Task<bool> run(std::function<QCoro::Task<>()> action);
    [[nodiscard]] QCoro::Task<> writeItem(ItemWrite *write);

Q_SIGNALS:
    void writingChanged();
    void pendingDeleteChanged();

private:
    void retranslate() override;
    void showItems();
    void showSets();
    [[nodiscard]] QCoro::Task<> reloadSets();
    [[nodiscard]] QCoro::Task<> writeSet(std::optional<QString> setId, EquipmentSetDraft draft);
    [[nodiscard]] QCoro::Task<> deleteItem(QString itemId);
    [[nodiscard]] QCoro::Task<> deleteSet(QString setId);
    [[nodiscard]] QCoro::Task<> viewMedia(EquipmentItem item, int index);
    const EquipmentItem *itemById(const QString &id) const;
    const EquipmentKitSet *setById(const QString &id) const;

    EquipmentServices m_services;
    Options m_options;
    Editors m_editors;
    KeyedListModel *m_itemModel;
    KeyedListModel *m_setModel;
    UploadTileState *m_upload;
    QList<EquipmentItem> m_items;
    QList<EquipmentKitSet> m_sets;
    // The sets reload after each of their writes: a newer list replaces an older one.
    LoadLane m_setsLane;
    bool m_itemRequestHandled = false;
    bool m_newRequestHandled = false;
    QString m_pendingKind, m_pendingId, m_pendingName;
};

// Opens the equipment page as a sheet; completes when it closes.
[[nodiscard]] QCoro::Task<> showEquipmentSheet(EquipmentServices services, EquipmentPageState::Options options);
