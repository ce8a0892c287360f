#pragma once

#include "api/records/certification.h"
#include "api/records/disclosure.h"
#include "api/records/personalrecords.h"
#include "features/dossier/certificationdraft.h"
#include "features/dossier/personaldossier.h"
#include "features/dossier/personalservices.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

// The diver's own dossier: personal and medical details, certifications, professional
// credentials, emergency contacts and insurance, and the shares given of them. Every write
// starts here, one at a time; the editors and share sheets only return drafts.
class PersonalPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showPersonalSheet")
    Q_PROPERTY(bool loading READ loading NOTIFY lockChanged)
    Q_PROPERTY(bool acting READ acting NOTIFY lockChanged)
    // Buttons, deletes, revokes and row taps wait while this holds.
    Q_PROPERTY(bool locked READ locked NOTIFY lockChanged)
    // Saving needs a load that succeeded, so empty fields never overwrite what is stored.
    Q_PROPERTY(bool canSave READ canSave NOTIFY lockChanged)
    Q_PROPERTY(bool credentialsShown READ credentialsShown CONSTANT)
    Q_PROPERTY(bool canAddCredential READ canAddCredential NOTIFY lockChanged)
    Q_PROPERTY(QString credentialsError READ credentialsError NOTIFY listsChanged)
    Q_PROPERTY(bool hasCerts READ hasCerts NOTIFY listsChanged)

    Q_PROPERTY(QString address MEMBER m_address NOTIFY formChanged)
    Q_PROPERTY(QString city MEMBER m_city NOTIFY formChanged)
    Q_PROPERTY(QString region MEMBER m_region NOTIFY formChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY formChanged)
    Q_PROPERTY(QString mobile MEMBER m_mobile NOTIFY formChanged)
    Q_PROPERTY(QString height MEMBER m_height NOTIFY formChanged)
    Q_PROPERTY(QString weight MEMBER m_weight NOTIFY formChanged)
    Q_PROPERTY(QString lenses MEMBER m_lenses NOTIFY formChanged)
    Q_PROPERTY(QString finSize MEMBER m_finSize NOTIFY formChanged)
    Q_PROPERTY(QString remarks MEMBER m_remarks NOTIFY formChanged)
    Q_PROPERTY(QString allergies MEMBER m_allergies NOTIFY formChanged)
    Q_PROPERTY(QString medication MEMBER m_medication NOTIFY formChanged)
    // The held choices; the empty text for none. A value outside the choices shows none.
    Q_PROPERTY(QString sex READ sex WRITE setSex NOTIFY formChanged)
    Q_PROPERTY(QString bloodType READ bloodType WRITE setBloodType NOTIFY formChanged)
    Q_PROPERTY(QString rhesus READ rhesus WRITE setRhesus NOTIFY formChanged)
    Q_PROPERTY(SuggestFieldState *countryField READ countryField CONSTANT)
    Q_PROPERTY(SuggestFieldState *credentialAgencyField READ credentialAgencyField CONSTANT)

    // certId, title, subtitle, thumbs (id, bytes)
    Q_PROPERTY(KeyedListModel *certs READ certs CONSTANT)
    // itemId, title, subtitle
    Q_PROPERTY(KeyedListModel *ice READ ice CONSTANT)
    Q_PROPERTY(KeyedListModel *insurance READ insurance CONSTANT)
    Q_PROPERTY(KeyedListModel *credentials READ credentials CONSTANT)
    // shareId, title, subtitle, canRevoke
    Q_PROPERTY(KeyedListModel *certShares READ certShares CONSTANT)
    Q_PROPERTY(KeyedListModel *medicalShares READ medicalShares CONSTANT)
    Q_PROPERTY(QString pendingDeleteName READ pendingDeleteName NOTIFY pendingDeleteChanged)
    // How long scrolling to the certifications takes.
    Q_PROPERTY(int scrollMs READ scrollMs CONSTANT)
