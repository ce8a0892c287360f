#pragma once

#include "api/records/divevalidation.h"
#include "api/records/personalrecords.h"
#include "api/records/session.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class HttpPelarvindeApi;

// The signer's view of a dive they are asked to sign: its facts, and for a divemaster or
// instructor their organisation and member id (filled from their stored credentials where
// it can), a remark, and confirm or decline. The service checks the credentials; the
// sheet sends what was chosen and shows the service's refusal.
class ConfirmValidationSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the code that opens the confirm sheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString ownerName READ ownerName CONSTANT)
    Q_PROPERTY(QString ownerAvatarMediaId READ ownerAvatarMediaId CONSTANT)
    // One map per row: "key", "label", "value".
    Q_PROPERTY(QVariantList factRows READ factRows NOTIFY factsChanged)
    Q_PROPERTY(bool needsCredentials READ needsCredentials CONSTANT)
    Q_PROPERTY(QStringList credentialChoices READ credentialChoices NOTIFY credentialsChanged)
    Q_PROPERTY(int chosenCredential READ chosenCredential NOTIFY credentialsChanged)
    Q_PROPERTY(QString organisation READ organisation WRITE setOrganisation NOTIFY fieldsChanged)
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY fieldsChanged)
    Q_PROPERTY(QString remark READ remark WRITE setRemark NOTIFY fieldsChanged)
    // The first agencies matching the organisation field; rows: name. Keyed, so that a
    // keystroke keeps the chips it keeps.
    Q_PROPERTY(KeyedListModel *agencyHitRows READ agencyHitRows CONSTANT)

public:
    static constexpr int remarkLimit = 200;

    ConfirmValidationSheetState(HttpPelarvindeApi *api, Session session, DiveValidation validation,
                                QObject *parent = nullptr);

    QString title() const;
    // The diver who asks, "diver" when the service names nobody.
    QString ownerName() const;
    QString ownerAvatarMediaId() const { return m_validation.ownerAvatarMediaId.value_or(QString()); }
    QVariantList factRows() const;
    bool needsCredentials() const;
    const QList<ProfessionalCredential> &credentials() const { return m_credentials; }
    QStringList credentialChoices() const;
    // Position among the credentials, -1 for none.
    int chosenCredential() const;
    std::optional<QString> chosenCredentialId() const { return m_chosenId; }
    QString organisation() const { return m_organisation; }
    void setOrganisation(const QString &text);
    QString memberId() const { return m_memberId; }
    void setMemberId(const QString &text);
    QString remark() const { return m_remark; }
    void setRemark(const QString &text);
    // Agency codes matching the organisation field.
    QStringList agencySuggestions() const;
    KeyedListModel *agencyHitRows() const { return m_agencyHitRows; }

    // The signer's credentials for the role, loaded by the opener.
    [[nodiscard]] QCoro::Task<> loadCredentials();
    [[nodiscard]] QCoro::Task<> submit(bool confirm);
    Q_INVOKABLE void chooseCredential(int position);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void decline();
    Q_INVOKABLE void closeSheet() { close(); }

Q_SIGNALS:
    void factsChanged();
    void credentialsChanged();
    void fieldsChanged();
    // Confirmed or declined: the sheet closes with true.
    void finished(bool signedOrDeclined);

protected:
    // Its rows and labels are formatted here, in the language bound when read.
    void retranslate() override {
        Q_EMIT factsChanged();
    }

private:
    void applyCredential(const ProfessionalCredential &credential);
    void refreshAgencyHits();
    void keepCredentials(const QList<ProfessionalCredential> &all);
    [[nodiscard]] QCoro::Task<> refreshFacts();

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    DiveValidation m_validation;
    QList<ProfessionalCredential> m_credentials;
    std::optional<QString> m_chosenId;
    QString m_organisation;
    QString m_memberId;
    QString m_remark;
    KeyedListModel *m_agencyHitRows = new KeyedListModel("name", {"name"}, this);
};

// The confirm sheet on the current navigator: true once the signer confirmed or declined,
// false when it was closed otherwise. The client must outlive it.
[[nodiscard]] QCoro::Task<bool> showConfirmValidationSheet(HttpPelarvindeApi *api, Session session,
                                                           DiveValidation validation);
