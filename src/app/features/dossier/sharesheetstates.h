#pragma once

#include "api/records/certification.h"
#include "features/dossier/certificationdraft.h"
#include "features/dossier/dossierrules.h"
#include "features/dossier/personalservices.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// The disclosure sheet: which certifications, to whom, for how long. It writes nothing:
// sending closes it with a draft, after the address was checked and confirmed.
class DisclosureSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showDisclosureSheet")
    Q_PROPERTY(QString audience READ audience WRITE setAudience NOTIFY changed)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    // certId, title, ticked; keyed, so that typing the address keeps the rows.
    Q_PROPERTY(KeyedListModel *certs READ certModel CONSTANT)
    // pickId, name, detail
    Q_PROPERTY(KeyedListModel *picks READ pickModel CONSTANT)
    // The address the confirm step shows; empty while it is not asked.
    Q_PROPERTY(QString confirmEmail READ confirmEmail NOTIFY changed)
public:
    DisclosureSheetState(PersonalServices services, QList<CertificationItem> certs,
                         QObject *parent = nullptr);

    QString audience() const { return m_audience; }
    void setAudience(const QString &audience);
    int days() const { return m_days; }
    void setDays(int days);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QVariantList certRows() const;
    QVariantList pickRows() const;
    KeyedListModel *certModel() const { return m_certModel; }
    KeyedListModel *pickModel() const { return m_pickModel; }
    QString confirmEmail() const { return m_confirmEmail; }
    QStringList selected() const { return m_selected; }
    const QList<SharePick> &picks() const { return m_picks; }

    // Loads the ready-made recipients once; a failure leaves none.
    void start();
    [[nodiscard]] QCoro::Task<> loadPicks();
    Q_INVOKABLE void toggle(const QString &certId);
    Q_INVOKABLE void pick(const QString &pickId);
    // Checks the input and asks to confirm the address.
    Q_INVOKABLE void send();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelConfirm();
    std::shared_ptr<std::optional<DisclosureDraft>> resultSlot() const { return m_result; }

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    [[nodiscard]] QCoro::Task<QList<SharePick>> readPicks(QString token);
    void retranslate() override { emit changed(); }
    void refreshRows();

    PersonalServices m_services;
    QList<CertificationItem> m_certs;
    QString m_audience = QStringLiteral("instructor");
    int m_days = 14;
    QString m_email;
    QStringList m_selected;
    QList<SharePick> m_picks;
    QString m_confirmEmail;
    std::shared_ptr<std::optional<DisclosureDraft>> m_result =
        std::make_shared<std::optional<DisclosureDraft>>();
    KeyedListModel *m_certModel = new KeyedListModel("certId", {"certId", "title", "ticked"}, this);
    KeyedListModel *m_pickModel = new KeyedListModel("pickId", {"pickId", "name", "detail"}, this);
};

// The medical share sheet: to whom and for how long the medical details may be shown.
class MedicalShareSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showMedicalShareSheet")
    Q_PROPERTY(QString audience READ audience WRITE setAudience NOTIFY changed)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString confirmEmail READ confirmEmail NOTIFY changed)
public:
    explicit MedicalShareSheetState(PersonalServices services, QObject *parent = nullptr);

    QString audience() const { return m_audience; }
    void setAudience(const QString &audience);
    int days() const { return m_days; }
    void setDays(int days);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString confirmEmail() const { return m_confirmEmail; }

    Q_INVOKABLE void send();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelConfirm();
    std::shared_ptr<std::optional<MedicalShareDraft>> resultSlot() const { return m_result; }

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    PersonalServices m_services;
    QString m_audience = QStringLiteral("doctor");
    int m_days = 14;
    QString m_email;
    QString m_confirmEmail;
    std::shared_ptr<std::optional<MedicalShareDraft>> m_result =
        std::make_shared<std::optional<MedicalShareDraft>>();
};

// Open the sheets; complete with the draft, or none when dismissed.
[[nodiscard]] QCoro::Task<std::optional<DisclosureDraft>> showDisclosureSheet(PersonalServices services,
                                                                              QList<CertificationItem> certs);
[[nodiscard]] QCoro::Task<std::optional<MedicalShareDraft>> showMedicalShareSheet(PersonalServices services);