public:
    // The sheets the page opens, replaceable where a test answers them itself.
    struct Sheets {
        std::function<QCoro::Task<std::optional<DisclosureDraft>>(QList<CertificationItem>)> disclosure;
        std::function<QCoro::Task<std::optional<MedicalShareDraft>>()> medical;
        // The certification to edit (none for a new one) and the save the editor awaits.
        std::function<QCoro::Task<std::optional<CertificationDraft>>(
            std::optional<CertificationItem>, std::function<QCoro::Task<>(CertificationDraft)>)>
            certification;
    };
    struct Options {
        std::shared_ptr<PersonalDossierLoad> prefetch;
        std::optional<QString> scrollToSection;
    };
    PersonalPageState(PersonalServices services, Options options, QObject *parent = nullptr);
    ~PersonalPageState() override;

    bool loading() const { return m_loading; }
    bool acting() const { return busy(); }
    bool locked() const;
    bool canSave() const { return !locked() && m_loaded; }
    bool credentialsShown() const { return m_credentialsShown; }
    bool canAddCredential() const { return canSave() && m_credentialsLoaded; }
    QString credentialsError() const { return m_credentialsError; }
    bool hasCerts() const { return !m_certs.isEmpty(); }
    QString sex() const;
    void setSex(const QString &value);
    QString bloodType() const { return m_bloodType.value_or(QString()); }
    void setBloodType(const QString &value);
    QString rhesus() const { return m_rhesus.value_or(QString()); }
    void setRhesus(const QString &value);
    SuggestFieldState *countryField() const { return m_countryField; }
    SuggestFieldState *credentialAgencyField() const { return m_agencyField; }
    KeyedListModel *certs() const { return m_certModel; }
    KeyedListModel *ice() const { return m_iceModel; }
    KeyedListModel *insurance() const { return m_insuranceModel; }
    KeyedListModel *credentials() const { return m_credentialModel; }
    KeyedListModel *certShares() const { return m_certShareModel; }
    KeyedListModel *medicalShares() const { return m_medicalShareModel; }
    QString pendingDeleteName() const { return m_pendingName; }
    int scrollMs() const { return 280; }
    QString countryText() const { return m_countryField->text(); }
    const QList<CertificationItem> &certList() const { return m_certs; }
    const QList<PersonalDisclosure> &outgoing() const { return m_outgoing; }
    const QList<ProfessionalCredential> &credentialList() const { return m_credentials; }
    void setSheets(Sheets sheets) { m_sheets = std::move(sheets); }

    // Opens: a finished prefetch is shown at once, a running one joined.
    void start();
    [[nodiscard]] QCoro::Task<> reload(bool prefetchAllowed);

    Q_INVOKABLE void savePersonal();
    Q_INVOKABLE void saveMedical();
    Q_INVOKABLE void addIce(const QString &name, const QString &phone, const QString &email);
    Q_INVOKABLE void addInsurance(const QString &company, const QString &number, const QString &phone);
    // The credential dialog opens with its organisation field at "PADI".
    Q_INVOKABLE void resetCredentialDialog();
    Q_INVOKABLE void addCredential(const QString &role, const QString &memberId);
    // kind: "cert", "ice", "insurance" or "credential".
    Q_INVOKABLE void askDelete(const QString &kind, const QString &id);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void revokeShare(const QString &shareId);
    Q_INVOKABLE void shareCerts();
    Q_INVOKABLE void shareMedical();
    Q_INVOKABLE void addCert();
    Q_INVOKABLE void editCert(const QString &certId);
    Q_INVOKABLE void openCertViewer(const QString &certId, int index);

    // The steps behind the buttons, awaited by tests.
    [[nodiscard]] QCoro::Task<> savePersonalNow();
    [[nodiscard]] QCoro::Task<> saveMedicalNow();
    [[nodiscard]] QCoro::Task<> shareCertsNow();
    [[nodiscard]] QCoro::Task<> shareMedicalNow();
    [[nodiscard]] QCoro::Task<> editCertNow(std::optional<CertificationItem> cert);
    // One editor's saves: what a failed attempt created and detached stays remembered, so
    // the next save patches the created certification and detaches nothing twice.
    struct CertWrite {
        std::optional<CertificationItem> existing;
        std::optional<CertificationItem> created;
        QSet<QString> detached;
        bool attempted = false;
    };
    [[nodiscard]] QCoro::Task<> persistCert(CertificationDraft draft, std::shared_ptr<CertWrite> write);

Q_SIGNALS:
    void lockChanged();
    void formChanged();
    void listsChanged();
    void pendingDeleteChanged();
    // The view scrolls the certifications into sight.
    void scrollToCertsRequested();

private:
    void retranslate() override;
    void apply(const PersonalDossier &dossier);
    void finishLoading();
    void showCerts();
    void showContacts();
    void showCredentials();
    void showShares();
    // The runner of the page's writes: one at a time, none while loading or without a
    // session; a failure in the snack bar.
    [[nodiscard]] QCoro::Task<bool> run(std::function<QCoro::Task<>()> action);
    [[nodiscard]] QCoro::Task<> syncSide(QString token, CertificationItem saved,
                                         QList<CertificationMedia> current, QString role,
                                         std::optional<QString> keptId, std::optional<PickedImageFile> upload,
                                         std::shared_ptr<CertWrite> write);
    [[nodiscard]] QCoro::Task<> viewCert(CertificationItem cert, int index);
    [[nodiscard]] QCoro::Task<> deleteNow(QString kind, QString id);
    [[nodiscard]] QCoro::Task<> writeCredentials(QList<ProfessionalCredential> list);
    [[nodiscard]] QCoro::Task<> createIce(QString name, std::optional<QString> phone,
                                          std::optional<QString> email);
    [[nodiscard]] QCoro::Task<> createInsurance(std::optional<QString> company, std::optional<QString> number,
                                                std::optional<QString> phone);
    [[nodiscard]] QCoro::Task<> revokeNow(QString shareId);
    [[nodiscard]] QCoro::Task<> createShare(QString audience, int days, QString email, QStringList certIds,
                                            QString kind);

    PersonalServices m_services;
    Options m_options;
    Sheets m_sheets;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_credentialsShown = false;
    bool m_credentialsLoaded = false;
    QString m_credentialsError;
    QString m_address, m_city, m_region, m_phone, m_mobile, m_height, m_weight, m_lenses, m_finSize,
        m_remarks;
    QString m_allergies, m_medication;
    std::optional<QString> m_sex, m_bloodType, m_rhesus;
    // As loaded: an untouched height or weight is written back exactly as stored.
    std::optional<double> m_storedHeight, m_storedWeight;
    QString m_loadedHeight, m_loadedWeight;
    SuggestFieldState *m_countryField;
    SuggestFieldState *m_agencyField;
    QList<CertificationItem> m_certs;
    QList<EmergencyItem> m_ice;
    QList<InsuranceItem> m_insurance;
    QList<PersonalDisclosure> m_outgoing;
    QList<ProfessionalCredential> m_credentials;
    KeyedListModel *m_certModel;
    KeyedListModel *m_iceModel;
    KeyedListModel *m_insuranceModel;
    KeyedListModel *m_credentialModel;
    KeyedListModel *m_certShareModel;
    KeyedListModel *m_medicalShareModel;
    QString m_pendingKind, m_pendingId, m_pendingName;
};

// Opens the personal page as a sheet; completes when it closes. `scrollToSection` "certs"
// scrolls to the certifications once they show.
[[nodiscard]] QCoro::Task<> showPersonalSheet(PersonalServices services, PersonalPageState::Options options);
