#pragma once

#include "api/records/equipment.h"
#include "features/equipment/equipmentdetailscontroller.h"
#include "features/equipment/equipmentdraft.h"
#include "features/equipment/equipmentservicecontroller.h"
#include "features/equipment/equipmentservices.h"
#include "features/equipment/servicelogsection.h"
#include "media/mediapick.h"
#include "root/screenstate.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// The sheet in which one item is made or edited. It writes nothing itself but the service
// log of a stored item: saving checks the input and closes with a draft.
class EquipmentEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showEquipmentEditor")
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString kind MEMBER m_kind NOTIFY changed)
    Q_PROPERTY(QString brand MEMBER m_brand NOTIFY changed)
    Q_PROPERTY(QString note MEMBER m_note NOTIFY changed)
    Q_PROPERTY(bool secondHand READ secondHand WRITE setSecondHand NOTIFY changed)
    Q_PROPERTY(QString purchaseText READ purchaseText WRITE setPurchaseText NOTIFY changed)
    Q_PROPERTY(QString serviceText READ serviceText WRITE setServiceText NOTIFY changed)
    Q_PROPERTY(QString purchaseShown READ purchaseShown NOTIFY changed)
    Q_PROPERTY(QString serviceShown READ serviceShown NOTIFY changed)
    Q_PROPERTY(QString purchaseError READ purchaseError NOTIFY changed)
    Q_PROPERTY(QString serviceError READ serviceError NOTIFY changed)
    Q_PROPERTY(EquipmentDetailsController *details READ details CONSTANT)
    Q_PROPERTY(EquipmentServiceController *service READ service CONSTANT)
    Q_PROPERTY(EquipmentServiceLogSection *log READ log CONSTANT)
    Q_PROPERTY(QVariantList media READ media NOTIFY mediaChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
    // The notice of the last pick from disk, for its banner.
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY changed)
    Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY changed)
    Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY changed)
public:
    EquipmentEditorState(EquipmentServices services, std::optional<EquipmentItem> item, QObject *parent = nullptr);

    bool isNew() const { return !m_item; }
    bool secondHand() const { return m_secondHand; }
    void setSecondHand(bool used);
    QString purchaseText() const { return m_purchaseText; }
    QString serviceText() const { return m_serviceText; }
    void setPurchaseText(const QString &text);
    void setServiceText(const QString &text);
    // Text typed into a date field ("purchase" or "service"): taken at once when it reads
    // as a day or is empty, else left for when the field is left.
    Q_INVOKABLE void typeDate(const QString &field, const QString &text);
    QString purchaseShown() const;
    QString serviceShown() const;
    QString purchaseError() const { return m_purchaseError; }
    QString serviceError() const { return m_serviceError; }
    std::optional<QDate> purchaseDate() const { return m_purchase; }
    std::optional<QDate> serviceDate() const { return m_service; }
    std::optional<QDate> earliestLogDate() const { return m_earliestLog; }
    EquipmentDetailsController *details() const { return m_details; }
    EquipmentServiceController *service() const { return m_serviceController; }
    // Empty for a new item and never loaded: its log begins once it is stored.
    EquipmentServiceLogSection *log() const { return m_log; }
    // Stored media, then library picks, then new files: key, label, video flag, bytes (or none).
    QVariantList media() const;
    bool picking() const { return busy(); }
    bool hasNotice() const { return m_pickNotice.has_value(); }
    QString noticeKey() const { return m_pickNotice ? m_pickNotice->key : QString(); }
    QString noticeMessage() const { return m_pickNotice ? m_pickNotice->message : QString(); }
    bool noticeIsError() const { return m_pickNotice && m_pickNotice->isError; }

    // The days a date field takes: [first, last]; the other date bounds it unless second-hand.
    QDate firstPurchaseDay() const;
    QDate lastPurchaseDay() const;
    QDate firstServiceDay() const;
    QDate lastServiceDay() const;

    // The day picker of a date field ("purchase" or "service"): its first and last day and
    // the day it opens at, as ISO days.
    Q_INVOKABLE QVariantMap dayPickerRange(const QString &field) const;
    // A day picked there becomes the field's date.
    Q_INVOKABLE void pickDay(const QString &field, const QString &isoDay);
    // Opens that day picker.
    Q_INVOKABLE void openDayPicker(const QString &field);

    // Starts what the sheet needs once shown: the service log and the stored photos.
    void start();
    Q_INVOKABLE void removeMedia(const QString &key);
    Q_INVOKABLE void pickFiles();
    // Media of the logbook's library, added as they are.
    Q_INVOKABLE void pickLibrary();
    // The viewer over every tile, at this one.
    Q_INVOKABLE void openMedia(const QString &key);
    Q_INVOKABLE void clearPickNotice();
    void addFiles(const QList<PickedImageFile> &files);
    // Checks the input; a refusal shows in the snack bar and keeps everything.
    Q_INVOKABLE void save();
    std::optional<EquipmentDraft> buildDraft();
    const std::optional<EquipmentDraft> &result() const { return *m_result; }
    // Outlives the state, which goes with its sheet.
    std::shared_ptr<std::optional<EquipmentDraft>> resultSlot() const { return m_result; }

Q_SIGNALS:
    void changed();
    void mediaChanged();
    void closeRequested();

private:
    [[nodiscard]] QCoro::Task<> runDayPicker(QString field);
    void retranslate() override { emit changed(); }
    QString dateError(const QString &text, std::optional<QDate> &into, QDate first, QDate last) const;
    [[nodiscard]] QCoro::Task<> hydratePreviews();
    [[nodiscard]] QCoro::Task<> pickFrom();
    [[nodiscard]] QCoro::Task<> pickFromLibrary();
    // The library's offer and the diver's choice, none when the editor closed meanwhile.
    [[nodiscard]] QCoro::Task<std::optional<QList<LogbookMedia>>> chooseFromLibrary(QString token,
                                                                                   QSet<QString> known);

    EquipmentServices m_services;
    std::optional<EquipmentItem> m_item;
    QString m_name, m_kind, m_brand, m_note;
    bool m_secondHand = false;
    std::optional<QDate> m_purchase, m_service, m_earliestLog;
    QString m_purchaseText, m_serviceText, m_purchaseError, m_serviceError;
    EquipmentDetailsController *m_details;
    EquipmentServiceController *m_serviceController;
    EquipmentServiceLogSection *m_log = nullptr;
    QList<EquipmentMedia> m_stored;
    QList<LogbookMedia> m_library; // picked from the library, not yet attached
    QList<PickedImageFile> m_newFiles;
    std::optional<MediaPickNotice> m_pickNotice;
    std::shared_ptr<std::optional<EquipmentDraft>> m_result = std::make_shared<std::optional<EquipmentDraft>>();
};

// Opens the item editor as a sheet; completes with the draft when saved, none when dismissed.
[[nodiscard]] QCoro::Task<std::optional<EquipmentDraft>> showEquipmentEditor(EquipmentServices services,
                                                                             std::optional<EquipmentItem> item);
