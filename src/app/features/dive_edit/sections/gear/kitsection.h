#pragma once

#include "api/records/equipment.h"
#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/sections/conditions/conditionskept.h"
#include "root/keyedlistmodel.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

struct DivePreview;
class DiveTanksSection;

// Suit, gear flags, other gear, the dive computer and the kit: the diver's
// registered equipment marked for the dive, with the fields a chosen item fills.
class DiveKitSection : public DiveEditorSection, public SectionContext {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dive editor")
    Q_PROPERTY(QString wetsuit READ wetsuitText WRITE chooseWetsuit NOTIFY changed)
    Q_PROPERTY(QStringList wetsuitChoices READ wetsuitChoices CONSTANT)
    // Rows: key, label, selected; kept by key so that typing in a field keeps the chips.
    Q_PROPERTY(KeyedListModel *gearChipRows READ gearChipRows CONSTANT)
    Q_PROPERTY(QString checklistTitle READ checklistTitle NOTIFY changed)
    Q_PROPERTY(QString otherGearText READ otherGearText WRITE setOtherGearText NOTIFY changed)
    Q_PROPERTY(QString suitText READ suitText WRITE setSuitText NOTIFY changed)
    Q_PROPERTY(QString compBrandText READ compBrandText WRITE setCompBrandText NOTIFY changed)
    Q_PROPERTY(QString compModelText READ compModelText WRITE setCompModelText NOTIFY changed)
    Q_PROPERTY(QString compSerialText READ compSerialText WRITE setCompSerialText NOTIFY changed)
    Q_PROPERTY(bool kitActive READ kitActive NOTIFY changed)
    Q_PROPERTY(bool kitEmpty READ kitEmpty NOTIFY changed)
    Q_PROPERTY(bool kitButtonsEnabled READ kitButtonsEnabled NOTIFY changed)
    Q_PROPERTY(bool canOpenEquipment READ canOpenEquipment CONSTANT)
    // Rows: itemId, name, selected.
    Q_PROPERTY(KeyedListModel *kitChipRows READ kitChipRows CONSTANT)
    Q_PROPERTY(QVariantList kitSetChoices READ kitSetChoices NOTIFY changed)
    Q_PROPERTY(QString matchingKitSetId READ matchingKitSetIdText NOTIFY changed)
    Q_PROPERTY(QString kitSourceLine READ kitSourceLine NOTIFY changed)
    Q_PROPERTY(QString suitFromKitLine READ suitFromKitLine NOTIFY changed)
    Q_PROPERTY(QString computerFromKitLine READ computerFromKitLine NOTIFY changed)
    Q_PROPERTY(bool professional READ professional NOTIFY changed)
public:
    explicit DiveKitSection(DiveEditorServices services, DiveTanksSection *tanks, QObject *parent = nullptr);

    static const QStringList &suitThicknesses();
    static const QList<QPair<QString, const char *>> &gearFlagTable();

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    void unitsChanged(const DiveEditorContext &from, const DiveEditorContext &to) override;
    void levelChanged(const DiveEditorContext &context) override;
    [[nodiscard]] QCoro::Task<> loadLists(DiveEditorContext context) override;
    void copyFromPrevious(const DivePreview &preview, const DiveEditorContext &context) override;

    // The diver's equipment and kit sets; a failed item list marks the kit unavailable.
    [[nodiscard]] QCoro::Task<> loadKit();
    // Once the first preview arrived: a new dive takes the default set, else the last
    // dive's equipment; its items fill fields once the level is not "basic".
    void prefillFromPreview(const DivePreview &preview);
    // The computer of the previous dive, unless the diver named one (model or serial).
    void applyComputerSuggestion(const DivePreview &preview);
    // The level changed: items waiting for a level above "basic" fill their fields now.
    void applyPendingKit();
    void fillFromKitItem(const EquipmentItem &item);
    void addKitFlag(const QString &key);
    // The editor's copy of the previous dive, for the kit's part of it.
    void copyPreviousKit(const DivePreview &preview);
    void setImportedProfile(bool imported);
    void contextChanged();

    Q_INVOKABLE void toggleKitItem(const QString &id, bool selected);
    Q_INVOKABLE void pickKitSet(const QString &setId); // empty: none
    Q_INVOKABLE void toggleGearFlag(const QString &key);
    Q_INVOKABLE void releaseSuitLine();
    Q_INVOKABLE void releaseComputerLine();
    Q_INVOKABLE void reloadKit();
    // Opens the equipment page on a new item or kit set; the kit reloads once it closed.
    Q_INVOKABLE void openEquipment(const QString &openNew);
    bool canOpenEquipment() const { return bool(m_services.openEquipment); }

