#pragma once

#include "data/instant.h"
#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/signing/validaterequeststate.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class DiveBuddySection;
class DivePartySection;

// Asking the people of the party to sign the dive: a state chip and a request button per
// person (the main buddy and the three party slots). A linked buddy gets the request in
// the app; anyone else the request sheet with its codes. The dive and the person must
// exist on the service first, so a request may save the dive (keeping the editor open).
class DiveSigningSection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dive editor")
    // Each row: row (0 main buddy, 1..3 the slots), role, buddyId, label, chip (empty when
    // none), chipKey, buttonKey.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    // Where the editor's facts come from at the moment of a call (the editor itself).
    void setContextSource(std::function<DiveEditorContext()> source) { m_contextSource = std::move(source); }
    struct Hooks {
        // The editor's save with the keep-open option: the dive's id, or none.
        std::function<QCoro::Task<std::optional<QString>>()> saveKeepOpen;
        // The request sheet for a person without an account of their own.
        std::function<QCoro::Task<>(ValidateDiveSheetState::Inputs)> showRequestSheet;
        // The copy invitation for buddies asked to sign who were not on the stored dive.
        std::function<QCoro::Task<>(QString diveId, QStringList buddyIds)> inviteAdopt;
    };

    DiveSigningSection(DiveEditorServices services, DiveBuddySection *buddy, DivePartySection *party,
                       QObject *parent = nullptr);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setSaveKeepOpen(std::function<QCoro::Task<std::optional<QString>>()> save) {
        m_hooks.saveKeepOpen = std::move(save);
    }
    void setInviteAdopt(std::function<QCoro::Task<>(QString, QStringList)> invite) {
        m_hooks.inviteAdopt = std::move(invite);
    }
    void setContext(const DiveEditorContext &context);
    void setDiveStart(Instant start) { m_diveStart = start; }
    void setSaving(bool saving);

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override { Q_UNUSED(snapshot); }
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override {
        Q_UNUSED(draft);
        Q_UNUSED(context);
    }

    bool shown() const;
    bool saving() const { return m_saving; }
    QVariantList rows() const;

    Q_INVOKABLE void requestSignRow(int row);
    [[nodiscard]] QCoro::Task<> requestSign(int row);
    [[nodiscard]] QCoro::Task<> openValidate(QString buddyId, QString diveId, QString label, QString role);

    std::optional<QString> emailForBuddy(const QString &buddyId) const;
    bool ficheLooksLinked(const QString &buddyId) const;
    std::optional<QString> linkedAvatarFor(const QString &buddyId) const;
    // Buddy ids already offered the copy invitation in this editor (shared with the
    // after-save prompts).
    QSet<QString> *adoptOffered() { return &m_adoptOffered; }
    // A request saved the dive (keeping the editor open).
    bool savedForRequest() const { return m_savedForRequest; }

Q_SIGNALS:
    // Why a request stopped, for the editor's footer.
    void message(const QString &text);

private:
    struct Row {
        int index = 0;
        QString role;
        std::optional<QString> buddyId;
        QString label;
    };
    Row rowAt(int row) const;
    QList<Row> allRows() const;
    [[nodiscard]] QCoro::Task<> requestLinkedSign(QString buddyId, QString diveId, QString label,
                                                  QString role);
    // The editor's save that keeps it open, before a request: the dive's id; none when it
    // did not save or the editor went.
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveForRequest();
    // The party read again after a request; false when the editor went meanwhile.
    [[nodiscard]] QCoro::Task<bool> partyReloaded(QString diveId);
    [[nodiscard]] QCoro::Task<> showRequest(ValidateDiveSheetState::Inputs inputs);
    std::optional<QString> token() const;

    DiveEditorServices m_services;
    QPointer<DiveBuddySection> m_buddy;
    QPointer<DivePartySection> m_party;
    Hooks m_hooks;
    DiveEditorContext m_context;
    std::function<DiveEditorContext()> m_contextSource;
    DiveEditorContext currentContext() const { return m_contextSource ? m_contextSource() : m_context; }
    Instant m_diveStart;
    bool m_saving = false;
    bool m_savedForRequest = false;
    QSet<QString> m_adoptOffered;
};
