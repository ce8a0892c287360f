#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QtQml/qqml.h>
#include <functional>

class KeyedListModel;

// The surface editor's date and time picker: a month of days to move through by keyboard or
// pointer, or a typed day, from 1 January 1990 to two weeks ahead; then the hour and minute.
// Leaving the time step keeps the old hour and minute on the chosen day.
class TripWhenPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the surface editor")
    Q_PROPERTY(bool choosingTime READ choosingTime NOTIFY changed)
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
    Q_PROPERTY(QString hourText READ hourText NOTIFY changed)
    Q_PROPERTY(QString minuteText READ minuteText NOTIFY changed)
    Q_PROPERTY(QString timeError READ timeError NOTIFY changed)

public:
    explicit TripWhenPicker(std::function<QDate()> today, QObject *parent = nullptr);

    QDate firstDay() const { return QDate(1990, 1, 1); }
    QDate lastDay() const { return m_today().addDays(14); }
    QDate cursor() const { return m_cursor; }
    bool choosingTime() const { return m_choosingTime; }
    QString monthTitle() const;
    QStringList weekdays() const;
    KeyedListModel *days() const { return m_days; }
    QString cursorName() const;
    bool canPreviousMonth() const;
    bool canNextMonth() const;
    QString dateText() const { return m_dateText; }
    QString dateError() const { return m_dateError; }
    QString hourText() const { return m_hourText; }
    QString minuteText() const { return m_minuteText; }
    QString timeError() const { return m_timeError; }

    // Starts at `when`'s day, or the nearest day of the range when it lies outside.
    Q_INVOKABLE void openAt(const QDateTime &when);
    Q_INVOKABLE void moveDays(int count);
    Q_INVOKABLE void moveMonths(int count);
    Q_INVOKABLE void toWeekEdge(bool end);
    // A tapped cell: that day, chosen.
    Q_INVOKABLE void pickCell(int index);
    Q_INVOKABLE void typeDate(const QString &text);
    // To the time step, unless the typed day is wrong.
    Q_INVOKABLE void chooseDate();
    Q_INVOKABLE void stepHour(int count);
    Q_INVOKABLE void stepMinute(int count);
    Q_INVOKABLE void typeTime(const QString &hour, const QString &minute);
    // The chosen day at the typed time, unless the time is wrong.
    Q_INVOKABLE void chooseTime();
    // The picker went away: nothing changes before a day is chosen; after, the day is taken
    // with the old hour and minute.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    void chosen(const QDateTime &when);
    void closeRequested();

private:
    void setCursor(QDate day);
    void rebuild();
    void finish(int hour, int minute);

    std::function<QDate()> m_today;
    KeyedListModel *m_days;
    QDate m_cursor;
    QDate m_chosenDay;
    int m_oldHour = 0;
    int m_oldMinute = 0;
    int m_hour = 0;
    int m_minute = 0;
    bool m_open = false;
    bool m_choosingTime = false;
    QString m_dateText;
    QString m_dateError;
    QString m_hourText;
    QString m_minuteText;
    QString m_timeError;
};
