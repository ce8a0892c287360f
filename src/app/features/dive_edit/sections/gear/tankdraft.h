#pragma once

#include "features/dive_edit/sections/conditions/conditionskept.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class DiveTanksSection;

// One of the dive's three tanks as the diver edits it: texts in the entry units, the
// material and the gas. The section it belongs to works out what the card shows.
class TankDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tank section")
    Q_PROPERTY(int position READ position CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText WRITE setSizeText NOTIFY changed)
    Q_PROPERTY(QString startText READ startText WRITE setStartText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText WRITE setEndText NOTIFY changed)
    Q_PROPERTY(QString workText READ workText WRITE setWorkText NOTIFY changed)
    Q_PROPERTY(QString descriptionText READ descriptionText WRITE setDescriptionText NOTIFY changed)
    Q_PROPERTY(QString o2Text READ o2Text WRITE setO2Text NOTIFY changed)
    // Written from the view: a typed ppO2 is the diver's and is no longer recomputed.
    Q_PROPERTY(QString ppo2Text READ ppo2Text WRITE typePpo2 NOTIFY changed)
    Q_PROPERTY(QString material READ material WRITE setMaterial NOTIFY changed)
    Q_PROPERTY(QString gas READ gas WRITE setGas NOTIFY changed)
    Q_PROPERTY(bool ppo2Fixed READ ppo2Fixed NOTIFY changed)
    // The pressure field whose text is no number ("start", "end", "work"), or empty.
    Q_PROPERTY(QString invalidField READ invalidField NOTIFY changed)
    // What the card shows, worked out by the section.
    Q_PROPERTY(QString eanLine READ eanLine NOTIFY derivedChanged)
    Q_PROPERTY(QString modLine READ modLine NOTIFY derivedChanged)
    Q_PROPERTY(QString modWarning READ modWarning NOTIFY derivedChanged)
    Q_PROPERTY(QString modWarningText READ modWarningText NOTIFY derivedChanged)
    Q_PROPERTY(QColor modWarningColour READ modWarningColour NOTIFY derivedChanged)
    Q_PROPERTY(QString ppo2Warning READ ppo2Warning NOTIFY derivedChanged)
    Q_PROPERTY(QString ppo2WarningText READ ppo2WarningText NOTIFY derivedChanged)
    Q_PROPERTY(QColor ppo2WarningColour READ ppo2WarningColour NOTIFY derivedChanged)
    Q_PROPERTY(QString bestMixText READ bestMixText NOTIFY derivedChanged)
    Q_PROPERTY(bool bestMixApplicable READ bestMixApplicable NOTIFY derivedChanged)
    Q_PROPERTY(QString consumptionLine READ consumptionLine NOTIFY derivedChanged)
public:
    TankDraft(int position, DiveTanksSection *section);

    int position() const { return m_position; }
    QColor accent() const;
    QString title() const;
    QString subtitle() const;

    QString sizeText() const { return m_size; }
    QString startText() const { return m_start; }
    QString endText() const { return m_end; }
    QString workText() const { return m_work; }
    QString descriptionText() const { return m_description; }
    QString o2Text() const { return m_o2; }
    QString ppo2Text() const { return m_ppo2; }
    QString material() const { return m_material; }
    QString gas() const { return m_gas; }
    bool ppo2Fixed() const { return m_ppo2Fixed; }
    QString invalidField() const { return m_invalidField; }

    void setSizeText(const QString &text);
    void setStartText(const QString &text);
    void setEndText(const QString &text);
    void setWorkText(const QString &text);
    void setDescriptionText(const QString &text);
    void setO2Text(const QString &text);
    void typePpo2(const QString &text);
    void setMaterial(const QString &material);
    void setGas(const QString &gas);
    Q_INVOKABLE void applyBestMix();

    // Program writes, never counted as the diver's ppO2.
    void writePpo2(const QString &text);
    void setPpo2Fixed(bool fixed);
    void setInvalidField(const QString &field);

    // The size written from exact litres: read back as those litres while shown.
    std::optional<double> storedLiters;
    std::optional<QString> storedSizeText;
    // The stored dive's pressures and their texts (see KeptNumber).
    std::optional<KeptNumber> keptStart, keptEnd, keptWork, keptO2, keptPpo2;

    // The oxygen text as a percentage rounded to 0.1; none when no number.
    std::optional<double> o2Percent() const;
    bool hasInput() const;

    QString eanLine() const;
    QString modLine() const;
    QString modWarning() const;
    QString modWarningText() const;
    QColor modWarningColour() const;
    QString ppo2Warning() const;
    QString ppo2WarningText() const;
    QColor ppo2WarningColour() const;
    QString bestMixText() const;
    bool bestMixApplicable() const;
    QString consumptionLine() const;

Q_SIGNALS:
    void changed();
    void derivedChanged();

private:
    void edited();

    int m_position;
    DiveTanksSection *m_section;
    QString m_size, m_start, m_end, m_work, m_description;
    QString m_o2 = QStringLiteral("21");
    QString m_ppo2;
    QString m_material = QStringLiteral("steel");
    QString m_gas = QStringLiteral("air");
    bool m_ppo2Fixed = false;
    QString m_invalidField;
};
