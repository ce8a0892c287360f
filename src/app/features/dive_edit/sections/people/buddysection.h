#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/namedentity.h"
#include "api/sharedtask.h"
#include "features/dive_edit/editor/editorsection.h"
#include "platform/clock.h"
#include "root/keyedlistmodel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// A photo picked for a person of the party, uploaded as that buddy's avatar.
struct PartyPhoto {
    QByteArray bytes;
    QString fileName = QStringLiteral("avatar.jpg");
    QString contentType = QStringLiteral("image/jpeg");
};

// Uploads a person's photo as the buddy's avatar. A buddy still waiting in the outbox
// keeps the photo with its queued record; it goes up once the service knows the buddy.
// Connectivity failures are ignored, others pass on. `api` lives for the whole run.
[[nodiscard]] QCoro::Task<> uploadPartyAvatar(DiveEditorServices services, QString buddyId,
                                              std::optional<PartyPhoto> photo, QString name);

// The main buddy of the dive: a buddy card or a linked account picked from the hits, or a
// typed new person with optional details and photo, created by the save. It also holds
// the buddy cards and accepted links that the party, signing and after-save steps read.
class DiveBuddySection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dive editor")
    Q_PROPERTY(QString buddyQuery READ buddyQuery NOTIFY changed)
    Q_PROPERTY(KeyedListModel *hitRows READ hitRows CONSTANT)
    Q_PROPERTY(bool buddyChosen READ buddyChosen NOTIFY changed)
    Q_PROPERTY(bool creatingBuddy READ creatingBuddy NOTIFY changed)
    Q_PROPERTY(QString buddyName READ buddyName NOTIFY changed)
    Q_PROPERTY(QString buddyEmail READ buddyEmail NOTIFY changed)
    Q_PROPERTY(QString buddyCity READ buddyCity NOTIFY changed)
    Q_PROPERTY(QString buddyCountry READ buddyCountry NOTIFY changed)
    Q_PROPERTY(KeyedListModel *countryChoiceRows READ countryChoiceRows CONSTANT)
    Q_PROPERTY(QString buddyCert READ buddyCert NOTIFY changed)
    Q_PROPERTY(KeyedListModel *certChoiceRows READ certChoiceRows CONSTANT)
    Q_PROPERTY(bool photoPicked READ photoPicked NOTIFY changed)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // The picked photo, else the chosen buddy's avatar; empty when neither.
    Q_PROPERTY(QByteArray avatarBytes READ avatarBytes NOTIFY changed)
    Q_PROPERTY(bool offersContactCard READ offersContactCard CONSTANT)
