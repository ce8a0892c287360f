#pragma once

#include "api/records/equipment.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include "api/json/json.h"
#include <optional>

// The category part of an item as the editor's form holds it: the category, the fields
// of a cylinder and of a suit, the serial number, the dive-count offset and the retired
// flag. Choices are texts, empty for none.
class EquipmentDetailsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the item editor")
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QString cylMaterial READ cylMaterial WRITE setCylMaterial NOTIFY changed)
    Q_PROPERTY(QString suitType READ suitType WRITE setSuitType NOTIFY changed)
    Q_PROPERTY(QString suitThickness READ suitThickness WRITE setSuitThickness NOTIFY changed)
    Q_PROPERTY(bool retired READ retired WRITE setRetired NOTIFY changed)
    Q_PROPERTY(QString serial READ serial WRITE setSerial NOTIFY changed)
    Q_PROPERTY(QString cylSize READ cylSize WRITE setCylSize NOTIFY changed)
    Q_PROPERTY(QString workPressure READ workPressure WRITE setWorkPressure NOTIFY changed)
    Q_PROPERTY(QString oxygen READ oxygen WRITE setOxygen NOTIFY changed)
    Q_PROPERTY(QString diveOffset READ diveOffset WRITE setDiveOffset NOTIFY changed)
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QStringList categoryKeys READ categoryKeys CONSTANT)
    Q_PROPERTY(QStringList materials READ materials CONSTANT)
    Q_PROPERTY(QStringList suitTypes READ suitTypes CONSTANT)
    Q_PROPERTY(QStringList thicknesses READ thicknesses CONSTANT)
public:
    explicit EquipmentDetailsController(const std::optional<EquipmentItem> &item, QObject *parent = nullptr);

    static QStringList categories();
    static QStringList categoryKeys();
    static QStringList materials();
    static QStringList suitTypes();
    static QStringList thicknesses();

    QString category() const { return m_category; }
    QString cylMaterial() const { return m_material; }
    QString suitType() const { return m_suitType; }
    QString suitThickness() const { return m_thickness; }
    bool retired() const { return m_retired; }
    QString serial() const { return m_serial; }
    QString cylSize() const { return m_size; }
    QString workPressure() const { return m_pressure; }
    QString oxygen() const { return m_oxygen; }
    QString diveOffset() const { return m_offset; }
    double heliumFraction() const { return m_helium; }

    void setCategory(const QString &v) { assign(m_category, v); }
    void setCylMaterial(const QString &v) { assign(m_material, v); }
    void setSuitType(const QString &v) { assign(m_suitType, v); }
    void setSuitThickness(const QString &v) { assign(m_thickness, v); }
    void setRetired(bool v);
    void setSerial(const QString &v) { assign(m_serial, v); }
    void setCylSize(const QString &v) { assign(m_size, v); }
    void setWorkPressure(const QString &v) { assign(m_pressure, v); }
    void setOxygen(const QString &v) { assign(m_oxygen, v); }
    void setDiveOffset(const QString &v) { assign(m_offset, v); }

    // The ten keys in their order, every one present; what does not apply is null.
    Json toJson() const;

Q_SIGNALS:
    void changed();

private:
    void assign(QString &field, const QString &value);

    QString m_category, m_material, m_suitType, m_thickness;
    bool m_retired = false;
    QString m_serial, m_size, m_pressure, m_oxygen, m_offset;
    double m_helium = 0;
    // The stored oxygen fraction and the text it was shown as: an untouched field gives
    // the stored fraction back, not its rounded percentage.
    std::optional<double> m_storedO2;
    QString m_shownO2;
};
