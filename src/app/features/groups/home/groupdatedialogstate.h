#pragma once

#include "root/screenstate.h"

#include <QDate>
#include <QtQml/qqmlregistration.h>
#include <optional>

// A day typed or stepped with the arrow keys, kept between a first and a last day.
class GroupDateDialogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the group page")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString shown READ shown NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(QString isoDay READ isoDay NOTIFY changed)
public:
    GroupDateDialogState(QDate first, QDate initial, QDate last, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    QString shown() const;
    QString error() const;
    bool valid() const { return m_day.has_value() && *m_day >= m_first && *m_day <= m_last; }
    QString isoDay() const { return valid() ? m_day->toString(Qt::ISODate) : QString(); }

    // The typed day: ISO, the locale's own forms, or day-month-year with - . or /.
    static std::optional<QDate> parseDay(const QString &text);

    // One day or more on from the shown day, kept within the range.
    Q_INVOKABLE void step(int days);

Q_SIGNALS:
    void changed();

private:
    void retranslate() override { Q_EMIT changed(); }

    QDate m_first;
    QDate m_last;
    QString m_text;
    std::optional<QDate> m_day;
};
