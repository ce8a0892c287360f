#pragma once

#include "root/screenstate.h"

#include <QTime>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What a time picker opens with.
struct TimePickRequest {
    QTime initial;
    QString title;
    // The keys of the picker's controls start with it: "dive-when" gives "dive-when-hour".
    QString keyPrefix;
    // The day the time is for, shown above it; empty for none.
    QString dayText;
};

// An hour and a minute on the 24-hour clock, typed or stepped.
class TimePickerState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showTimePicker")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString keyPrefix READ keyPrefix CONSTANT)
    Q_PROPERTY(QString dayText READ dayText CONSTANT)
    Q_PROPERTY(QString hourText READ hourText NOTIFY changed)
    Q_PROPERTY(QString minuteText READ minuteText NOTIFY changed)
    Q_PROPERTY(QString timeError READ timeError NOTIFY changed)
    Q_PROPERTY(bool canChoose READ canChoose NOTIFY changed)

public:
    explicit TimePickerState(TimePickRequest request, QObject *parent = nullptr);

    const QString &title() const { return m_request.title; }
    const QString &keyPrefix() const { return m_request.keyPrefix; }
    const QString &dayText() const { return m_request.dayText; }
    const QString &hourText() const { return m_hourText; }
    const QString &minuteText() const { return m_minuteText; }
    const QString &timeError() const { return m_timeError; }
    bool canChoose() const { return m_timeError.isEmpty(); }
    QTime time() const { return QTime(m_hour, m_minute); }

    // Around the clock: past 23 the hour starts again at 0, past 59 the minute.
    Q_INVOKABLE void stepHour(int count);
    Q_INVOKABLE void stepMinute(int count);
    Q_INVOKABLE void typeTime(const QString &hour, const QString &minute);
    // The time to take ("HH:mm"), or none while the typed time is wrong.
    Q_INVOKABLE QString chosenText() const;

Q_SIGNALS:
    void changed();

private:
    void retranslate() override;
    void show();

    TimePickRequest m_request;
    int m_hour = 0;
    int m_minute = 0;
    QString m_hourText;
    QString m_minuteText;
    QString m_timeError;
};

// Opens the picker as a dialog on the current navigator; the chosen time, or none when it
// was dismissed.
[[nodiscard]] QCoro::Task<std::optional<QTime>> showTimePicker(TimePickRequest request);

// How a screen asks for a time: showTimePicker, or a test's own answer.
using TimePick = std::function<QCoro::Task<std::optional<QTime>>(TimePickRequest)>;
