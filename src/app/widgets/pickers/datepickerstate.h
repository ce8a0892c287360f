#pragma once

#include "root/screenstate.h"

#include <QDate>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class KeyedListModel;

// What a date picker opens with: the days it offers and the day it starts on.
struct DatePickRequest {
    QDate first;
    QDate initial; // a day outside the range opens on the nearest day of it
    QDate last;
    QString title;
    // The keys of the picker's controls start with it: "dive-when" gives "dive-when-days",
    // "dive-when-day-2024-06-01", "dive-when-date", "dive-when-save".
    QString keyPrefix;
    // A time is asked next: the confirm button leads on rather than ends.
    bool timeFollows = false;
};

// A month of days to move through by keyboard or pointer, or a typed day, between a first
// and a last day.
class DatePickerState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showDatePicker")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString keyPrefix READ keyPrefix CONSTANT)
    Q_PROPERTY(bool timeFollows READ timeFollows CONSTANT)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QStringList weekdays READ weekdays NOTIFY changed)
    Q_MOC_INCLUDE("root/keyedlistmodel.h")
    // Six weeks of cells: key, day, iso, inMonth, selectable, cursor, today, name.
    Q_PROPERTY(KeyedListModel *days READ days CONSTANT)
    Q_PROPERTY(QString cursorName READ cursorName NOTIFY changed)
    Q_PROPERTY(bool canPreviousMonth READ canPreviousMonth NOTIFY changed)
    Q_PROPERTY(bool canNextMonth READ canNextMonth NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString dateError READ dateError NOTIFY changed)
    Q_PROPERTY(bool canChoose READ canChoose NOTIFY changed)

public:
    // `today` marks its cell; the clock's day when not given.
    explicit DatePickerState(DatePickRequest request, std::function<QDate()> today = {}, QObject *parent = nullptr);
    ~DatePickerState() override;

    const QString &title() const { return m_request.title; }
    const QString &keyPrefix() const { return m_request.keyPrefix; }
    bool timeFollows() const { return m_request.timeFollows; }
    QDate firstDay() const { return m_request.first; }
    QDate lastDay() const { return m_request.last; }
    QDate cursor() const { return m_cursor; }
    QString monthTitle() const;
    QStringList weekdays() const;
    KeyedListModel *days() const { return m_days; }
    QString cursorName() const;
    bool canPreviousMonth() const;
    bool canNextMonth() const;
    const QString &dateText() const { return m_dateText; }
    const QString &dateError() const { return m_dateError; }
    bool canChoose() const { return m_dateError.isEmpty(); }

    Q_INVOKABLE void moveDays(int count);
    Q_INVOKABLE void moveMonths(int count);
    Q_INVOKABLE void toWeekEdge(bool end);
    Q_INVOKABLE void typeDate(const QString &text);
    // The day to take ("yyyy-MM-dd"): the cursor's, or none while the typed day is wrong.
    Q_INVOKABLE QString chosenIso() const;
    // A tapped cell's day, when it may be taken; else none.
    Q_INVOKABLE QString cellIso(int index) const;

    // A typed day: yyyy-MM-dd, the locale's own forms, or day-month-year with - . or /.
    static std::optional<QDate> parseDay(const QString &text);

Q_SIGNALS:
    void changed();

private:
    void retranslate() override;
    void setCursor(QDate day);
    void rebuild();

    DatePickRequest m_request;
    std::function<QDate()> m_today;
    KeyedListModel *m_days;
    QDate m_cursor;
    QString m_dateText;
    QString m_dateError;
};

// Opens the picker as a dialog on the current navigator; the chosen day, or none when it
// was dismissed.
[[nodiscard]] QCoro::Task<std::optional<QDate>> showDatePicker(DatePickRequest request);

// How a screen asks for a day: showDatePicker, or a test's own answer.
using DatePick = std::function<QCoro::Task<std::optional<QDate>>(DatePickRequest)>;
