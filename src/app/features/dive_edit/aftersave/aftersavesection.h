#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/diveadoption.h"
#include "features/dive_edit/editor/editorsection.h"

#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>

class AdoptInviteDialogState;
class DiveBuddySection;
class DivePartySection;
class DiveSigningSection;
struct BuddyShareOptions;

// The questions after a save that closes the editor, one after the other: invite the
// linked buddies newly on the dive to copy it (one dialog for all), ask the first linked
// person of the party who has not signed yet to sign, and, for a new dive, send it to
// linked buddies. None asks what the diver already answered for the dive (a signature put
// off, a buddy just offered the copy is not offered the dive once more), and Escape on a
// question ends them all. Also the invitation by hand from the editor's header.
class DiveAfterSaveSection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dive editor")
    Q_PROPERTY(int openAdoptCount READ openAdoptCount NOTIFY changed)
public:
    // Where the editor's facts come from at the moment of a call (the editor itself).
    void setContextSource(std::function<DiveEditorContext()> source) { m_contextSource = std::move(source); }
    struct Hooks {
        // The invitation dialog, modal; completes when it closed, with whether one of its
        // buttons closed it (false: dismissed with Escape).
        std::function<QCoro::Task<bool>(AdoptInviteDialogState *)> showAdoptDialog;
        // Whether to ask this person to sign (name, avatar media id); none when the diver
        // dismissed the question with Escape.
        std::function<QCoro::Task<std::optional<bool>>(QString, std::optional<QString>)> askSign;
        // The linked buddies to send the dive to.
        std::function<QCoro::Task<std::optional<QStringList>>(QList<BuddyLinkItem>, BuddyShareOptions)>
            pickShareTargets;
    };
    struct SignCandidate {
        QString buddyId;
        QString name;
        QString role;
    };

    DiveAfterSaveSection(DiveEditorServices services, DiveBuddySection *buddy, DivePartySection *party,
                         DiveSigningSection *signing, QObject *parent = nullptr);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setContext(const DiveEditorContext &context) { m_context = context; }

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override { Q_UNUSED(snapshot); }
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override {
        Q_UNUSED(draft);
        Q_UNUSED(context);
    }
    // Notes whether the dive existed before this save (for the share question).
    [[nodiscard]] QCoro::Task<> prepareWrite(DiveEditorContext context) override;
    // The three questions; the editor calls this last, only for a save that closes it.
    [[nodiscard]] QCoro::Task<std::optional<QString>> afterWrite(DiveEditorContext context) override;

    [[nodiscard]] QCoro::Task<bool> maybeInviteAdopt(QString diveId, QStringList candidates);
    [[nodiscard]] QCoro::Task<> maybeAskToSign(QString diveId, QList<SignCandidate> candidates);
    [[nodiscard]] QCoro::Task<> maybeSendToBuddies(QString diveId);
    [[nodiscard]] QCoro::Task<QList<DiveAdoptInvite>> refreshSentAdopts(QString diveId);
    // The header's invite action for a stored dive.
    Q_INVOKABLE void shareToAdopt();
    [[nodiscard]] QCoro::Task<> shareToAdoptNow();
    // A notice about this dive arrived: the party and buddy data are reloaded.
    [[nodiscard]] QCoro::Task<> focusFromNotice(bool saving);

    const QList<DiveAdoptInvite> &sentAdopts() const { return m_sentAdopts; }
    int openAdoptCount() const;

Q_SIGNALS:
    void snack(const QString &text);

private:
    std::optional<QString> token() const;
    // The invitation dialog for the linked ones among the candidates; whether it showed.
    [[nodiscard]] QCoro::Task<bool> inviteAdopt(QString accessToken, QString diveId, QStringList candidates);
    [[nodiscard]] QCoro::Task<> askToSign(QString accessToken, QString diveId,
                                          QList<SignCandidate> candidates);

    DiveEditorServices m_services;
    QPointer<DiveBuddySection> m_buddy;
    QPointer<DivePartySection> m_party;
    QPointer<DiveSigningSection> m_signing;
    Hooks m_hooks;
    DiveEditorContext m_context;
    std::function<DiveEditorContext()> m_contextSource;
    DiveEditorContext currentContext() const { return m_contextSource ? m_contextSource() : m_context; }
    bool m_existedBeforeSave = false;
    bool m_savedOnce = false;
    // The diver dismissed a question of this save's: none follows.
    bool m_questionsEnded = false;
    // The accounts offered the copy of the dive in this save's invitation.
    QSet<QString> m_offeredPeers;
    QList<DiveAdoptInvite> m_sentAdopts;
    QSet<QString> m_ownOffered; // used when there is no signing section
};
