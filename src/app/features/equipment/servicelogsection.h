#pragma once

#include "api/accountrequests.h"
#include "api/records/equipment.h"
#include "api/records/servicelog.h"
#include "features/equipment/equipmentservices.h"
#include "root/recordlistmodel.h"
#include "root/screenstate.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// What the add dialog returns: the texts trimmed, none when empty; no currency without a price.
struct ServiceLogDraft {
    QDate date;
    std::optional<QString> what, byWhom;
    std::optional<double> price;
    std::optional<QString> currency, notes;
};

// The service log of a stored item: its entries, written at once (not with the item),
// and the add dialog. It tells the editor the newest entry's date (the last service)
// and the earliest one (which the purchase may not follow).
class EquipmentServiceLogSection : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the item editor")
    Q_PROPERTY(KeyedListModel *entries READ entries CONSTANT)
    Q_PROPERTY(bool writing READ writing NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY changed)
    // Open and not stepped aside for its date picker, which opens below the overlay.
    Q_PROPERTY(bool dialogShown READ dialogShown NOTIFY changed)
    Q_PROPERTY(bool pickingDate READ pickingDate NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText WRITE setDateText NOTIFY dialogChanged)
    Q_PROPERTY(QString dateShown READ dateShown NOTIFY dialogChanged)
    Q_PROPERTY(QString dateError READ dateError NOTIFY dialogChanged)
    Q_PROPERTY(QString what MEMBER m_what NOTIFY dialogChanged)
    Q_PROPERTY(QString byWhom MEMBER m_byWhom NOTIFY dialogChanged)
    Q_PROPERTY(QString price MEMBER m_price NOTIFY dialogChanged)
    Q_PROPERTY(QString currency MEMBER m_currency NOTIFY dialogChanged)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY dialogChanged)
    Q_PROPERTY(QString pendingDeleteName READ pendingDeleteName NOTIFY changed)
public:
    struct Hooks {
        std::function<void(QDate)> newestEntryDate;
        std::function<std::optional<QDate>()> minServiceDate;
        std::function<void(std::optional<QDate>)> earliestEntryDate;
    };
    EquipmentServiceLogSection(EquipmentServices services, QString itemId, Hooks hooks,
                               QObject *parent = nullptr);

    KeyedListModel *entries() const { return m_entries; }
    const QList<ServiceLogEntry> &entryList() const { return m_entries->records(); }
    bool writing() const { return busy(); }
    bool dialogOpen() const { return m_dialogOpen; }
    bool dialogShown() const { return m_dialogOpen && !m_pickingDate; }
    bool pickingDate() const { return m_pickingDate; }
    QString dateText() const { return m_dateText; }
    void setDateText(const QString &text);
    QString dateShown() const;
    QString dateError() const { return m_dateError; }
    QString pendingDeleteName() const;

    [[nodiscard]] QCoro::Task<> reload();
    Q_INVOKABLE void load();
    Q_INVOKABLE void openAdd();
    Q_INVOKABLE void cancelAdd();
    // The calendar of the dialog's date: from the first allowed day (or 1970) to today.
    Q_INVOKABLE void pickDate();
    // The dialog's save: refuses a bad price or a day before the first allowed one,
    // else closes the dialog and writes the entry.
    Q_INVOKABLE void saveAdd();
    Q_INVOKABLE void askDelete(const QString &entryId);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    // The dialog's checks and result; none when it stays open.
    std::optional<ServiceLogDraft> draft();
    [[nodiscard]] QCoro::Task<> add(ServiceLogDraft draft);
    [[nodiscard]] QCoro::Task<> remove(QString entryId);

Q_SIGNALS:
    void changed();
    void dialogChanged();

private:
    // A write, then the log as the service holds it; a failed write in the snack bar.
    [[nodiscard]] QCoro::Task<> write(QCoro::Task<> steps);
    [[nodiscard]] QCoro::Task<> addSteps(QString token, ServiceLogFields fields);
    [[nodiscard]] QCoro::Task<> removeSteps(QString token, QString entryId);
    [[nodiscard]] QCoro::Task<> runDatePicker();
    void retranslate() override;
    void apply(QList<ServiceLogEntry> entries);
    std::optional<QDate> typedDate() const;
    QDate firstAllowed() const;

    EquipmentServices m_services;
    QString m_itemId;
    Hooks m_hooks;
    RecordListModel<ServiceLogEntry> *m_entries;
    LoadLane m_lane;
    bool m_dialogOpen = false;
    bool m_pickingDate = false;
    QString m_dateText, m_dateError, m_what, m_byWhom, m_price, m_currency, m_notes;
    QString m_pendingDelete;
};
