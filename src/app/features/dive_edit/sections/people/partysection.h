#pragma once

#include "api/records/namedentity.h"
#include "api/records/partymember.h"
#include "features/dive_edit/editor/editorsection.h"
#include "root/keyedlistmodel.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class DiveBuddySection;
class PartySlot;
struct PickedImageFile;

// The dive party besides the main buddy: a second buddy, a divemaster and an instructor,
// each chosen from the buddy hits or typed as a new person created by the save. Also the
// party of the stored dive with each member's signing state.
class DivePartySection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dive editor")
    // Each row: role, label, newLabel, query, chosen, creating, hits (id, name, subtitle),
    // name, email, city, country, countryChoices, cert, certChoices, agency, agencyChoices,
    // memberId, professional (divemaster or instructor), photoPicked, avatar (the picked
    // photo, else the chosen buddy's avatar), photoEnabled (no pick and no save running),
    // cardOffered (contact cards can be read).
    Q_PROPERTY(KeyedListModel *slotRows READ slotRows CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool offersContactCard READ offersContactCard CONSTANT)
public:
    // Where the editor's facts come from at the moment of a call (the editor itself).
    void setContextSource(std::function<DiveEditorContext()> source) { m_contextSource = std::move(source); }
    DivePartySection(DiveEditorServices services, DiveBuddySection *buddy, QObject *parent = nullptr);

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    std::optional<QString> refusal(const DiveEditorContext &context) const override;
    [[nodiscard]] QCoro::Task<> prepareWrite(DiveEditorContext context) override;
    // The avatars of the people the stored dive names, the main buddy's too.
    [[nodiscard]] QCoro::Task<> loadLists(DiveEditorContext context) override;
    bool namesCompanion() const override;
    // The slots and their signing rows come and go with the level.
    void levelChanged(const DiveEditorContext &context) override;

    // The editor's level and whether the dive exists; the slots show above "basic" only.
    void setContext(const DiveEditorContext &context);
    bool shown() const { return currentContext().logLevel != QLatin1String("basic"); }

    const QList<PartySlot *> &partySlots() const { return m_slots; }
    Q_INVOKABLE void onSlotText(int slot, const QString &text);
    Q_INVOKABLE void chooseSlotHit(int slot, int hitIndex);
    [[nodiscard]] QCoro::Task<> selectPartyHit(int slot, NamedEntity hit);
    Q_INVOKABLE void createSlotPerson(int slot);
    // field: "name", "email", "city", "country", "cert", "agency", "memberId".
    Q_INVOKABLE void setSlotField(int slot, const QString &field, const QString &text);
    Q_INVOKABLE void chooseSlotChoice(int slot, const QString &field, int index);
    Q_INVOKABLE void pickSlotPhoto(int slot);
    // A new person's details from a contact card: what the card has, the rest as typed.
    Q_INVOKABLE void importSlotCard(int slot);
    void takeSlotCard(int slot, const ContactCardPerson &person);
    bool offersContactCard() const { return bool(m_services.readContactCard); }
    // Any file dialog of the editor, not only this section's.
    bool picking() const { return fileDialogOpen(); }
    // While the editor saves, no photo or card is picked.
    bool saving() const { return m_saving; }
    void setSaving(bool saving);

    // The stored dive's party with its signing states, and who it named before.
    const QList<PartyMember> &partyMembers() const { return m_members; }
    void setPartyMembers(QList<PartyMember> members);
    const QSet<QString> &storedPartyIds() const { return m_storedPartyIds; }
    [[nodiscard]] QCoro::Task<> reloadParty(QString diveId);

    KeyedListModel *slotRows() { return &m_slotModel; }

protected:
    void retranslate() override;
    void fileDialogChanged() override { touch(); }

private:
    PartySlot *slotAt(int slot) const;
    [[nodiscard]] QCoro::Task<> pickSlotPhotoNow(int slot);
    [[nodiscard]] QCoro::Task<> importSlotCardNow(int slot);
    [[nodiscard]] QCoro::Task<> fillHitsAfterFetch(int slot, QString query);
    void choosePartyBuddy(int slot, const NamedEntity &resolved);
    void takeSlotPhoto(int slot, const QList<PickedImageFile> &picked);
    std::optional<QString> token() const;
    QList<QVariantMap> slotMaps() const;
    QByteArray slotAvatar(const PartySlot *partySlot) const;
    void touch();

    DiveEditorServices m_services;
    QPointer<DiveBuddySection> m_buddy;
    QList<PartySlot *> m_slots;
    DiveEditorContext m_context;
    std::function<DiveEditorContext()> m_contextSource;
    DiveEditorContext currentContext() const { return m_contextSource ? m_contextSource() : m_context; }
    QList<PartyMember> m_members;
    QSet<QString> m_storedPartyIds;
    bool m_saving = false;
    LoadLane m_hitsLane;
    LoadLane m_partyLane;
    KeyedListModel m_slotModel;
};