    std::optional<QString> matchingKitSetId() const;
    QList<EquipmentItem> selectedKitItems() const;
    QSet<QString> coveredKitFlags() const;
    void dropStaleKitFlags();

    std::optional<QString> wetsuit() const { return m_wetsuit; }
    QString wetsuitText() const { return m_wetsuit.value_or(QString()); }
    void chooseWetsuit(const QString &thickness);
    QStringList wetsuitChoices() const { return suitThicknesses(); }
    QStringList gearFlags() const { return m_gear; }
    QSet<QString> kitGearFlags() const { return m_gearFromKit; }
    QStringList kitItemIds() const { return m_kitItemIds; }
    std::optional<QString> kitSetName() const { return m_kitSetName; }
    bool kitTouched() const { return m_kitTouched; }
    bool kitPrefilled() const { return m_kitPrefilled; }
    bool kitUnavailable() const { return m_kitUnavailable; }
    QList<EquipmentItem> pendingKit() const { return m_pendingKit; }
    QList<EquipmentItem> kitItems() const { return m_kitItems; }
    QList<EquipmentKitSet> kitSets() const { return m_kitSets; }

    QString otherGearText() const { return m_otherGear; }
    QString suitText() const { return m_suit; }
    QString compSourceText() const { return m_compSource; }
    QString compBrandText() const { return m_compBrand; }
    QString compModelText() const { return m_compModel; }
    QString compSerialText() const { return m_compSerial; }
    void setOtherGearText(const QString &text);
    void setSuitText(const QString &text);
    void setCompBrandText(const QString &text);
    void setCompModelText(const QString &text);
    void setCompSerialText(const QString &text);

    bool kitActive() const;
    bool kitEmpty() const;
    bool kitButtonsEnabled() const;
    QVariantList gearChips() const;
    QString checklistTitle() const;
    QVariantList kitChips() const;
    QVariantList kitSetChoices() const;
    QString matchingKitSetIdText() const { return matchingKitSetId().value_or(QString()); }
    QString kitSourceLine() const;
    QString suitFromKitLine() const;
    QString computerFromKitLine() const;
    bool professional() const { return context().logLevel == QLatin1String("professional"); }
    KeyedListModel *gearChipRows() const { return m_gearChipRows; }
    KeyedListModel *kitChipRows() const { return m_kitChipRows; }

private:
    void refreshChipRows();
    const EquipmentItem *kitItem(const QString &id) const;
    std::optional<EquipmentItem> kitSuit() const;
    std::optional<EquipmentItem> kitComputer() const;

    DiveEditorServices m_services;
    DiveTanksSection *m_tanks;
    std::optional<QString> m_wetsuit = QStringLiteral("3 mm");
    bool m_suitTouched = false;
    QStringList m_gear;
    QSet<QString> m_gearFromKit;
    void retranslate() override { Q_EMIT changed(); }
    void takeKit(const QList<EquipmentItem> &items, const QList<EquipmentKitSet> &sets);
    LoadLane m_kitLane;
    QList<EquipmentItem> m_kitItems;
    QList<EquipmentKitSet> m_kitSets;
    QStringList m_kitItemIds;
    bool m_kitTouched = false;
    bool m_kitPrefilled = false;
    std::optional<QString> m_kitSetName;
    QList<EquipmentItem> m_pendingKit;
    bool m_kitUnavailable = false;
    bool m_suitLineReleased = false;
    bool m_computerLineReleased = false;
    bool m_importedProfile = false;
    QString m_otherGear, m_suit;
    QString m_compSource = QStringLiteral("manual");
    QString m_compBrand, m_compModel, m_compSerial;
    // The stored suit and the choice shown for it: an unchanged choice gives it back.
    std::optional<QString> m_storedSuit;
    std::optional<QString> m_keptWetsuit;
    // The gear and computer lists as loaded; none after an edit that arrived before them.
    std::optional<QString> m_loadedGear, m_loadedComputer;
    QString gearSignature() const;
    QString computerSignature() const;
    bool m_stored = false;
    KeyedListModel *m_gearChipRows = new KeyedListModel("key", {"key", "label", "selected"}, this);
    KeyedListModel *m_kitChipRows = new KeyedListModel("itemId", {"itemId", "name", "selected"}, this);
};
