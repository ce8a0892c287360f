#pragma once

#include "api/records/siteconditions.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <optional>

// The conditions card of a site: now, the warning, the rated chips, the details, the
// forecast days with one selected, and the hours. Texts follow the units and the language.
class SiteConditionsCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the site page")
    Q_PROPERTY(bool watchShown READ watchShown NOTIFY changed)
    Q_PROPERTY(bool watchRough READ watchRough NOTIFY changed)
    Q_PROPERTY(QString watchText READ watchText NOTIFY changed)
    // Cells of icon, label, value.
    Q_PROPERTY(QVariantList nowCells READ nowCells NOTIFY changed)
    // Chips of text and colour.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // Pairs of label and value.
    Q_PROPERTY(QVariantList details READ details NOTIFY changed)
    // Days of date, title, icon, wave, air, level, levelText, levelColour, dots, tooltip, selected.
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    Q_PROPERTY(QString daySummary READ daySummary NOTIFY changed)
    Q_PROPERTY(QVariantList dayChips READ dayChips NOTIFY changed)
    // Hours of label, icon, air.
    Q_PROPERTY(QVariantList hours READ hours NOTIFY changed)
    Q_PROPERTY(int selectedDay READ selectedDay NOTIFY changed)

public:
    explicit SiteConditionsCardState(QObject *parent = nullptr);

    void setConditions(std::optional<SiteConditions> conditions, bool imperial, bool fahrenheit);
    void retranslate();

    bool watchShown() const;
    bool watchRough() const;
    QString watchText() const;
    QVariantList nowCells() const;
    QVariantList chips() const;
    QVariantList details() const;
    QVariantList days() const;
    QString daySummary() const;
    QVariantList dayChips() const;
    QVariantList hours() const;
    int selectedDay() const { return m_selected; }
    Q_INVOKABLE void selectDay(int index);

    static QColor levelColor(const QString &level);
    static QString windText(std::optional<double> kmh, std::optional<double> direction);
    static QString visibilityText(double metres, bool imperial);

Q_SIGNALS:
    void changed();

private:
    QVariantList chipList(const QList<SiteConditionChip> &chips) const;

    std::optional<SiteConditions> m_conditions;
    bool m_imperial = false;
    bool m_fahrenheit = false;
    int m_selected = 0;
};