public:
    static constexpr int searchDelayMs = 220;

    explicit DiveBuddySection(DiveEditorServices services, QObject *parent = nullptr);

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    std::optional<QString> refusal(const DiveEditorContext &context) const override;
    [[nodiscard]] QCoro::Task<> prepareWrite(DiveEditorContext context) override;

    // Typing and choosing.
    void setBuddyQueryText(const QString &text); // by the editor itself
    bool namesCompanion() const override;
    Q_INVOKABLE void onBuddyText(const QString &text);
    Q_INVOKABLE void chooseHit(int index);
    [[nodiscard]] QCoro::Task<> selectBuddyHit(NamedEntity hit);
    // A "link:" hit becomes a buddy card (made once); a card's hit stays as it is. None
    // when it cannot be made (the failure goes to `message`).
    [[nodiscard]] QCoro::Task<std::optional<NamedEntity>> resolveBuddyHit(NamedEntity hit);
    Q_INVOKABLE void confirmNewBuddy();
    Q_INVOKABLE void onExtraBuddyName(const QString &name);
    Q_INVOKABLE void setBuddyEmail(const QString &text);
    Q_INVOKABLE void setBuddyCity(const QString &text);
    Q_INVOKABLE void setBuddyCountryText(const QString &text);
    Q_INVOKABLE void chooseCountry(int index);
    Q_INVOKABLE void setBuddyCert(const QString &text);
    Q_INVOKABLE void chooseCert(int index);
    Q_INVOKABLE void pickPhoto();
    // A new buddy from a contact card: its name and the details the card has.
    Q_INVOKABLE void importContactCard();
    void takeContactCard(const ContactCardPerson &person);
    bool offersContactCard() const;
    void setPhoto(std::optional<PartyPhoto> photo);

    // Shared buddy data.
    [[nodiscard]] QCoro::Task<> searchBuddies(QString query);
    [[nodiscard]] QCoro::Task<> refreshBuddyData();
    void rememberFiches(const QList<BuddyFiche> &fiches);
    // Gives the card of a chosen person its avatar, the smallest picture first; the cards
    // are listed first when the person's is not held. Nothing is shown when it fails.
    [[nodiscard]] QCoro::Task<> ensureBuddyAvatar(QString id);
    // One after the other, so the cards are listed once at most.
    [[nodiscard]] QCoro::Task<> ensureBuddyAvatars(QStringList ids);
    void setBuddyLinks(const QList<BuddyLinkItem> &links);
    QList<NamedEntity> hitsFromFiches(const QString &query) const;
    std::optional<BuddyFiche> ficheFor(const std::optional<QString> &id) const;
    const QList<BuddyFiche> &fiches() const { return m_fiches; }
    const QList<BuddyLinkItem> &links() const { return m_links; }
    bool hasLinkedBuddies() const { return !m_links.isEmpty(); }

    const std::optional<QString> &buddyId() const { return m_buddyId; }
    const QList<NamedEntity> &hits() const { return m_hits; }
    const std::optional<PartyPhoto> &photo() const { return m_photo; }
    QString buddyQuery() const { return m_buddyQuery; }
    KeyedListModel *hitRows() const { return m_hitRows; }
    bool buddyChosen() const { return m_buddyId.has_value(); }
    bool creatingBuddy() const { return m_creatingBuddy; }
    QString buddyName() const { return m_buddyName; }
    QString buddyEmail() const { return m_buddyEmail; }
    QString buddyCity() const { return m_buddyCity; }
    QString buddyCountry() const { return m_buddyCountry; }
    KeyedListModel *countryChoiceRows() const { return m_countryChoiceRows; }
    QString buddyCert() const { return m_buddyCert; }
    KeyedListModel *certChoiceRows() const { return m_certChoiceRows; }
    bool photoPicked() const { return m_photo.has_value(); }
    // Any file dialog of the editor, not only this section's.
    bool picking() const { return fileDialogOpen(); }
    // While the editor saves, no photo or card is picked.
    bool saving() const { return m_saving; }
    void setSaving(bool saving);
    QByteArray avatarBytes() const;

Q_SIGNALS:
    void message(const QString &text);
    // The buddy cards or links changed (the party and signing rows follow).
    void buddyDataChanged();

protected:
    void retranslate() override;
    void fileDialogChanged() override { touch(); }

private:
    void clearBuddyExtras();
    void scheduleSearch(const QString &text);
    void showHits(const QString &query);
    void chooseBuddy(const NamedEntity &resolved);
    void keepAvatar(const QString &id, const QByteArray &bytes);
    // The cards without avatars; callers that ask while a listing runs share it.
    [[nodiscard]] QCoro::Task<QList<BuddyFiche>> listFiches(const QString &accessToken);
    NamedEntity keepLinkedCard(NamedEntity created, QList<BuddyFiche> fiches, const NamedEntity &hit,
                               const QString &peer);
    [[nodiscard]] QCoro::Task<> pickPhotoNow();
    [[nodiscard]] QCoro::Task<> importContactCardNow();
    std::optional<QString> token() const;
    // The choice lists follow every change as keyed rows, so a list the diver moves
    // through keeps its rows while the query grows.
    void touch();

    DiveEditorServices m_services;
    QString m_buddyQuery;
    bool m_buddyTextByProgram = false;
    std::optional<QString> m_buddyId;
    bool m_creatingBuddy = false;
    QString m_buddyName;
    QString m_buddyEmail;
    QString m_buddyCity;
    QString m_buddyCountry;
    std::optional<QString> m_buddyCountryCode;
    QList<NamedEntity> m_countryChoices;
    QString m_buddyCert;
    QList<NamedEntity> m_certChoices;
    std::optional<PartyPhoto> m_photo;
    bool m_saving = false;

    QList<NamedEntity> m_hits;
    QString m_hitsQuery;
    QList<BuddyFiche> m_fiches;
    std::optional<SharedTask<QList<BuddyFiche>>> m_fichesListing;
    QList<BuddyLinkItem> m_links;
    LoadLane m_searchLane;
    LoadLane m_refreshLane;
    QString m_pendingSearchText;
    platform::ClockTimer m_searchTimer;
    KeyedListModel *m_hitRows;
    KeyedListModel *m_countryChoiceRows;
    KeyedListModel *m_certChoiceRows;
};
