#pragma once

#include "api/records/equipment.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include "api/json/json.h"
#include <optional>

// The service interval of an item as the editor's form holds it: the two intervals as
// typed and whether reminders are off. The typed texts stay, and are checked and saved,
// while reminders are off.
class EquipmentServiceController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the item editor")
    Q_PROPERTY(QString everyMonths READ everyMonths WRITE setEveryMonths NOTIFY changed)
    Q_PROPERTY(QString everyDives READ everyDives WRITE setEveryDives NOTIFY changed)
    Q_PROPERTY(bool reminderOff READ reminderOff WRITE setReminderOff NOTIFY changed)
public:
    explicit EquipmentServiceController(const std::optional<EquipmentItem> &item, QObject *parent = nullptr);

    QString everyMonths() const { return m_months; }
    QString everyDives() const { return m_dives; }
    bool reminderOff() const { return m_reminderOff; }
    void setEveryMonths(const QString &text);
    void setEveryDives(const QString &text);
    void setReminderOff(bool off);

    // "service_every_months", "service_every_dives" and "service_reminder_off".
    Json toJson() const;
    // The copy key of the first wrong interval, or none.
    std::optional<QString> validate() const;

Q_SIGNALS:
    void changed();

private:
    QString m_months;
    QString m_dives;
    bool m_reminderOff = false;
};
